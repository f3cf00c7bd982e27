#include "state_view.h"

#include <sstream>

#include "core/rules/game.h"
#include "script_host.h"

namespace meldora {

namespace {

class JsonObject {
 public:
  explicit JsonObject(std::ostringstream& out) : out_(out) { out_ << '{'; }
  ~JsonObject() { out_ << '}'; }
  std::ostringstream& Key(const char* key) {
    out_ << (first_ ? "" : ",") << '"' << key << "\":";
    first_ = false;
    return out_;
  }

 private:
  std::ostringstream& out_;
  bool first_ = true;
};

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : Escape(text)) {
    if (ch == '"') out += "\\\"";
    else out += ch;
  }
  return out + '"';
}

std::string CardList(const CardPile& pile, int column, const GameState* byColumn, bool byRank) {
  std::string out = "[";
  bool first = true;
  for (const Card& c : pile) {
    if (column >= 0 && (byRank ? c.rank : MeldColumnOf(*byColumn, c)) != column) continue;
    out += (first ? "\"" : ",\"") + CardText(c) + "\"";
    first = false;
  }
  return out + "]";
}

std::string Pile(const CardPile& pile) { return CardList(pile, -1, nullptr, false); }

std::string Columns(const GameState& s, const CardPile& pile, bool byRank) {
  std::string out = "[";
  for (int c = 0; c < kColumns; ++c) out += (c ? "," : "") + CardList(pile, c, &s, byRank);
  return out + "]";
}

template <typename Range>
std::string Numbers(const Range& values) {
  std::string out = "[";
  bool first = true;
  for (const auto& value : values) {
    out += (first ? "" : ",") + std::to_string(value);
    first = false;
  }
  return out + "]";
}

std::string Summary(const MeldSummary& m) {
  return "{\"canastaCount\":" + std::to_string(m.canastaCount) + ",\"canastaKind\":" + Numbers(m.canastaKind) +
         ",\"naturalCount\":" + Numbers(m.naturalCount) + "}";
}

const char* Bool(bool b) { return b ? "true" : "false"; }

std::string Rules(const RuleSettings& rules) {
  std::string out = "{";
  bool first = true;
  for (const RuleField& field : RuleFields()) {
    out += (first ? "\"" : ",\"") + std::string(field.name) + "\":";
    out += field.isCount ? std::to_string(GetRule(rules, field)) : Bool(GetRule(rules, field) != 0);
    first = false;
  }
  return out + "}";
}

}  // namespace

std::string StateJson(GameState& s) {
  Recount(s);
  std::ostringstream out;
  {
    JsonObject o(out);
    o.Key("stock") << Pile(s.stock);
    o.Key("discardPile") << Pile(s.discardPile);
    o.Key("opponentHand") << Pile(s.opponentHand);
    o.Key("humanHand") << Pile(s.humanHand);
    o.Key("opponentMelds") << Pile(s.opponentMelds);
    o.Key("humanMelds") << Pile(s.humanMelds);
    o.Key("knownHumanCards") << Pile(s.knownHumanCards);
    o.Key("humanHandColumns") << Columns(s, s.humanHand, true);
    o.Key("humanMeldColumns") << Columns(s, s.humanMelds, false);
    o.Key("opponentMeldColumns") << Columns(s, s.opponentMelds, false);
    o.Key("humanMeldInfo") << Summary(s.humanMeldInfo);
    o.Key("opponentMeldInfo") << Summary(s.opponentMeldInfo);
    o.Key("humanTotal") << s.humanTotal;
    o.Key("opponentTotal") << s.opponentTotal;
    o.Key("opponentMeldPoints") << s.opponentMeldPoints;
    o.Key("humanPointsBeforeTurn") << s.humanPointsBeforeTurn;
    o.Key("opponentPointsBeforeTurn") << s.opponentPointsBeforeTurn;
    o.Key("humanMinimumMeld") << s.humanMinimumMeld;
    o.Key("wentOut") << static_cast<int>(s.wentOut);
    o.Key("meldCount") << "[" << Numbers(s.meldCount[0]) << "," << Numbers(s.meldCount[1]) << "]";
    o.Key("handCount") << "[" << Numbers(s.handCount[0]) << "," << Numbers(s.handCount[1]) << "]";
    o.Key("humanDiscards") << Numbers(s.humanDiscards);
    o.Key("opponentsTurn") << Bool(s.opponentsTurn);
    o.Key("humanStartsNext") << Bool(s.humanStartsNext);
    o.Key("gameInProgress") << Bool(s.gameInProgress);
    o.Key("pileFrozen") << Bool(s.pileFrozen);
    o.Key("mayDraw") << Bool(s.mayDraw);
    o.Key("hasDrawn") << Bool(s.hasDrawn);
    o.Key("cardsDrawn") << s.cardsDrawn;
    o.Key("mustMeldTopCard") << Bool(s.mustMeldTopCard);
    o.Key("topCardPending") << Bool(s.topCardPending);
    o.Key("blackThreesAllowed") << Bool(s.blackThreesAllowed);
    o.Key("stockExhausted") << Bool(s.stockExhausted);
    o.Key("handEndedByButton") << Bool(s.handEndedByButton);
    o.Key("turnPhase") << s.turnPhase;
    o.Key("opponentPhase") << s.opponentPhase;
    o.Key("statusError") << s.statusError;
    o.Key("discardRefusal") << Quoted(s.discardRefusal);
    o.Key("undoEntries") << s.undo.entries.size();
    o.Key("rules") << Rules(s.rules);
  }
  return out.str();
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
        if ((byRank ? card.rank : MeldColumnOf(s, card)) != c) continue;
        out << (any ? " " : "  [") << CardText(card);
        any = true;
      }
      if (any) out << ']';
    }
    out << '\n';
  };
  out << "Opponent " << s.opponentTotal << " points, " << int{s.opponentHand.count} << " cards in hand, "
      << s.opponentMeldInfo.canastaCount << " canasta(s)\n";
  columns("  melds:", s.opponentMelds, false);
  out << "Stock " << int{s.stock.count} << " cards" << (s.stockExhausted ? " (exhausted)" : "") << "\n";
  out << "Discard pile " << int{s.discardPile.count} << (s.pileFrozen ? " [frozen]" : "") << ':';
  if (!s.discardPile.Empty()) out << " top " << CardText(s.discardPile.Top());
  out << '\n';
  out << "You " << s.humanTotal << " points, minimum meld " << s.humanMinimumMeld << ", "
      << s.humanMeldInfo.canastaCount << " canasta(s)\n";
  columns("  melds:", s.humanMelds, false);
  columns("  hand: ", s.humanHand, true);
  if (s.showOpponentCards) line("Opponent's hand:", s.opponentHand);
  out << PhaseText(s, s.turnPhase) << '\n';
  return out.str();
}

}  // namespace meldora
