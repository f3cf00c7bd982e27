#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/rules/game_state.h"
#include "core/rules/random.h"

namespace meldora {

inline constexpr std::string_view kSavedGameMagic = "MeldoraSavedGame";
inline constexpr int kSavedGameVersion = 415;

// The largest score or total a saved game or a peer may give: far beyond any
// real game, and near enough to zero that adding up hands cannot overflow.
inline constexpr int kScoreLimit = 1'000'000;

// The text of a saved game: every pile, the canasta summaries, the turn state
// and the scores. Each pile's codes and ranks are disguised with a fresh key
// drawn from `random`, so two saves of one position differ.
std::string WriteSavedGame(const GameState& s, Random& random);

// A decimal number followed by one blank, as both the file and the network
// payload write numbers; and a meld summary as its 27 such numbers.
void PutNumber(std::string& out, std::int64_t n);
void PutSummaryNumbers(std::string& out, const MeldSummary& m);

enum class ReadOutcome { Loaded, WrongVersion, Damaged };

// Reads a saved game's text onto `scratch`, a copy of the running state: what
// the file holds replaces the copy's piles, summaries and turn state, and the
// cards move from the saved table size into the copy's. `clientWidth` is the
// width the table is drawn in now (0: the window width of the current size).
// Unless the outcome is Loaded, `scratch` is half-read and must be dropped.
ReadOutcome ReadSavedGame(std::string_view text, int clientWidth, GameState& scratch);

// The number of cards the piles hold together, or -1 when some card lies in
// them more often than the two packs hold it (a copied card).
int CountCardsWithinDeck(std::initializer_list<const CardPile*> piles);

}  // namespace meldora
