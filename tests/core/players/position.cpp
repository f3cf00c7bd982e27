/*
 * Builds a test table from a Position written as card names, and supplies a generator and a host
 * whose behaviour the tests control. The constructor gets each named card through Take, which
 * counts copies per code and pack in used_ and adds a failure when a name asks for a copy already
 * used. It then fills the computer's melds and hand, the human's melds, hand and known cards, and
 * the discard pile. The copies used_ still shows as free supply the human's filler and the stock,
 * and the next cards go on top of the stock last. The rank tally is refreshed once everything is
 * placed.
 */
#include "position.h"

#include <map>
#include <sstream>

#include "script_host.h"

namespace meldora::testing {

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void PutOnPile(GameState& s, Card card) {
  card.faceUp = 1;
  card.x = s.geometry.leftMargin;
  card.y = s.geometry.discardY;
  PushCard(s.discardPile, card);
}

}  // namespace

// Records the range asked for even when the queue is empty, then returns the next queued value or
// defaultBelow; the value is not checked against n.
int StubRandom::Below(int n) {
  belowRanges.push_back(n);
  if (belows.empty()) return defaultBelow;
  const int value = belows.front();
  belows.pop_front();
  return value;
}

double StubRandom::Real() {
  ++realsDrawn;
  if (reals.empty()) return defaultReal;
  const double value = reals.front();
  reals.pop_front();
  return value;
}

Answer RecordingHost::MessageBox(MessageKind kind, const std::string& text, Buttons buttons) {
  messages.push_back(text);
  return Host::MessageBox(kind, text, buttons);
}

bool RecordingHost::Said(const std::string& text) const {
  for (const std::string& m : messages)
    if (m == text) return true;
  return false;
}

// Wild cards take column 1, threes column 2, fours to aces 3 to 13; an unknown key adds a failure
// and gives column 0.
int ColumnOfKey(const std::string& key) {
  static const std::map<std::string, int> columns = {
      {"W", 1}, {"3", 2},  {"4", 3},  {"5", 4},  {"6", 5},  {"7", 6},  {"8", 7},
      {"9", 8}, {"10", 9}, {"J", 10}, {"Q", 11}, {"K", 12}, {"A", 13},
  };
  const auto it = columns.find(key);
  if (it == columns.end()) ADD_FAILURE() << "no column " << key;
  return it == columns.end() ? 0 : it->second;
}

// Without a slash the card comes from pack 0 while that pack's copy is free, else from pack 1:
// taking KS twice gives pack 0, then pack 1. Jokers allow two copies per pack. An unreadable or
// used-up name adds a failure but still counts the copy and returns a card.
Card PositionTable::Take(const std::string& name) {
  const size_t slash = name.find('/');
  const int code = ParseCardCode(name.substr(0, slash));
  if (code == 0) ADD_FAILURE() << "not a card: " << name;
  const int perPack = code == kJoker ? 2 : 1;
  int deck = slash == std::string::npos ? (used_[2 * code] < perPack ? 0 : 1) : name[slash + 1] - '0';
  if (used_[2 * code + deck] >= perPack) ADD_FAILURE() << "card used up: " << name;
  ++used_[2 * code + deck];
  return NewCard(code, deck);
}

PositionTable::PositionTable(const Position& p) {
  GameState& s = game.state;
  s.rules = p.rules;
  s.options.level = p.level;
  s.options.delayMs = 0;
  s.options.dealNextHand = false;
  s.opponentTotal = p.total;
  SetColumnOrigins(s);

  for (const std::string& name : Split(p.melds)) {
    const size_t at = name.find('@');
    const Card card = Take(name.substr(0, at));
    LayOnOpponentMelds(game, card, at == std::string::npos ? card.rank : ColumnOfKey(name.substr(at + 1)));
  }
  for (const std::string& name : Split(p.hand)) AddToComputerHand(game, Take(name), false);
  for (const std::string& name : Split(p.humanMelds)) {
    const size_t at = name.find('@');
    Card card = Take(name.substr(0, at));
    card.faceUp = 1;
    const int column = at == std::string::npos ? card.rank : ColumnOfKey(name.substr(at + 1));
    // Counting before placing tells PlaceAtColumn whether the column already holds seven cards;
    // counting again after the push lets a seventh card make the canasta checked below.
    Recount(s);
    PlaceAtColumn(s.humanMelds, true, s.meldCount[kHuman][column] >= 7, card, column);
    PushCard(s.humanMelds, card);
    Recount(s);
    if (s.meldCount[kHuman][column] >= 7) CheckCanasta(game, kHuman, column);
  }
  const auto toHumanHand = [&](Card card) {
    card.faceUp = 1;
    PlaceInColumn(s.humanHand, true, false, card);
    PushCard(s.humanHand, card);
  };
  for (const std::string& name : Split(p.humanHand)) toHumanHand(Take(name));
  // Known cards use no copy from the supply: each name marks the first card of that code already
  // in the human's hand, and a name with no match adds nothing.
  for (const std::string& name : Split(p.known)) {
    const int code = ParseCardCode(name);
    for (const Card& c : s.humanHand)
      if (c.code == code) {
        PushCard(s.knownHumanCards, c);
        break;
      }
  }
  for (const std::string& name : Split(p.pile)) PutOnPile(s, Take(name));

  // The cards not named anywhere: plain ones (fours to aces) for the human's
  // filler and the top of the stock, the others lowest in the stock.
  std::vector<Card> plain;
  std::vector<Card> others;
  // Each code has one copy per pack and jokers two, so copies from used_ up to that limit are
  // still free.
  for (int code = 1; code <= kJoker; ++code)
    for (int deck = 0; deck < 2; ++deck)
      for (int copy = used_[2 * code + deck]; copy < (code == kJoker ? 2 : 1); ++copy) {
        const Card card = NewCard(code, deck);
        (card.rank > kRankThree ? plain : others).push_back(card);
      }
  size_t nextPlain = 0;
  for (int i = 0; i < p.humanFiller; ++i) toHumanHand(plain.at(nextPlain++));
  // Others come first, so when below covers all of spare they lie lowest; a shorter stock keeps
  // only the last below cards of spare, dropping cards from the front.
  std::vector<Card> spare(others);
  spare.insert(spare.end(), plain.begin() + static_cast<std::ptrdiff_t>(nextPlain), plain.end());
  const std::vector<std::string> next = Split(p.next);
  // The next cards count toward the stock: with stock 40 and next "9C", 39 cards go below it.
  const int below = std::max(0, p.stock - static_cast<int>(next.size()));
  if (below > static_cast<int>(spare.size())) ADD_FAILURE() << "not enough cards for a stock of " << p.stock;
  const auto toStock = [&](Card card) {
    card.faceUp = 0;
    card.x = s.geometry.leftMargin;
    card.y = s.geometry.stockY;
    PushCard(s.stock, card);
  };
  for (auto it = spare.end() - std::min<std::ptrdiff_t>(below, static_cast<std::ptrdiff_t>(spare.size()));
       it != spare.end(); ++it)
    toStock(*it);
  // Pushed in reverse, so the first card named ends on top and is drawn first.
  for (auto it = next.rbegin(); it != next.rend(); ++it) toStock(Take(*it));
  s.stockExhausted = s.stock.Empty();
  s.pileFrozen = p.frozen;
  s.opponentPointsBeforeTurn = s.opponentMeldPoints;
  RefreshRankTally(s);
}

std::string PositionTable::Names(const CardPile& pile) {
  std::string names;
  for (const Card& c : pile) names += (names.empty() ? "" : " ") + CardShortName(c.code);
  return names;
}

std::string PositionTable::MeldColumn(const std::string& key) {
  const int column = ColumnOfKey(key);
  std::string names;
  for (const Card& c : s().opponentMelds)
    if (MeldColumnOf(s(), c) == column) names += (names.empty() ? "" : " ") + CardShortName(c.code);
  return names;
}

// Sums the six piles; knownHumanCards is left out, its cards being copies of ones in the human's
// hand.
int PositionTable::CardsInPlay() const {
  const GameState& s = game.state;
  return s.stock.count + s.discardPile.count + s.opponentHand.count + s.humanHand.count + s.opponentMelds.count +
         s.humanMelds.count;
}

}  // namespace meldora::testing
