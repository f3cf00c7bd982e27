/*
 * Splits BaseString into StringList at each occurrence of BreakString and joins StringList back
 * with BreakString between the pieces, matching the separator either exactly or with ASCII case
 * ignored. Split finds occurrences left to right without overlap. Both directions drop empty
 * pieces unless AllowEmptyString is set.
 */
#include "store/brkapart.h"

#include <algorithm>

namespace meldora {

namespace {

// Independent of the locale, which a GUI library may change at start.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameCharIgnoringCase(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

std::string::size_type FindBreak(const std::string& text, const std::string& brk, std::string::size_type from,
                                 bool caseSensitive) {
  if (caseSensitive) return text.find(brk, from);
  // From is at most the text's length here, because Split only moves start to just past a match.
  const auto hit = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), brk.begin(),
                               brk.end(), SameCharIgnoringCase);
  return hit == text.end() ? std::string::npos : static_cast<std::string::size_type>(hit - text.begin());
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameCharIgnoringCase);
}

void TBrkApart::Split() {
  StringList.clear();
  auto keep = [this](std::string piece) {
    if (AllowEmptyString || !piece.empty()) StringList.push_back(std::move(piece));
  };
  // An empty separator occurs nowhere, so the whole text is one piece.
  if (BreakString.empty()) {
    keep(BaseString);
    return;
  }
  std::string::size_type start = 0;
  // With BreakString "," and text "a,,b" the pieces are "a", "" and "b". The empty one is kept
  // only with AllowEmptyString, so otherwise the list is ["a", "b"].
  for (auto hit = FindBreak(BaseString, BreakString, start, CaseSensitive); hit != std::string::npos;
       hit = FindBreak(BaseString, BreakString, start, CaseSensitive)) {
    keep(BaseString.substr(start, hit - start));
    start = hit + BreakString.size();
  }
  keep(BaseString.substr(start));
}

void TBrkApart::Join() {
  BaseString.clear();
  for (std::size_t i = 0; i < StringList.size(); ++i) {
    const std::string& piece = StringList[i];
    // The first piece is taken as it is, even when empty, so ["", "a"] joins to ",a". Later empty
    // pieces are skipped together with their separator unless AllowEmptyString is set.
    if (i == 0) {
      BaseString = piece;
    } else if (AllowEmptyString || !piece.empty()) {
      BaseString += BreakString;
      BaseString += piece;
    }
  }
}

}  // namespace meldora
