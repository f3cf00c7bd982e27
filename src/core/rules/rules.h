#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meldora {

// The defaults are the values the game plays with when nothing is stored.
struct RuleSettings {
  bool canastaRequired = false;
  int canastasToGoOut = 1;
  int cardsPerDraw = 1;
  bool addTopCardToCanasta = true;
  bool topCardCounts = true;
  bool initiallyFrozen = true;
  bool frozenPerPlayer = true;
  bool naturalPairRequired = true;
  bool naturalPairForExisting = false;
  bool redThreeDrawsExtra = true;
  bool redThreeFreezes = false;
  bool bonusCountsForMeld = false;
  bool wildcardCanastaAllowed = true;

  bool operator==(const RuleSettings&) const = default;
};

// One rule option: its field, where it is stored, and its values.
struct RuleField {
  std::string_view name;          // the RuleSettings field name
  std::string_view settingPath;   // the stored value, below the program's key
  bool isCount;                   // stored as 1 or 2 rather than 0/1
  int hoyleValue;
  int RuleSettings::*count;       // for the two counts
  bool RuleSettings::*flag;       // for the booleans
};

const std::array<RuleField, 13>& RuleFields();

int GetRule(const RuleSettings& rules, const RuleField& field);
void SetRule(RuleSettings& rules, const RuleField& field, int value);
const RuleField* FindRuleField(std::string_view name);

RuleSettings HoyleRules();

}  // namespace meldora
