/*
 * Implements the settings subcommand, which reads and changes the program's stored settings.
 * ParseRequest turns the words into a Request: flags may appear anywhere, the first bare word is
 * the action and the rest are operands. It checks the operand count against kActions and throws
 * UsageError on any mistake. Run opens a SettingsStore, either the user's or the machine-wide one,
 * and hands off to Get, Set, Delete, DeleteKey or List, each of which returns the exit code.
 * RunSettingsCommand turns a UsageError into exit 2 with the usage text, and any other
 * std::exception into exit 1.
 */
#include "settings_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

#include "store/settings_store.h"

namespace meldora {

namespace {

constexpr std::string_view kUsage =
    "usage: meldora-cli settings [--machine] get PATH | set PATH VALUE [--string] | delete PATH\n"
    "                            | delete-key NAME | list [KEY]\n"
    "PATH is a value path such as Settings\\Level; KEY and NAME are keys below the program's key.\n"
    "get shows the value the game reads: the user's, else the machine-wide default.\n"
    "--machine works on the machine-wide defaults only.\n";

struct Action {
  std::string_view name;
  std::size_t minOperands;
  std::size_t maxOperands;
};

// Operand bounds for each action: ParseRequest rejects counts outside [min, max], so list takes 0
// or 1 and set exactly 2. Run's last branch falls through to List because every other name in this
// table is matched before it.
constexpr std::array<Action, 5> kActions = {{
    {"get", 1, 1},
    {"set", 2, 2},
    {"delete", 1, 1},
    {"delete-key", 1, 1},
    {"list", 0, 1},
}};

struct Request {
  bool machine = false;
  bool asString = false;
  std::string action;
  std::vector<std::string> operands;
};

struct UsageError {
  std::string message;
};

// Options are recognised in any position, so "set --string Name 5" and "set Name 5 --string" parse
// the same. Because any word starting with "--" is treated as an option, such a word can never be
// an operand.
Request ParseRequest(const std::vector<std::string>& args) {
  Request request;
  for (const std::string& arg : args) {
    if (arg == "--machine")
      request.machine = true;
    else if (arg == "--string")
      request.asString = true;
    else if (arg.starts_with("--"))
      throw UsageError{"unknown option " + arg};
    else if (request.action.empty())
      request.action = arg;
    else
      request.operands.push_back(arg);
  }
  if (request.action.empty()) throw UsageError{"missing action"};
  const auto action = std::find_if(kActions.begin(), kActions.end(),
                                   [&](const Action& known) { return known.name == request.action; });
  if (action == kActions.end()) throw UsageError{"unknown action " + request.action};
  if (request.operands.size() < action->minOperands || request.operands.size() > action->maxOperands)
    throw UsageError{"wrong number of arguments for " + request.action};
  // --string only affects ValueToStore, so it is refused on other actions rather than silently
  // ignored.
  if (request.asString && request.action != "set") throw UsageError{"--string only goes with set"};
  return request;
}

// The store from MakeSettingsStore is used as it comes unless --machine is given; in that case
// both the scope and the base key switch to the machine-wide ones.
SettingsStore OpenStore(bool machine) {
  SettingsStore registry = MakeSettingsStore();
  // A value of a type the store cannot show is reported rather than read as missing.
  registry.raiseExceptions = true;
  if (machine) {
    registry.scope = Scope::MachineWide;
    registry.baseKey = std::string(kMachineWideKey);
  }
  return registry;
}

std::string FormatBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text = "hex:";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::array<char, 4> digits{};
    // Four chars hold ",xx" plus the terminator. Bytes {0x01, 0xab} give "hex:01,ab", and an empty
    // value gives just "hex:".
    std::snprintf(digits.data(), digits.size(), i == 0 ? "%02x" : ",%02x", bytes[i]);
    text += digits.data();
  }
  return text;
}

std::string FormatValue(const RegValue& value) {
  if (value.type == RegType::Binary) return FormatBytes(value.bytes);
  // A value that AsString cannot convert prints as empty text.
  return AsString(value).value_or(std::string());
}

// Accepts only an optional leading minus followed by at least one digit. "", "-", "+5" and "1.5"
// all fail and are stored as strings.
bool LooksDecimal(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal integer becomes a 32-bit integer unless asString; any other text a string.
RegValue ValueToStore(const std::string& text, bool asString) {
  if (asString || !LooksDecimal(text)) return RegValue::Sz(text);
  std::int32_t number = 0;
  // "3000000000" passes LooksDecimal but overflows int32, so from_chars reports an error. This
  // becomes a usage error instead of being stored as text without notice.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size())
    throw UsageError{text + " does not fit in a 32-bit integer; add --string to store it as text"};
  return RegValue::Dword(number);
}

// The value as the game reads it: the user's, else the machine-wide default
// (with --machine the store opened is the machine-wide one already).
int Get(const SettingsStore& registry, const std::string& path, std::ostream& out) {
  // When neither the opened store nor the machine-wide one holds the value, Get exits 1 without
  // printing anything, unlike Delete and List, which write to err.
  if (!registry.ValueExists(path) && !OpenStore(true).ValueExists(path)) return 1;
  out << FormatValue(registry.ReadSetting(path, RegValue{})) << '\n';
  return 0;
}

int Set(SettingsStore& registry, const Request& request) {
  // ParseRequest has already made sure set has exactly two operands. Any std::exception thrown by
  // the write reaches RunSettingsCommand and becomes exit 1.
  registry.WriteValue(request.operands[0], ValueToStore(request.operands[1], request.asString));
  return 0;
}

int Delete(SettingsStore& registry, const std::string& path, std::ostream& err) {
  if (registry.DeleteValue(path)) return 0;
  err << "meldora-cli settings: no value " << path << '\n';
  return 1;
}

int DeleteKey(SettingsStore& registry, const std::string& name, std::ostream& err) {
  if (registry.DeleteKey(name)) return 0;
  err << "meldora-cli settings: no key " << name << '\n';
  return 1;
}

// Subkeys first, each followed by "\", then the values as name=value.
int List(const SettingsStore& registry, const std::string& key, std::ostream& out, std::ostream& err) {
  // An empty key means the program's key itself; Run passes an empty operand when list is given no
  // KEY.
  if (!registry.KeyExists(key)) {
    err << "meldora-cli settings: no key " << (key.empty() ? "(the program's key)" : key) << '\n';
    return 1;
  }
  std::vector<std::string> subkeys;
  registry.GetKeyNames(key, subkeys);
  for (const std::string& subkey : subkeys) out << subkey << "\\\n";
  std::vector<std::string> values;
  registry.GetValueNames(key, values);
  // Value paths join key and name with a backslash, so key "Settings" and value "Level" read
  // "Settings\Level". At the program's key the bare name is used.
  const std::string prefix = key.empty() ? std::string() : key + "\\";
  for (const std::string& name : values)
    out << name << '=' << FormatValue(registry.ReadValue(prefix + name, RegValue{})) << '\n';
  return 0;
}

int Run(const Request& request, std::ostream& out, std::ostream& err) {
  SettingsStore registry = OpenStore(request.machine);
  // The operand is empty only for list without a KEY, since every other action needs at least one
  // operand.
  const std::string operand = request.operands.empty() ? std::string() : request.operands[0];
  if (request.action == "get") return Get(registry, operand, out);
  if (request.action == "set") return Set(registry, request);
  if (request.action == "delete") return Delete(registry, operand, err);
  if (request.action == "delete-key") return DeleteKey(registry, operand, err);
  return List(registry, operand, out, err);
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& args) { return RunSettingsCommand(args, std::cout, std::cerr); }

int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    // ValueToStore throws UsageError while Run is working, so a number too large to store also
    // prints the usage and exits 2.
    return Run(ParseRequest(args), out, err);
  } catch (const UsageError& problem) {
    err << "meldora-cli settings: " << problem.message << '\n' << kUsage;
    return 2;
  } catch (const std::exception& failure) {
    err << "meldora-cli settings: " << failure.what() << '\n';
    return 1;
  }
}

}  // namespace meldora
