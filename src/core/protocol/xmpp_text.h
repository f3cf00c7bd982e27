#pragma once

#include <string>
#include <string_view>

namespace meldora {

// How the library's 8-bit texts and names travel in XMPP, which speaks UTF-8 XML.

// Every byte becomes the character of the same code point, so 0xFE and 0xFF
// travel as U+00FE and U+00FF. XML cannot carry most control characters (and
// turns a carriage return into a line feed), so the bytes below 0x20 other
// than tab and line feed travel as U+2400 + byte, their control pictures.
std::string ToXmlText(std::string_view bytes);

// The way back: U+0000..U+00FF and the control pictures give their byte; a
// character no byte stands for, or a broken UTF-8 sequence, gives '?'.
std::string FromXmlText(std::string_view utf8);

// The localpart of an account or room named `name`: the text as above with
// the characters a localpart cannot hold escaped as \20 ... \5c (XEP-0106).
std::string EscapeLocalpart(std::string_view name);
// The name a localpart stands for (the server may have folded its case).
std::string UnescapeLocalpart(std::string_view localpart);

// The server folds the case of account and room names, so "Alice" and
// "alice" are one account: names compared the way the server compares them.
std::string FoldAccountName(std::string_view name);
bool SameAccountName(std::string_view a, std::string_view b);

// The name of a room in a room list: the name its maker gave it (UTF-8, as
// listed) when that name leads back to the room's localpart, also once the
// number of occupants some servers add ("Lobby (3)") is taken off; otherwise
// the name of the localpart, so that joining the listed name finds the room.
std::string ListedRoomName(std::string_view listedName, std::string_view localpart);

}  // namespace meldora
