// The comparison of the two sides' rules that the rule-differences window shows.
#include "services/netplay/rule_differences.h"

#include <array>
#include <string_view>

namespace meldora {

namespace {

// The number of fields in a "RULES" payload; it sizes kRuleNames, SplitFields and the loop of
// CompareRules.
constexpr int kRuleFields = 13;

// In the field order of the "RULES" payload.
constexpr std::array<std::string_view, kRuleFields> kRuleNames = {
    "Canasta Required for Positive Score",
    "Number of Canastas required to go out",
    "Number of Cards drawn each turn",
    "Add top card to Canasta",
    "Top card counts for initial meld",
    "Discard Pile initially frozen",
    "Natural pair required for taking pile",
    "Draw extra card for Red Three",
    "Discarding Red Three freezes pile",
    "Canasta Bonus counts for initial meld",
    "Initial Freeze separate for both players",
    "Wildcard Canasta allowed",
    "Don't add top card to existing meld",
};

// Fields 2 and 3 are counts; the rest are flags.
bool IsCount(int field) { return field == 1 || field == 2; }

// A count field shows "One" only for "1" and "Two" for any other value, an empty one included; a
// flag shows "Yes" only for "T".
std::string DisplayForm(int field, const std::string& value) {
  if (IsCount(field)) return value == "1" ? "One" : "Two";
  return value == "T" ? "Yes" : "No";
}

// Missing fields read as empty.
std::vector<std::string> SplitFields(const std::string& text) {
  // Starts with thirteen empty strings, so a short payload still gives one entry per field.
  // Example: "T", 0xFE, "2" gives field 0 "T" and field 1 "2"; start then passes the end and the
  // rest stay empty.
  std::vector<std::string> fields(kRuleFields);
  size_t start = 0;
  for (int i = 0; i < kRuleFields && start <= text.size(); ++i) {
    const size_t end = text.find_first_of(std::string_view("\xFE\xFF", 2), start);
    fields[i] = text.substr(start, end - start);
    // With no separator left, start moves one past the end, which stops the loop after the last
    // field is taken.
    start = end == std::string::npos ? text.size() + 1 : end + 1;
  }
  return fields;
}

}  // namespace

RuleComparison CompareRules(const std::string& own, const std::string& peer) {
  RuleComparison result;
  const std::vector<std::string> ownFields = SplitFields(own);
  const std::vector<std::string> peerFields = SplitFields(peer);
  for (int i = 0; i < kRuleFields; ++i) {
    // The peer's fields are written back with 0xFE after each one, so 0xFF separators or missing
    // fields come out as thirteen fields, each ended by 0xFE.
    result.opponentRules += peerFields[i] + '\xFE';
    if (ownFields[i] != peerFields[i])
      result.rows.push_back({std::string(kRuleNames[i]), DisplayForm(i, ownFields[i]), DisplayForm(i, peerFields[i])});
  }
  return result;
}

RuleSettings RulesFromFields(const std::string& opponentRules, const RuleSettings& fallback) {
  const std::vector<std::string> f = SplitFields(opponentRules);
  const auto flag = [&f](int i) { return f[i] == "T"; };
  // A count other than "1" or "2" keeps the fallback's value, while a flag that is not "T" turns
  // its rule off.
  const auto count = [&f](int i, int old) { return f[i] == "1" ? 1 : f[i] == "2" ? 2 : old; };
  RuleSettings r = fallback;
  r.canastaRequired = flag(0);
  r.canastasToGoOut = count(1, r.canastasToGoOut);
  r.cardsPerDraw = count(2, r.cardsPerDraw);
  r.addTopCardToCanasta = flag(3);
  r.topCardCounts = flag(4);
  r.initiallyFrozen = flag(5);
  r.naturalPairRequired = flag(6);
  r.redThreeDrawsExtra = flag(7);
  r.redThreeFreezes = flag(8);
  r.bonusCountsForMeld = flag(9);
  r.frozenPerPlayer = flag(10);
  r.wildcardCanastaAllowed = flag(11);
  r.naturalPairForExisting = flag(12);
  return r;
}

}  // namespace meldora
