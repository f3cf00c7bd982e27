/*
 * Builds raw XMPP stanzas as strings and sends them through its own RawClient, so nothing here
 * goes through the game's own code. Player and room names pass through Localpart and then get the
 * server's domain; any text that goes into character data passes through XmlText; and whole
 * addresses are run through Escaped before they go into single-quoted attributes. Each request
 * that must be answered gets a fresh id from NextId, and the answer is picked out by
 * WaitForStanza, which matches on parts such as that id. Sync relies on the server relaying
 * stanzas in order: a ping answered after earlier sends means those sends were handled.
 */
#include "adversary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>

namespace meldora::testing_support {

namespace {

// Maps each character on its own, so the entities it writes are never escaped twice; for example
// "a<b" becomes "a&lt;b". It is applied after UTF-8 encoding, which is fine because all five
// characters it replaces are ASCII.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Writes one, two or three bytes, so it covers code points up to 0xFFFF only. Callers pass a byte
// value or 0x2400 plus a control byte. For example, 0xE9 gives 0xC3 0xA9, and 0x2401 gives 0xE2
// 0x90 0x81.
void AppendUtf8(std::string& out, unsigned int c) {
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

// The namespace of the x element in the join presence that EnterRoom sends.
constexpr const char* kMuc = "http://jabber.org/protocol/muc";

}  // namespace

// Each byte as the character of that code point; control bytes other than tab
// and line feed as their control pictures (U+2400 + byte).
std::string Adversary::XmlText(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 to 0xFF become the code point of the same value, so each one is two UTF-8 bytes.
    // 0x7F is not below 0x20 and passes through unchanged.
    AppendUtf8(out, byte < 0x20 && byte != '\t' && byte != '\n' ? 0x2400u + byte : byte);
  }
  return Escaped(out);
}

// XEP-0106: the characters a localpart cannot hold as a backslash and two hex digits.
std::string Adversary::Localpart(std::string_view name) {
  // These are the nine characters that get escaped. Each one becomes a backslash and its two
  // lower-case hex digits: a space becomes "\20", so "bob " becomes "bob\20". A backslash is not
  // in the list and is copied as it is.
  static constexpr std::string_view kEscaped = " \"&'/:<>@";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : name) {
    if (kEscaped.find(c) == std::string_view::npos) {
      out += c;
      continue;
    }
    out += '\\';
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

Adversary::Adversary(const PrivateGameServer& server, const std::string& localpart)
    : domain_(server.domain()), client_(server, localpart, "adversary-pw") {}

// The server folds the room's address to lower case (and answers from that one).
std::string Adversary::Room(const std::string& room) const {
  // The whole address is lower-cased after escaping, the domain included. For example, "My Table"
  // becomes "my\20table@conference." followed by the domain. The escape digits are already lower
  // case, so they are unchanged.
  std::string address = Localpart(room) + "@conference." + domain_;
  for (char& c : address) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return address;
}
// Unlike Room, this does not fold case.
std::string Adversary::Player(const std::string& player) const { return Localpart(player) + "@" + domain_; }
// Ids count up per Adversary, starting at "adv1", so no two requests from one instance share an
// id.
std::string Adversary::NextId() { return "adv" + std::to_string(++ids_); }

void Adversary::Command(const std::string& player, std::string_view bytes, const std::string& spelledNick) {
  std::string nick;
  // The nick element is added only when a spelling is given.
  if (!spelledNick.empty()) nick = "<nick xmlns='http://jabber.org/protocol/nick'>" + XmlText(spelledNick) + "</nick>";
  client_.Send("<message type='chat' id='" + NextId() + "' to='" + Escaped(Player(player)) + "'><body>" +
               XmlText(bytes) + "</body><no-store xmlns='urn:xmpp:hints'/>" + nick + "</message>");
}

void Adversary::Error(const std::string& player, const std::string& id) {
  // The id is the caller's, so the error looks like a bounce of a message the player sent with
  // that id.
  client_.Send("<message type='error' id='" + Escaped(id) + "' to='" + Escaped(Player(player)) +
               "/Meldora501'><error type='cancel'><service-unavailable "
               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>");
}

bool Adversary::EnterRoom(const std::string& room, const std::string& nick) {
  // Only the room part is escaped as a localpart; the nick goes in as given, apart from XML
  // escaping.
  const std::string to = Escaped(Room(room) + "/" + nick);
  // maxstanzas 0 asks the room for no past messages, so the later waits only see fresh stanzas.
  client_.Send("<presence to='" + to + "'><x xmlns='" + kMuc + "'><history maxstanzas='0'/></x></presence>");
  // Either the room's presence for this very nick with status 110, or an error.
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
       std::chrono::steady_clock::now() < deadline;) {
    // Each pass waits up to 100 ms for the 110 self-presence and then up to 100 ms for an error,
    // both from the exact occupant address, until 15 s have passed. The server answers in double
    // quotes, so the match uses the escaped address.
    if (!client_.WaitForStanza({"<presence", "status code=\"110\"", "from=\"" + to}, std::chrono::milliseconds(100))
             .empty())
      return true;
    if (!client_.WaitForStanza({"<presence", "type=\"error\"", "from=\"" + to}, std::chrono::milliseconds(100))
             .empty())
      return false;
  }
  // A timeout records a non-fatal failure and then answers as a refusal would.
  ADD_FAILURE() << "no answer from room " << room;
  return false;
}

void Adversary::MakeRoom(const std::string& room, const std::string& nick) {
  // ASSERT_TRUE returns from this method on failure, so the configuration form is sent only once
  // the room has been entered.
  ASSERT_TRUE(EnterRoom(room, nick)) << room;
  // An instant room, listed, showing its occupants' accounts.
  const std::string id = NextId();
  client_.Send("<iq type='set' id='" + id + "' to='" + Escaped(Room(room)) +
               "'><query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'>"
               "<field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
               "<field var='muc#roomconfig_roomname'><value>" +
               XmlText(room) +
               "</value></field><field var='muc#roomconfig_publicroom'><value>1</value></field>"
               "<field var='muc#roomconfig_whois'><value>anyone</value></field></x></query></iq>");
  // A fatal failure here also ends the calling test's check, but only within this method.
  ASSERT_FALSE(client_.WaitForStanza({"id=\"" + id + "\"", "type=\"result\""}).empty()) << room;
}

void Adversary::SayInRoom(const std::string& room, const std::string& text) {
  client_.Send("<message type='groupchat' to='" + Escaped(Room(room)) + "'><body>" + XmlText(text) +
               "</body></message>");
}

bool Adversary::Kick(const std::string& room, const std::string& nick) {
  const std::string id = NextId();
  // Role none removes the occupant from the room. The reply to the iq tells whether the room
  // allowed it.
  client_.Send("<iq type='set' id='" + id + "' to='" + Escaped(Room(room)) +
               "'><query xmlns='http://jabber.org/protocol/muc#admin'><item nick='" + XmlText(nick) +
               "' role='none'/></query></iq>");
  // An empty answer (a timeout) has no result type, so it counts as a refusal too.
  const std::string answer = client_.WaitForStanza({"<iq", "id=\"" + id + "\""});
  return answer.find("type=\"result\"") != std::string::npos;
}

void Adversary::Sync(const std::string& player) {
  const std::string id = NextId();
  // The ping goes to the player's Meldora501 resource, which answers only after handling what came
  // before it.
  client_.Send("<iq type='get' id='" + id + "' to='" + Escaped(Player(player)) +
               "/Meldora501'><ping xmlns='urn:xmpp:ping'/></iq>");
  EXPECT_FALSE(client_.WaitForStanza({"id=\"" + id + "\"", "type=\"result\""}).empty()) << "no answer from " << player;
  // The player's events, and the processing they post, run.
  RunUntil([] { return false; }, std::chrono::milliseconds(300));
}

}  // namespace meldora::testing_support
