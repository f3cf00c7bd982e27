#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace meldora {

// ASCII letters only, as the store compares its names.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Cuts a string into pieces at a separator and glues pieces back together.
struct TBrkApart {
  bool AllowEmptyString = false;
  std::string BreakString;
  std::string BaseString;
  bool CaseSensitive = false;
  std::vector<std::string> StringList;

  // BaseString -> StringList, cut at every BreakString.
  void Split();
  // StringList -> BaseString, BreakString between the pieces.
  void Join();
};

}  // namespace meldora
