/*
 * Converts the library's 8-bit texts to and from the UTF-8 that XMPP carries, and account and room
 * names to and from localparts. ToXmlText maps each byte to one code point and moves control bytes
 * to their control pictures; FromXmlText reverses this. EscapeLocalpart escapes on the raw bytes
 * first and converts to UTF-8 only afterwards, and UnescapeLocalpart undoes the escapes before
 * decoding, so each keeps that order. Names are compared with ASCII and Latin-1 capitals folded,
 * and ListedRoomName uses that comparison to decide whether a listed room name can stand for its
 * localpart.
 */
#include "core/protocol/xmpp_text.h"

#include <algorithm>
#include <array>

namespace meldora {

namespace {

constexpr char32_t kControlPictures = 0x2400;

// Tab and line feed stay themselves; every other byte below 0x20, carriage return included,
// travels as its picture.
bool TravelsAsPicture(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n'; }

// One, two or three bytes cover every value ToXmlText produces: U+00FE gives C3 BE, and U+240D,
// the picture of a carriage return, gives E2 90 8D.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point starting at text[pos]; pos moves past it. A broken sequence
// gives U+FFFD and moves past its first byte only.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  // The lead byte fixes the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and
  // 11110xxx four; a continuation byte or other lead gives 0 and counts as broken, as does a
  // sequence running past the end.
  const auto lead = static_cast<unsigned char>(text[pos]);
  const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + static_cast<size_t>(length) > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 BE gives 0x03, then (0x03 << 6) | 0x3E = 0xFE.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  pos += static_cast<size_t>(length);
  return c;
}

// The characters a localpart cannot hold, each escaped as a backslash and two hex digits.
constexpr std::string_view kEscaped = " \"&'/:<>@\\";

// Only the ten lower-case forms count, so a backslash before "2F" is plain text; FromHex relies on
// this and reads only 0-9 and a-f.
bool IsEscapeSequence(std::string_view text) {
  if (text.size() < 3 || text[0] != '\\') return false;
  static const std::array<std::string_view, 10> sequences = {"\\20", "\\22", "\\26", "\\27", "\\2f",
                                                             "\\3a", "\\3c", "\\3e", "\\40", "\\5c"};
  return std::find(sequences.begin(), sequences.end(), text.substr(0, 3)) != sequences.end();
}

std::string HexEscape(char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  return {'\\', kHex[byte >> 4], kHex[byte & 0xF]};
}

char FromHex(char c) { return static_cast<char>(c <= '9' ? c - '0' : c - 'a' + 10); }

unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);  // Latin-1 capitals
  return c;
}

}  // namespace

std::string ToXmlText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(out, TravelsAsPicture(byte) ? kControlPictures + byte : char32_t{byte});
  }
  return out;
}

std::string FromXmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, pos);
    // U+FFFD from a broken sequence is above 0xFF and outside the pictures, so it ends as '?'.
    if (c <= 0xFF) {
      out += static_cast<char>(c);
    } else if (c >= kControlPictures && c < kControlPictures + 0x20) {
      out += static_cast<char>(c - kControlPictures);
    } else {
      out += '?';
    }
  }
  return out;
}

std::string EscapeLocalpart(std::string_view name) {
  std::string escaped;
  for (size_t i = 0; i < name.size(); ++i) {
    // A backslash stays itself unless it would read as an escape sequence.
    const bool escape = name[i] == '\\' ? IsEscapeSequence(name.substr(i)) : kEscaped.find(name[i]) != std::string_view::npos;
    escaped += escape ? HexEscape(name[i]) : std::string(1, name[i]);
  }
  // Escaping runs on the bytes before the UTF-8 conversion, so only the ASCII characters of
  // kEscaped are ever escaped, and a byte of 128 or more travels as its own code point.
  return ToXmlText(escaped);
}

std::string UnescapeLocalpart(std::string_view localpart) {
  std::string name;
  for (size_t i = 0; i < localpart.size(); ++i) {
    // Escapes are undone before decoding: "\5c20" gives a backslash followed by "20", never a
    // blank.
    if (IsEscapeSequence(localpart.substr(i))) {
      name += static_cast<char>(FromHex(localpart[i + 1]) * 16 + FromHex(localpart[i + 2]));
      i += 2;
    } else {
      name += localpart[i];
    }
  }
  return FromXmlText(name);
}

std::string FoldAccountName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
  return folded;
}

bool SameAccountName(std::string_view a, std::string_view b) { return FoldAccountName(a) == FoldAccountName(b); }

std::string ListedRoomName(std::string_view listedName, std::string_view localpart) {
  const std::string address = UnescapeLocalpart(localpart);
  std::string name = FromXmlText(listedName);
  if (SameAccountName(name, address)) return name;
  // Example: "Lobby (3)" for localpart "lobby" fails the plain comparison; " (" is found at 5, "3"
  // is all digits, and "Lobby" matches, so "Lobby" is returned. At least one digit must stand
  // between the parentheses.
  const size_t open = name.rfind(" (");
  const bool counted = open != std::string::npos && name.size() > open + 3 && name.back() == ')' &&
                       std::all_of(name.begin() + static_cast<std::ptrdiff_t>(open + 2), name.end() - 1,
                                   [](char c) { return c >= '0' && c <= '9'; });
  if (counted && SameAccountName(name.substr(0, open), address)) return name.substr(0, open);
  // A listed name that does not lead back to the localpart is dropped for the unescaped localpart,
  // which joining finds.
  return address;
}

}  // namespace meldora
