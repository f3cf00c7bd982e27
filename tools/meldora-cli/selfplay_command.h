#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace meldora {

// meldora-cli selfplay --games N --levels A,B [--seed S] [--rules NAME=VALUE,...|hoyle]
//                      [--aggression N] [--json]
// args are the words after "selfplay". Returns 0 when every game ran clean,
// 1 on any violation, 2 on bad usage.
int RunSelfPlayCommand(const std::vector<std::string>& args);
int RunSelfPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace meldora
