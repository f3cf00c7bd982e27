/*
 * Renders a GameState for the command line in two ways: StateJson writes one line of ordered JSON
 * and TableText writes a readable table. Both call Recount first, which is why they take the state
 * by non-const reference. CardList can filter a pile by column, by rank for hands and by
 * MeldColumnOf for melds. Columns builds one such list for each column from 0 to kColumns-1. Rule
 * settings are written through RuleFields: counts as numbers, everything else as booleans.
 */
#include "state_view.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "core/rules/game.h"
#include "script_host.h"

namespace meldora {

namespace {

// Keys stay in the order they are written: readers of old output diff it line by line.
using Json = nlohmann::ordered_json;

// A column of -1 means no filter. byColumn is dereferenced only when filtering by meld column, so
// Pile can pass nullptr. Cards keep their order in the pile, and a card whose column is outside
// 0..kColumns-1 appears in no column list.
Json CardList(const CardPile& pile, int column, const GameState* byColumn, bool byRank) {
  Json out = Json::array();
  for (const Card& c : pile) {
    if (column >= 0 && (byRank ? c.rank : MeldColumnOf(*byColumn, c)) != column) continue;
    out.push_back(CardText(c));
  }
  return out;
}

Json Pile(const CardPile& pile) { return CardList(pile, -1, nullptr, false); }

Json Columns(const GameState& s, const CardPile& pile, bool byRank) {
  Json out = Json::array();
  for (int c = 0; c < kColumns; ++c) out.push_back(CardList(pile, c, &s, byRank));
  return out;
}

Json Summary(const MeldSummary& m) {
  // The keys are written in this order and kept in it by ordered_json.
  return {{"canastaCount", m.canastaCount}, {"canastaKind", m.canastaKind}, {"naturalCount", m.naturalCount}};
}

Json Rules(const RuleSettings& rules) {
  Json out = Json::object();
  for (const RuleField& field : RuleFields()) {
    const int value = GetRule(rules, field);
    // A field that is not a count becomes true for any nonzero value.
    out[std::string(field.name)] = field.isCount ? Json(value) : Json(value != 0);
  }
  return out;
}

}  // namespace

std::string StateJson(GameState& s) {
  // Recount runs before any field is read, so everything written below reflects the state after
  // it.
  Recount(s);
  Json o;
  o["stock"] = Pile(s.stock);
  o["discardPile"] = Pile(s.discardPile);
  o["opponentHand"] = Pile(s.opponentHand);
  o["humanHand"] = Pile(s.humanHand);
  o["opponentMelds"] = Pile(s.opponentMelds);
  o["humanMelds"] = Pile(s.humanMelds);
  o["knownHumanCards"] = Pile(s.knownHumanCards);
  o["humanHandColumns"] = Columns(s, s.humanHand, true);
  o["humanMeldColumns"] = Columns(s, s.humanMelds, false);
  o["opponentMeldColumns"] = Columns(s, s.opponentMelds, false);
  o["humanMeldInfo"] = Summary(s.humanMeldInfo);
  o["opponentMeldInfo"] = Summary(s.opponentMeldInfo);
  o["humanTotal"] = s.humanTotal;
  o["opponentTotal"] = s.opponentTotal;
  o["opponentMeldPoints"] = s.opponentMeldPoints;
  o["humanPointsBeforeTurn"] = s.humanPointsBeforeTurn;
  o["opponentPointsBeforeTurn"] = s.opponentPointsBeforeTurn;
  o["humanMinimumMeld"] = s.humanMinimumMeld;
  // Enums are written as their integer values, so renumbering an enum changes the output that
  // readers compare against.
  o["wentOut"] = static_cast<int>(s.wentOut);
  o["meldCount"] = s.meldCount;
  o["handCount"] = s.handCount;
  o["humanDiscards"] = s.humanDiscards;
  o["opponentsTurn"] = s.opponentsTurn;
  o["humanStartsNext"] = s.humanStartsNext;
  o["gameInProgress"] = s.gameInProgress;
  o["pileFrozen"] = s.pileFrozen;
  o["mayDraw"] = s.mayDraw;
  o["hasDrawn"] = s.hasDrawn;
  o["cardsDrawn"] = s.cardsDrawn;
  o["mustMeldTopCard"] = s.mustMeldTopCard;
  o["topCardPending"] = s.topCardPending;
  o["blackThreesAllowed"] = s.blackThreesAllowed;
  o["stockExhausted"] = s.stockExhausted;
  o["handEndedByButton"] = s.handEndedByButton;
  o["turnPhase"] = static_cast<int>(s.turnPhase);
  o["opponentPhase"] = static_cast<int>(s.opponentPhase);
  o["statusError"] = s.statusError;
  o["discardRefusal"] = s.discardRefusal;
  // Only the number of undo entries is written, not their contents.
  o["undoEntries"] = s.undo.entries.size();
  o["rules"] = Rules(s.rules);
  return o.dump();
}

std::string TableText(GameState& s) {
  Recount(s);
  std::ostringstream out;
  const auto line = [&](const char* label, const CardPile& pile) {
    out << label;
    for (const Card& c : pile) out << ' ' << CardText(c);
    out << '\n';
  };
  const auto columns = [&](const char* label, const CardPile& pile, bool byRank) {
    out << label;
    for (int c = 0; c < kColumns; ++c) {
      bool any = false;
      for (const Card& card : pile) {
        // Columns are chosen the same way as in CardList. An empty column prints nothing, and a
        // filled one prints as "  [A B]".
        if ((byRank ? card.rank : MeldColumnOf(s, card)) != c) continue;
        out << (any ? " " : "  [") << CardText(card);
        any = true;
      }
      if (any) out << ']';
    }
    out << '\n';
  };
  // int{} makes each count print as a number whatever its integer type; the brace form also
  // refuses any narrowing conversion.
  out << "Opponent " << s.opponentTotal << " points, " << int{s.opponentHand.count} << " cards in hand, "
      << s.opponentMeldInfo.canastaCount << " canasta(s)\n";
  columns("  melds:", s.opponentMelds, false);
  out << "Stock " << int{s.stock.count} << " cards" << (s.stockExhausted ? " (exhausted)" : "") << "\n";
  out << "Discard pile " << int{s.discardPile.count} << (s.pileFrozen ? " [frozen]" : "") << ':';
  // Top is only read when the pile is not empty.
  if (!s.discardPile.Empty()) out << " top " << CardText(s.discardPile.Top());
  out << '\n';
  out << "You " << s.humanTotal << " points, minimum meld " << s.humanMinimumMeld << ", "
      << s.humanMeldInfo.canastaCount << " canasta(s)\n";
  columns("  melds:", s.humanMelds, false);
  columns("  hand: ", s.humanHand, true);
  // The opponent's hand is printed only when showOpponentCards is set.
  if (s.showOpponentCards) line("Opponent's hand:", s.opponentHand);
  out << PhaseText(s, s.turnPhase) << '\n';
  return out.str();
}

}  // namespace meldora
