/*
 * Describes each rule option once, in a table of 13 entries. Each entry holds a member pointer to
 * its RuleSettings field, its stored path and its Hoyle value, so reading, writing, lookup by name
 * and building the Hoyle set all go through GetRule and SetRule rather than code for each field. A
 * count entry carries an int member pointer and a null flag pointer, a flag entry the reverse, and
 * isCount selects which one is dereferenced.
 */
#include "core/rules/rules.h"

namespace meldora {

namespace {

// The bool Hoyle value is stored as 1 or 0, so every entry's hoyleValue is an int that SetRule can
// take.
constexpr RuleField Flag(std::string_view name, std::string_view path, bool hoyle, bool RuleSettings::*flag) {
  return RuleField{name, path, false, hoyle ? 1 : 0, nullptr, flag};
}

constexpr RuleField Count(std::string_view name, std::string_view path, int hoyle, int RuleSettings::*count) {
  return RuleField{name, path, true, hoyle, count, nullptr};
}

// Order of the rules dialog's table; the stored names are those the program has always used.
const std::array<RuleField, 13> kRuleFields = {
    Flag("canastaRequired", "Settings\\Canasta Required", false, &RuleSettings::canastaRequired),
    Count("canastasToGoOut", "Settings\\Number of Canastas", 2, &RuleSettings::canastasToGoOut),
    Count("cardsPerDraw", "Settings\\Number of Cards", 2, &RuleSettings::cardsPerDraw),
    Flag("addTopCardToCanasta", "Settings\\Add to Canasta", false, &RuleSettings::addTopCardToCanasta),
    Flag("topCardCounts", "Settings\\Top Card Counts", true, &RuleSettings::topCardCounts),
    Flag("initiallyFrozen", "Settings\\Initial Block", true, &RuleSettings::initiallyFrozen),
    Flag("frozenPerPlayer", "Settings\\Initial Block for Both", true, &RuleSettings::frozenPerPlayer),
    Flag("naturalPairRequired", "Settings\\Natural Pair", false, &RuleSettings::naturalPairRequired),
    Flag("naturalPairForExisting", "Settings\\Add Existing Meld", false,
         &RuleSettings::naturalPairForExisting),
    Flag("redThreeDrawsExtra", "Settings\\Draw Extra", true, &RuleSettings::redThreeDrawsExtra),
    Flag("redThreeFreezes", "Settings\\Three Block", false, &RuleSettings::redThreeFreezes),
    Flag("bonusCountsForMeld", "Settings\\Bonus Counts", false, &RuleSettings::bonusCountsForMeld),
    Flag("wildcardCanastaAllowed", "Settings\\Wildcard Canasta", false,
         &RuleSettings::wildcardCanastaAllowed),
};

}  // namespace

const std::array<RuleField, 13>& RuleFields() { return kRuleFields; }

int GetRule(const RuleSettings& rules, const RuleField& field) {
  // Flags read back as 0 or 1 and counts as stored, so callers see one int scale for both kinds.
  return field.isCount ? rules.*field.count : (rules.*field.flag ? 1 : 0);
}

void SetRule(RuleSettings& rules, const RuleField& field, int value) {
  // Counts are forced to 1 or 2: any value but 2, including 0 or a negative, becomes 1, so SetRule
  // with 3 on canastasToGoOut stores 1. Flags treat any nonzero value as true.
  if (field.isCount)
    rules.*field.count = value == 2 ? 2 : 1;
  else
    rules.*field.flag = value != 0;
}

// Linear search over the table by field name, not by stored path. Returns a pointer into the
// static table, valid for the program's life, or null when no name matches.
const RuleField* FindRuleField(std::string_view name) {
  for (const RuleField& field : kRuleFields)
    if (field.name == name) return &field;
  return nullptr;
}

// Starts from the struct defaults and overwrites all 13 fields from the table, so the result
// differs wherever hoyleValue does; for example canastasToGoOut becomes 2 and naturalPairRequired
// false.
RuleSettings HoyleRules() {
  RuleSettings rules;
  for (const RuleField& field : kRuleFields) SetRule(rules, field, field.hoyleValue);
  return rules;
}

}  // namespace meldora
