// libFuzzer target: any bytes as a saved game, and as a "LOADGAME" payload.
// Loading must never crash; a file that loads must give a table that the
// network payload carries to a peer whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/players/strategy.h"
#include "core/rules/game.h"
#include "core/savegame/load_game_payload.h"
#include "core/savegame/saved_game.h"
#include "core/savegame/saved_game_format.h"

namespace {

using meldora::Game;

// A table in the middle of a hand, as the running game a load replaces.
void DealTable(Game& g) {
  g.state.options.level = meldora::kScriptedLevel;  // the loader is under test, not the computer player
  g.state.options.showTurns = false;
  meldora::DealHand(g, false);
}

int TableCards(const meldora::GameState& s) {
  return meldora::CountCardsWithinDeck(
      {&s.stock, &s.opponentHand, &s.discardPile, &s.opponentMelds, &s.humanHand, &s.humanMelds});
}

// The saved-game text with fixed keys: equal texts, equal tables.
std::string SavedText(const meldora::GameState& s) {
  meldora::Random keys(0);
  return meldora::WriteSavedGame(s, keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  meldora::Host host;
  meldora::Random random(size);
  {
    Game g(host, random, meldora::PlayComputerTurn);
    DealTable(g);
    const meldora::GameState before = g.state;
    if (meldora::LoadSavedGameText(g, meldora::SaveContext{}, bytes)) {
      if (TableCards(g.state) != meldora::kDeckSize) std::abort();
      Game peer(host, random, meldora::PlayComputerTurn);
      DealTable(peer);
      if (!meldora::ApplyLoadGamePayload(peer, meldora::BuildLoadGamePayload(g.state))) std::abort();
      if (TableCards(peer.state) != meldora::kDeckSize) std::abort();
    } else if (SavedText(before) != SavedText(g.state)) {
      std::abort();  // a refused file changed the running game
    }
  }
  {
    Game g(host, random, meldora::PlayComputerTurn);
    DealTable(g);
    meldora::ApplyLoadGamePayload(g, bytes);
    if (TableCards(g.state) != meldora::kDeckSize) std::abort();
  }
  return 0;
}
