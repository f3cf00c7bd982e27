#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace meldora {

// ASCII letters only, as the store compares its names.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The pieces of text between separators, empty ones left out unless keepEmpty. An empty
// separator occurs nowhere, so the whole text is one piece.
std::vector<std::string> Split(std::string_view text, std::string_view separator, bool keepEmpty = false);
// The pieces with separator between them: Split's inverse when it kept the empty pieces.
std::string Join(const std::vector<std::string>& pieces, std::string_view separator);

}  // namespace meldora
