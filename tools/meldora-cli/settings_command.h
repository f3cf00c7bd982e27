#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace meldora {

// meldora-cli settings [--machine] get PATH | set PATH VALUE [--string] | delete PATH
//                      | delete-key NAME | list [KEY]
// args are the words after "settings". Returns 0 on success, 1 when the value or key
// is missing or the store cannot be changed, 2 on bad usage.
int RunSettingsCommand(const std::vector<std::string>& args);
int RunSettingsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace meldora
