/*
 * Builds, once, the table of every setting the program keeps, each with its default, and finds a
 * path's row in it. BuildTable lists the fixed settings, then appends one row per rule field, with
 * the value GetRule gives for a default-constructed RuleSettings. FindSetting scans the rows in
 * order and compares names without regard to ASCII case. A numbered row matches its path followed
 * by one or more digits. A path no row matches throws std::invalid_argument.
 */
#include "store/settings_table.h"

#include <algorithm>
#include <stdexcept>

#include "core/rules/rules.h"
#include "store/text_split.h"

namespace meldora {

namespace {

// Stands for a list: "Cardback\\Pattern" matches "Cardback\\Pattern0" and "cardback\\pattern12",
// but not "Cardback\\Pattern" itself.
SettingDef Numbered(std::string path, SettingDefault fallback) {
  return SettingDef{std::move(path), std::move(fallback), true, false};
}

// TableDefault refuses computed rows, so their readers must pass their own fallback.
SettingDef Computed(std::string path) { return SettingDef{std::move(path), std::string(), false, true}; }

// The rule variants keep their defaults with the rules themselves.
SettingDef RuleSetting(const RuleField& field) {
  // Count fields keep the int; every other field becomes a bool, 0 giving false and any other
  // value true.
  const int value = GetRule(RuleSettings{}, field);
  return SettingDef{std::string(field.settingPath),
                    field.isCount ? SettingDefault(value) : SettingDefault(value != 0)};
}

std::vector<SettingDef> BuildTable() {
  // Rows written as a path and a value take numbered and computed as false, and the value's type
  // becomes the setting's type: 0 makes an int, true a bool.
  std::vector<SettingDef> table = {
      {std::string(kVersionSetting), 0},
      {std::string(kBackgroundColorSetting), 32768},
      {"Settings\\Mouse Options", std::string("Single Right Click")},
      {"Settings\\Select Player on startup", true},
      Numbered("Player Names\\PlayerName", std::string()),
      {"Settings\\Sound", true},
      {"Settings\\Delay", 300},
      {"Settings\\AutoSave", true},
      {"Music\\File", std::string("ARCADIA.MID")},
      Computed("Music\\Dir"),  // the program folder
      {"Settings\\Music Type", 1},
      {"Settings\\Music", false},
      {"Settings\\Show Statusbar", true},
      {"Settings\\Level", std::string("Beginner")},
      {"Settings\\Aggression", 50},
      {"Settings\\Card Movement", true},
      {"Settings\\Card Speed", 10},
      {"Cardback\\Color0", 128},
      {"Cardback\\Color1", 16512},
      Numbered("Cardback\\Pattern", 0),
      Numbered("Cardback\\Filename", std::string()),
      Numbered("Cardback\\Type", 0),
      {"Settings\\Show Highscores", true},
      {"Settings\\Show Turns", true},
      Computed("Settings\\Resolution"),  // "0,0," and the largest table size the screen allows
      {"Network\\Chat on Top", true},
      Computed("Network\\Username"),  // the current player's name
      {"Network\\GameType", 0},
      {"Network\\Server", std::string()},
      {"Network\\Port", 0},
      {"Network\\PrivateLobbyRoom", std::string()},
      {"Network\\ProxyServer", std::string()},
      {"Network\\ProxyPort", std::string()},
      {"Network\\ProxyUser", std::string()},
      {"Network\\Web Server", std::string("meldora.example.org")},
      {"Network\\Allow Unencrypted", false},  // a game server without verified TLS beyond this computer
      {"Network\\CA File", std::string()},     // more certificate authorities to trust (PEM)
      {"Network\\Opponent Timeout", 30},       // seconds a match waits for a silent opponent's program
      Computed("Chat\\Left"),  // the main window's left
      Computed("Chat\\Top"),   // the main window's top
      {"Chat\\Width", 429},
      {"Chat\\Height", 108},
  };
  // Rule rows come after the fixed ones, and FindSetting takes the first match, so a fixed row
  // with the same path would hide a rule row.
  for (const RuleField& field : RuleFields()) table.push_back(RuleSetting(field));
  return table;
}

bool IsNumber(std::string_view text) {
  // At least one digit and nothing else: "" and "1a" are not numbers.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool RowMatches(const SettingDef& row, std::string_view valuePath) {
  // For a numbered row, the size check comes first, so the substr after it never starts past the
  // end. "Player Names\\PlayerName3" passes: the prefix matches and the rest is "3".
  if (!row.numbered) return EqualIgnoringCase(row.path, valuePath);
  return valuePath.size() > row.path.size() && EqualIgnoringCase(row.path, valuePath.substr(0, row.path.size())) &&
         IsNumber(valuePath.substr(row.path.size()));
}

}  // namespace

const std::vector<SettingDef>& SettingsTable() {
  // Built on the first call, with initialisation the language makes thread-safe, and the same
  // vector is returned after that, so row references stay valid.
  static const std::vector<SettingDef> table = BuildTable();
  return table;
}

const SettingDef& FindSetting(std::string_view valuePath) {
  const std::vector<SettingDef>& table = SettingsTable();
  // Linear search in table order; the first matching row wins.
  const auto row = std::find_if(table.begin(), table.end(),
                                [valuePath](const SettingDef& def) { return RowMatches(def, valuePath); });
  if (row == table.end()) throw std::invalid_argument("Not a known setting: " + std::string(valuePath));
  return *row;
}

}  // namespace meldora
