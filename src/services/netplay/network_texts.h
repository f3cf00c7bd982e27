/*
 * Holds the fixed texts and tags of network play: the tags used at login and in the version check,
 * the room names, the status-bar texts picked by the connection status, and the lines the match
 * and the lobby show. The texts that need a name or room put inside them are functions, declared
 * here and built in network_texts.cpp.
 */
#pragma once

#include <string>
#include <string_view>

namespace meldora {

// kClientTag, kVersionTag and kEntryRoom carry the same digits, so a new version means changing
// all three; the number that VersionMismatchText shows comes from kVersionNumber instead.
inline constexpr std::string_view kClientTag = "Meldora501";   // login, rooms, game tag
inline constexpr std::string_view kVersionTag = "501";         // the "PLAYERID" version
inline constexpr int kVersionNumber = 50001;
// ParseServerList falls back to this port when the answer gives no port or one that is not a
// number.
inline constexpr int kDefaultServerPort = 4444;
inline constexpr std::string_view kSupportAddress = "support@meldora.example.org";

// Rooms.
inline constexpr std::string_view kEntryRoom = "LOBBY-Meldora501";
// The ladder room's name begins with the private-room prefix, so a test on kPrivateRoomPrefix
// alone also matches the ladder room.
inline constexpr std::string_view kLadderRoom = "LobbyMeldoraLadder";
inline constexpr std::string_view kPrivateRoomPrefix = "LobbyMeldora";
inline constexpr std::string_view kMatchRoomMark = "Meldora#";

// The connection status shown in the first status-bar panel, by connectionStatus.
inline constexpr std::string_view kStatusNotConnected = "Not connected";
inline constexpr std::string_view kStatusWaiting = "Waiting for connection...";
// Ends in a blank so that a name can follow it directly.
inline constexpr std::string_view kStatusEstablished = "Connection established with ";

// The match.
inline constexpr std::string_view kMsgDisconnectQuestion = "Are you sure you want to disconnect?";
inline constexpr std::string_view kChatWindowHint = "Resize window to see more text, right-click to change font.";
std::string VersionMismatchText();
std::string ConnectionLostText(const std::string& opponent, const std::string& savedAs);
std::string ConnectionLostUnsavedText(const std::string& opponent);
std::string DealRefusedText(const std::string& opponent);
// A resumed match where the game the opponent loaded lacked this side's last moves.
inline constexpr std::string_view kOwnSaveResumedText =
    "[The game your opponent loaded lacked your last moves: your own saved game of the match was loaded, and the "
    "moves were sent again.]";

// The lobby's chat lines and messages.
inline constexpr std::string_view kLineConnecting = "Connecting...";
inline constexpr std::string_view kLineNoServerData = "Sorry, cannot find gameserver data.";
inline constexpr std::string_view kLineCannotLogin = "Sorry, cannot login to the gameserver.";
inline constexpr std::string_view kLineNoConnection = "Could not establish a connection.";
inline constexpr std::string_view kLineConnected = "Connected with the Meldora game lobby.";
inline constexpr std::string_view kLineInviting = "[Inviting your opponent, please wait...]";
inline constexpr std::string_view kLineInviteCanceled = "[Invitation canceled.]";
inline constexpr std::string_view kLineDeclined = "[Sorry, your opponent has declined the invitation.]";
inline constexpr std::string_view kLineAccepted = "[Your opponent accepted, starting match...]";
inline constexpr std::string_view kLineCanceled = "[Sorry, your opponent has canceled the invitation.]";
inline constexpr std::string_view kLineMotdStart = "=== Message of the Day ===";
inline constexpr std::string_view kLineMotdEnd = "=== End of Message of the Day ===";
inline constexpr std::string_view kMsgPrivateRoomMissing =
    "Please enter the name of the private lobby room in the \"Private Room\" field.\r"
    "Only people who know this name can log in to the private lobby.\r\r"
    "This is often used for tournaments, or when you want to play with a particular person only.";
// These four take the name or room to put in and return a new string on each call.
std::string DeclinedBecauseInvitedText(const std::string& nickname);
std::string NicknameTakenText(const std::string& nickname, const std::string& room);
std::string RoomClosedText(const std::string& room);
std::string InvitationQuestionText(const std::string& inviter);

}  // namespace meldora
