#pragma once

#include <string>
#include <vector>

#include "core/rules/rules.h"

namespace meldora {

// One rule on which the two sides of a match differ, in display form.
struct RuleDifference {
  std::string name;
  std::string own;
  std::string peer;
};

struct RuleComparison {
  std::vector<RuleDifference> rows;
  // The peer's 13 fields, each followed by 0xFE.
  std::string opponentRules;
};

// Compares two "RULES" payloads field by field (fields end at 0xFE or 0xFF).
RuleComparison CompareRules(const std::string& own, const std::string& peer);

// The rules the peer plays by, from opponentRules: a flag is set exactly when
// its field is "T"; the two counts are numbers.
RuleSettings RulesFromFields(const std::string& opponentRules, const RuleSettings& fallback);

}  // namespace meldora
