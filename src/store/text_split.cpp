/*
 * Compares strings ignoring ASCII case, and splits and joins text on a separator string.
 * Lowercasing is done by hand on ASCII letters only, so the result never depends on the current
 * locale.
 */
#include "store/text_split.h"

#include <algorithm>

namespace meldora {

namespace {

// Independent of the locale, which a GUI library may change at start.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameCharIgnoringCase(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator std::equal also compares lengths, so "ab" and "ABC" differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameCharIgnoringCase);
}

std::vector<std::string> Split(std::string_view text, std::string_view separator, bool keepEmpty) {
  std::vector<std::string> pieces;
  const auto keep = [&](std::string_view piece) {
    // Each kept piece is copied into a std::string; with keepEmpty false, empty pieces are
    // dropped.
    if (keepEmpty || !piece.empty()) pieces.emplace_back(piece);
  };
  if (separator.empty()) {
    keep(text);
    return pieces;
  }
  std::string_view::size_type start = 0;
  // Each search restarts after the last separator found, so matches never overlap: "aaa" split on
  // "aa" with keepEmpty gives "" and "a".
  for (auto hit = text.find(separator); hit != std::string_view::npos; hit = text.find(separator, start)) {
    keep(text.substr(start, hit - start));
    start = hit + separator.size();
  }
  // The tail after the last separator is always offered, so "a,b," with keepEmpty ends in an empty
  // piece.
  keep(text.substr(start));
  return pieces;
}

std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The separator goes only between pieces: {"a", "", "b"} with "," gives "a,,b", and an empty
    // vector gives "".
    if (i > 0) text += separator;
    text += pieces[i];
  }
  return text;
}

}  // namespace meldora
