// The game-server client library against a real prosody (scripts/server),
// one private server per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "network_harness.h"

namespace meldora::testing_support {
namespace {

// The lobby's name as events report it. The raw clients below address the same room in lower case
// at the conference domain, because the server folds room names.
constexpr const char* kLobby = "LOBBY-Meldora501";

// Every recorded event text ends in a carriage return, so this appends one and callers pass the
// bare text. It only looks at events already recorded, so a false result proves an absence only
// after a later marker event has been waited for.
bool HasEvent(const RecordingClient& client, int code, const std::string& text) {
  const std::vector<Event>& events = client.events();
  return std::find(events.begin(), events.end(), Event{code, text + "\r"}) != events.end();
}

// The 255 byte values 1 through 255, in order. Zero is left out, and the loop stops before 256,
// which a char cannot hold.
std::string AllBytesFromOne() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Ann and Bob in the lobby of a server of their own, each having seen the other come.
struct AnnAndBob {
  PrivateGameServer server;
  RecordingClient ann, bob;
  // Members are built in declaration order, the server first, so the clients can enter it, and
  // they are destroyed before it. Waiting for Ann to see Bob arrive means both are in the lobby
  // before the test body runs.
  AnnAndBob() {
    ann.Enter(server, "Ann");
    bob.Enter(server, "Bob");
    ann.WaitFor(gs::kUserEntered, "Bob");
  }
};

// ---- Accounts ----

TEST(GameServerAccountTest, ANewNicknameIsRegisteredAndEntersTheLobby) {
  PrivateGameServer server;
  RecordingClient ann;
  // GS_Connect answers at once, zero on success and negative on failure. Login and registration
  // answer only through events.
  ASSERT_EQ(ann.api().GS_Connect(server.domain(), server.port()), 0);
  ann.api().GS_Login("Ann", "pw-of-ann", "Meldora501");
  // A login for an account the server does not know comes back as unknown-user with the name,
  // which is the cue to register.
  ann.WaitFor(gs::kUnknownUser, "Ann");
  ann.api().GS_Register("Ann", "pw-of-ann", "Meldora501");
  ann.WaitFor(gs::kLoginAccepted, "Ann");
  ann.WaitFor(gs::kEnteredRoom, kLobby);
  // Exactly three events: the unknown-user answer, the acceptance and the lobby entry.
  // Registration logs the player in without a second login call.
  EXPECT_EQ(ann.events().size(), 3u) << Describe(ann.events());

  // The next start logs straight in.
  ann.api().GS_Disconnect();
  ann.WaitFor(gs::kDisconnected);
  // A fresh client, so the check below sees only the second session's events.
  RecordingClient again;
  ASSERT_EQ(again.api().GS_Connect(server.domain(), server.port()), 0);
  again.api().GS_Login("Ann", "pw-of-ann", "Meldora501");
  again.WaitFor(gs::kLoginAccepted, "Ann");
  EXPECT_FALSE(HasEvent(again, gs::kUnknownUser, "Ann"));
}

TEST(GameServerAccountTest, NobodyTakesOverAnotherPlayersNickname) {
  PrivateGameServer server;
  RecordingClient ann;
  ann.Enter(server, "Ann", "pw-of-ann");

  // Another install has another password: its login fails, and so does its registration.
  RecordingClient impostor;
  ASSERT_EQ(impostor.api().GS_Connect(server.domain(), server.port()), 0);
  impostor.api().GS_Login("Ann", "another-pw", "Meldora501");
  impostor.WaitFor(gs::kUnknownUser, "Ann");
  // The name is registered in lower case. The server folds account names, so "ann" is the same
  // account as "Ann" and is refused as in use.
  impostor.api().GS_Register("ann", "another-pw", "Meldora501");
  impostor.WaitFor(gs::kNameInUse, "ann");
  impostor.api().GS_Disconnect();
  impostor.WaitFor(gs::kDisconnected);
  EXPECT_FALSE(HasEvent(impostor, gs::kLoginAccepted, "ann")) << Describe(impostor.events());
  EXPECT_FALSE(HasEvent(ann, gs::kDisconnected, "")) << "the owner of the name stays logged in";
}

TEST(GameServerAccountTest, EachServerGetsItsOwnPasswordMadeFromTheInstallsSecret) {
  PrivateGameServer server;
  RecordingClient ann;
  // Enter is given the install secret here, and the raw logins below show that the account's
  // password is derived from it and is not the secret itself.
  ann.Enter(server, "Ann", "install-secret");
  // HMAC-SHA-256 keyed with the secret over "Meldora game server " and the domain, in hex.
  EXPECT_FALSE(RawClient(server, "ann", "install-secret", true).loggedIn());
  EXPECT_TRUE(RawClient(server, "ann", "22261d2f3029debee04f86c107081c2d8764542e35bfc52f4ab3a145508cd8c0", true).loggedIn());
}

TEST(GameServerAccountTest, ANicknameOverSixteenCharactersIsRefusedBeforeAnythingIsSent) {
  RecordingClient client;  // not even connected: anything sent would end in "not connected"
  client.api().GS_Login("SeventeenLetters_", "pw", "Meldora501");
  client.api().GS_Register("SeventeenLetters_", "pw", "Meldora501");
  client.api().GS_Disconnect();
  // The disconnect event is the last one queued, so once it has arrived the two refusals queued
  // before it are recorded too.
  client.WaitFor(gs::kDisconnected);
  // "SeventeenLetters_" has 17 characters, one over the limit. Each of the two calls gives its own
  // refusal with the name echoed, and the disconnect closes the list.
  EXPECT_EQ(client.events(), (std::vector<Event>{{gs::kNameTooLong, "SeventeenLetters_\r"},
                                                 {gs::kNameTooLong, "SeventeenLetters_\r"},
                                                 {gs::kDisconnected, "\r"}}));
}

// A name that differs from a player's by a blank or an invisible byte would
// pass for that player: no such account is made or used.
TEST(GameServerAccountTest, ANameNoPlayerCanHaveIsRefusedBeforeAnythingIsSent) {
  RecordingClient client;  // not even connected: anything sent would end in "not connected"
  // The literal "bo\x01" "b" is split so that the hex escape ends after 01; written as "bo\x01b"
  // it would read as the single byte 0x1b.
  for (const std::string name : {"bob ", " bob", "bo\x01" "b", "b", "bob\x7F"}) {
    client.api().GS_Register(name, "pw", "Meldora501");
    client.api().GS_Login(name, "pw", "Meldora501");
  }
  client.api().GS_Disconnect();
  client.WaitFor(gs::kDisconnected);
  // Five names times two calls give ten refusals, and the disconnect makes eleven. Every event but
  // that last one must be the generic invalid-name error.
  EXPECT_EQ(client.events().size(), 11u) << Describe(client.events());
  for (size_t i = 0; i + 1 < client.events().size(); ++i)
    EXPECT_EQ(client.events()[i], (Event{gs::kError, std::string(kInvalidNicknameText) + "\r"}));
}

TEST(GameServerAccountTest, NicknamesWithCharactersAnAddressCannotHoldWork) {
  PrivateGameServer server;
  RecordingClient odd, bob;
  // The nickname holds an apostrophe, a colon, an ampersand and an at sign.
  odd.Enter(server, "O'Neil:A&B@x");
  bob.Enter(server, "Bob");
  odd.api().GS_PrivateGameCommand("Bob", "hello");
  // The event text is the sender, a blank, then the message, and the event also carries the two
  // parts apart. The sender comes back spelled exactly as the odd client chose it.
  const Event hello = bob.WaitFor(gs::kPrivateCommand, "O'Neil:A&B@x hello");
  EXPECT_EQ(hello.sender, "O'Neil:A&B@x");
  EXPECT_EQ(hello.message, "hello");
  // Bob addresses the odd client by the same spelling, so the name has to work for sending as well
  // as receiving.
  bob.api().GS_PrivateGameCommand("O'Neil:A&B@x", "hi");
  odd.WaitFor(gs::kPrivateCommand, "Bob hi");
}

// ---- Calls and events ----

TEST(GameServerEventTest, EventsArriveThroughTheEventLoopNeverInsideACall) {
  // A bare client that never connects: the call answers are queued, so the sink stays empty until
  // the loop runs.
  GameServer api;
  std::vector<int> codes;
  api.SetEventSink([&](const GameServerEvent& event) { codes.push_back(event.code); });
  api.GS_Login("SeventeenLetters_", "pw", "Meldora501");
  api.GS_PublicMessage("nobody hears this");
  api.GS_Disconnect();
  EXPECT_TRUE(codes.empty());
  // RunUntil turns the loop until three events are in. They come in call order: the too-long name,
  // the public message that no room received, then the disconnect.
  ASSERT_TRUE(RunUntil([&] { return codes.size() == 3; }));
  EXPECT_EQ(codes, (std::vector<int>{gs::kNameTooLong, gs::kChatNotDelivered, gs::kDisconnected}));
}

TEST(GameServerConnectionTest, ConnectingWhereNoServerListensFails) {
  GameServer api;
  // The inner scope starts a server only to learn its port and then shuts it down, so nothing
  // listens on that port when the connect below is tried.
  int port = 0;
  {
    PrivateGameServer gone;
    port = gone.port();
  }
  EXPECT_LT(api.GS_Connect("localhost", port), 0);
  // ".invalid" is a reserved top-level domain that never resolves, so the name lookup itself
  // fails; an empty host fails too.
  EXPECT_LT(api.GS_Connect("no-such-host.invalid", 4444), 0);
  EXPECT_LT(api.GS_Connect("", 4444), 0);
}

TEST(GameServerConnectionTest, DisconnectingEndsWith1991AndTheOthersSeeThePlayerLeave) {
  AnnAndBob players;
  // The structured binding names the fixture's three members in declaration order.
  auto& [server, ann, bob] = players;
  bob.api().GS_Disconnect();
  bob.WaitFor(gs::kDisconnected, "");
  ann.WaitFor(gs::kUserLeft, "Bob");
  // A disconnect asked for gives no error event, only the disconnect itself.
  EXPECT_TRUE(std::none_of(bob.events().begin(), bob.events().end(),
                           [](const Event& e) { return e.code == gs::kError; }))
      << Describe(bob.events());

  // The lobby logs in again after a logout.
  ASSERT_EQ(bob.api().GS_Connect(server.domain(), server.port()), 0);
  bob.api().GS_Login("Bob", "secret-1", "Meldora501");
  bob.WaitFor(gs::kLoginAccepted, "Bob");
  ann.WaitFor(gs::kUserEntered, "Bob");
}

TEST(GameServerConnectionTest, AServerThatDiesGivesAReadableErrorThen1991) {
  PrivateGameServer server;
  RecordingClient ann;
  ann.Enter(server, "Ann");
  // Kill ends the server while Ann is connected, so the disconnect is not one she asked for.
  server.Kill();
  const Event error = ann.WaitFor(gs::kError);
  ann.WaitFor(gs::kDisconnected, "");
  // A readable error has more than ten characters of text, and it has to be recorded before the
  // disconnect event.
  EXPECT_GT(error.text.size(), 10u) << error.text;
  const auto& events = ann.events();
  const auto errorAt = std::find(events.begin(), events.end(), error);
  // The disconnect event is matched exactly, and its text is only the carriage return.
  const auto endAt = std::find(events.begin(), events.end(), Event{gs::kDisconnected, "\r"});
  EXPECT_LT(errorAt, endAt) << Describe(events);

}

// ---- The lobby room ----

TEST(GameServerLobbyTest, OccupantsAreListedAndTheirComingAndGoingReported) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;

  // Both clients ask for the list, and each must get the start event and then one item for each of
  // the two occupants.
  for (RecordingClient* client : {&ann, &bob}) {
    client->api().GS_GetUserList(kLobby);
    client->WaitFor(gs::kUserListStart, kLobby);
    std::vector<std::string> names;
    // The two items are read in arrival order and then sorted, so the check does not depend on the
    // order the server lists them in.
    for (int i = 0; i < 2; ++i) names.push_back(client->WaitFor(gs::kUserListItem).text);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann\r", "Bob\r"}));
  }
  EXPECT_FALSE(HasEvent(bob, gs::kUserEntered, "Ann")) << "those already there come with the list";
}

TEST(GameServerLobbyTest, APublicMessageReachesEveryoneInTheRoomTheSenderToo) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  // Markup characters and bytes above 127 are in the text; both the sender and the other occupant
  // must get it back unchanged, prefixed by the sender's name.
  ann.api().GS_PublicMessage("Hello, who plays? <&> \xE9t\xE9");
  ann.WaitFor(gs::kPublicChat, "Ann Hello, who plays? <&> \xE9t\xE9");
  bob.WaitFor(gs::kPublicChat, "Ann Hello, who plays? <&> \xE9t\xE9");
}

TEST(GameServerLobbyTest, ARoomNickThatIsNotTheAccountsNameIsNeitherListedNorHeard) {
  PrivateGameServer server;
  RecordingClient ann;
  ann.Enter(server, "Ann");
  // Mallory logs in as the account "mallory" but joins the lobby under the room nick "Bob". Status
  // code 110 marks the room's presence about the joiner itself, which confirms the join.
  RawClient mallory(server, "mallory", "pw");
  mallory.Send("<presence to='lobby-meldora501@conference.localhost/Bob'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  ASSERT_FALSE(mallory.WaitForStanza({"status code=\"110\""}).empty());
  // A room message under the borrowed nick, claiming to be Bob.
  mallory.Send("<message type='groupchat' to='lobby-meldora501@conference.localhost'><body>I am Bob</body></message>");

  // Someone honest comes after; what the impostor did happened before.
  RawClient carol(server, "carol", "pw");
  carol.Send("<presence to='lobby-meldora501@conference.localhost/carol'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  // Carol's entry and her message come after everything Mallory did, so once they are seen the
  // absence checks below are meaningful.
  ann.WaitFor(gs::kUserEntered, "carol");
  carol.Send("<message type='groupchat' to='lobby-meldora501@conference.localhost'><body>I am carol</body></message>");
  ann.WaitFor(gs::kPublicChat, "carol I am carol");
  EXPECT_FALSE(HasEvent(ann, gs::kUserEntered, "Bob")) << Describe(ann.events());
  EXPECT_FALSE(HasEvent(ann, gs::kPublicChat, "Bob I am Bob")) << Describe(ann.events());

  ann.api().GS_GetUserList(kLobby);
  ann.WaitFor(gs::kUserListStart, kLobby);
  ann.WaitFor(gs::kUserListItem, "Ann");
  ann.WaitFor(gs::kUserListItem, "carol");  // the list comes whole
  // Mallory's room nick is no account's name, so it is not listed.
  EXPECT_FALSE(HasEvent(ann, gs::kUserListItem, "Bob")) << Describe(ann.events());
}

TEST(GameServerLobbyTest, AMessageTheRoomRefusesIs4040) {
  PrivateGameServer server;
  // A moderated room, where newcomers may listen but not speak.
  RawClient rex(server, "rex", "pw");
  rex.Send("<presence to='quiet@conference.localhost/rex'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  ASSERT_FALSE(rex.WaitForStanza({"status code=\"110\""}).empty());
  // The owner submits the room configuration form with the moderated flag set; a result with id c1
  // confirms that it took effect.
  rex.Send(
      "<iq type='set' id='c1' to='quiet@conference.localhost'><query xmlns='http://jabber.org/protocol/muc#owner'>"
      "<x xmlns='jabber:x:data' type='submit'>"
      "<field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
      "<field var='muc#roomconfig_moderatedroom'><value>1</value></field></x></query></iq>");
  ASSERT_FALSE(rex.WaitForStanza({"id=\"c1\"", "type=\"result\""}).empty());

  RecordingClient ann;
  ann.Enter(server, "Ann");
  ann.api().GS_JoinRoom("Quiet");
  ann.WaitFor(gs::kEnteredRoom, "Quiet");
  // The owner lowers Ann, by her room nick, to the visitor role, so the room now refuses her
  // messages.
  rex.Send("<iq type='set' id='c2' to='quiet@conference.localhost'><query xmlns='http://jabber.org/protocol/muc#admin'>"
           "<item nick='Ann' role='visitor'/></query></iq>");
  ASSERT_FALSE(rex.WaitForStanza({"id=\"c2\"", "type=\"result\""}).empty());
  ann.api().GS_PublicMessage("may I?");
  // The refusal arrives as the chat-not-delivered event, and Ann's own message never echoes back
  // to her.
  ann.WaitFor(gs::kChatNotDelivered);
  EXPECT_FALSE(HasEvent(ann, gs::kPublicChat, "Ann may I?"));
}

// ---- Rooms ----

TEST(GameServerRoomTest, RoomsAreListedByTheNamesTheirMakersGaveThem) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  // The capacity is passed as a string.
  ann.api().GS_CreateRoom("Meldora#Ann#Bob#", "2");
  ann.WaitFor(gs::kEnteredRoom, "Meldora#Ann#Bob#");
  bob.WaitFor(gs::kUserLeft, "Ann");  // one room at a time

  // The room list is asked for by game tag, and CollectUntil below gathers every event up to the
  // end marker; only the room items are kept.
  bob.api().GS_GetAllRooms("Meldora501");
  bob.WaitFor(gs::kRoomListStart);
  std::vector<std::string> names;
  for (const Event& event : bob.CollectUntil(gs::kRoomListEnd))
    if (event.code == gs::kRoomListItem) names.push_back(event.text);
  std::sort(names.begin(), names.end());
  // The names come back as their makers spelled them, not in the folded case the server keeps.
  EXPECT_EQ(names, (std::vector<std::string>{"LOBBY-Meldora501\r", "Meldora#Ann#Bob#\r"}));
}

TEST(GameServerRoomTest, MakingAnExistingRoomIs4075AndJoiningAMissingOneIs4072) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  ann.api().GS_CreateRoom("Meldora#Ann#Bob#", "2");
  ann.WaitFor(gs::kEnteredRoom, "Meldora#Ann#Bob#");

  bob.api().GS_CreateRoom("meldora#ann#bob#", "2");  // the server folds case: the same room
  bob.WaitFor(gs::kMatchRoomExists, "meldora#ann#bob#");
  bob.api().GS_JoinRoom("Meldora#Ann#Bob#");
  // A plain join by the original spelling works, and the occupant already inside sees Bob arrive.
  bob.WaitFor(gs::kEnteredRoom, "Meldora#Ann#Bob#");
  ann.WaitFor(gs::kUserEntered, "Bob");
  bob.api().GS_JoinRoom("Meldora#Ann#Bob#");
  // Joining the room one is already in gives its own event, not a second entry.
  bob.WaitFor(gs::kEnteredRoomAgain, "Meldora#Ann#Bob#");

  bob.api().GS_JoinRoom("Nowhere");
  bob.WaitFor(gs::kCannotJoin, "Nowhere");
  bob.api().GS_PublicMessage("still here");  // a failed move leaves the player where it was
  ann.WaitFor(gs::kPublicChat, "Bob still here");

  // Nobody is left in the lobby room, so it is gone; the lobby makes it anew.
  bob.api().GS_JoinRoom(kLobby);
  // The lobby room no longer exists, so a plain join is refused like a join to any missing room.
  bob.WaitFor(gs::kCannotJoin, kLobby);
  // Creating the lobby anew puts Bob back into it, and Ann, still in the match room, sees him
  // leave.
  bob.api().GS_CreateRoom(kLobby, "0");
  bob.WaitFor(gs::kEnteredRoom, kLobby);
  ann.WaitFor(gs::kUserLeft, "Bob");
}

TEST(GameServerRoomTest, AMatchRoomHoldsTwo) {
  PrivateGameServer server;
  RecordingClient ann, bob, carl;
  ann.Enter(server, "Ann");
  bob.Enter(server, "Bob");
  carl.Enter(server, "Carl");
  // A capacity of two: once Ann and Bob are inside, Carl's join is refused.
  ann.api().GS_CreateRoom("Meldora#Ann#Bob#", "2");
  ann.WaitFor(gs::kEnteredRoom, "Meldora#Ann#Bob#");
  bob.api().GS_JoinRoom("Meldora#Ann#Bob#");
  bob.WaitFor(gs::kEnteredRoom, "Meldora#Ann#Bob#");
  ann.WaitFor(gs::kUserEntered, "Bob");

  carl.api().GS_JoinRoom("Meldora#Ann#Bob#");
  carl.WaitFor(gs::kCannotJoin, "Meldora#Ann#Bob#");
  // The occupant list shows Ann and Bob only, so the refused join left no trace in the room.
  ann.api().GS_GetUserList("Meldora#Ann#Bob#");
  ann.WaitFor(gs::kUserListStart);
  ann.WaitFor(gs::kUserListItem, "Ann");
  ann.WaitFor(gs::kUserListItem, "Bob");
  EXPECT_FALSE(HasEvent(ann, gs::kUserListItem, "Carl")) << Describe(ann.events());
}

// The inviting player makes a match room for the two players only; the
// other enters only when its partner owns the room.
TEST(GameServerRoomTest, AMatchRoomAdmitsItsTwoPlayersOnly) {
  PrivateGameServer server;
  RecordingClient ann, bob, carl;
  ann.Enter(server, "Ann");
  bob.Enter(server, "Bob");
  carl.Enter(server, "Carl");
  const std::string room = "Meldora#Bob#Ann#0123456789abcdef";
  // Ann makes the room and names Bob as her partner, so only the two of them may enter it.
  ann.api().GS_CreateMatchRoom(room, "Bob");
  ann.WaitFor(gs::kEnteredRoom, room);
  // Carl is refused both by a plain join and by a match join that names the owner as his partner.
  carl.api().GS_JoinRoom(room);
  carl.WaitFor(gs::kCannotJoin, room);
  carl.api().GS_JoinMatchRoom(room, "Ann");
  carl.WaitFor(gs::kCannotJoin, room);
  bob.api().GS_JoinMatchRoom(room, "Carl");  // the owner is not that partner
  bob.WaitFor(gs::kCannotJoin, room);
  bob.api().GS_JoinMatchRoom(room, "Ann");
  bob.WaitFor(gs::kEnteredRoom, room);
  ann.WaitFor(gs::kUserEntered, "Bob");
  // Making the room again, even by its owner, only reports that it exists.
  ann.api().GS_CreateMatchRoom(room, "Bob");
  ann.WaitFor(gs::kMatchRoomExists, room);
}

TEST(GameServerRoomTest, AMatchRoomThatThePartnerDoesNotOwnIsNotEntered) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  RawClient mallory(server, "mallory", "pw");
  // Mallory takes the room's name first and submits an empty owner form, which accepts the default
  // settings and opens the room.
  mallory.Send("<presence to='meldora#bob#ann#@conference.localhost/mallory'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  ASSERT_FALSE(mallory.WaitForStanza({"status code=\"110\""}).empty());
  mallory.Send("<iq type='set' id='c1' to='meldora#bob#ann#@conference.localhost'>"
               "<query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'/></query></iq>");
  ASSERT_FALSE(mallory.WaitForStanza({"id=\"c1\"", "type=\"result\""}).empty());
  bob.api().GS_JoinRoom("Meldora#Bob#Ann#");  // as an older program goes into the squatter's room
  bob.WaitFor(gs::kEnteredRoom, "Meldora#Bob#Ann#");
  // Ann names Bob as her partner, but the room's owner is Mallory, so Ann is refused; her public
  // message shows that she is still in the lobby.
  ann.api().GS_JoinMatchRoom("Meldora#Bob#Ann#", "Bob");
  ann.WaitFor(gs::kCannotJoin, "Meldora#Bob#Ann#");
  ann.api().GS_PublicMessage("still in the lobby");
  ann.WaitFor(gs::kPublicChat, "Ann still in the lobby");
}

// A stranger holding a player's room nick cannot keep the player out: the
// player comes in under its name and a token, still known by its account.
TEST(GameServerRoomTest, ARoomNickTakenByAnotherAccountIsGotRound) {
  PrivateGameServer server;
  RecordingClient ann, bob;
  ann.Enter(server, "Ann");
  RawClient mallory(server, "mallory", "pw");
  // Mallory holds the room nick "Bob" in the lobby before the real Bob arrives.
  mallory.Send("<presence to='lobby-meldora501@conference.localhost/Bob'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  ASSERT_FALSE(mallory.WaitForStanza({"status code=\"110\""}).empty());
  bob.Enter(server, "Bob");
  // Ann still sees Bob arrive under his account name.
  const Event entered = ann.WaitFor(gs::kUserEntered, "Bob");
  EXPECT_EQ(entered.sender, "Bob");
  bob.api().GS_PublicMessage("here I am");
  // Bob's message reaches Ann and comes back to Bob under his account name, whatever nick the room
  // gave him.
  ann.WaitFor(gs::kPublicChat, "Bob here I am");
  bob.WaitFor(gs::kPublicChat, "Bob here I am");
  bob.api().GS_GetUserList(kLobby);
  bob.WaitFor(gs::kUserListStart, kLobby);
  std::vector<std::string> names;
  // The items are read by sender, the account name, so the token the room nick carries does not
  // show in the check.
  for (int i = 0; i < 2; ++i) names.push_back(bob.WaitFor(gs::kUserListItem).sender);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
}

TEST(GameServerRoomTest, RefusalsWithoutDetailsLeaveTheConnectionWorking) {
  PrivateGameServer server;
  RawClient rex(server, "rex", "pw");  // a room for its members only
  // The owner makes a room and sets its members-only flag, so non-members are refused when they
  // try to join.
  rex.Send("<presence to='closed@conference.localhost/rex'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  ASSERT_FALSE(rex.WaitForStanza({"status code=\"110\""}).empty());
  rex.Send(
      "<iq type='set' id='c1' to='closed@conference.localhost'><query xmlns='http://jabber.org/protocol/muc#owner'>"
      "<x xmlns='jabber:x:data' type='submit'>"
      "<field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
      "<field var='muc#roomconfig_membersonly'><value>1</value></field></x></query></iq>");
  ASSERT_FALSE(rex.WaitForStanza({"id=\"c1\"", "type=\"result\""}).empty());

  RecordingClient ann;
  ann.Enter(server, "Ann");
  ann.api().GS_JoinRoom("Closed");  // refused by a bare error presence
  ann.WaitFor(gs::kCannotJoin, "Closed");
  ann.api().GS_GetUserList("Nowhere");  // answered by an error without a list
  // Even an error answer gives the list-start event, so a caller waiting for it is not left
  // waiting.
  ann.WaitFor(gs::kUserListStart, "Nowhere");
  ann.api().GS_PublicMessage("still here");
  // After both refusals the connection still carries Ann's public message.
  ann.WaitFor(gs::kPublicChat, "Ann still here");
}

// ---- Private game commands ----

TEST(GameServerPrivateCommandTest, EveryByteFromOneTo255ArrivesAsItWasSent) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  const std::string bytes = AllBytesFromOne();
  // All 255 byte values, control bytes included, travel in a single command, followed by a second
  // command.
  ann.api().GS_PrivateGameCommand("Bob", bytes);
  ann.api().GS_PrivateGameCommand("Bob", "DRAWNEW\xFE\xFF");
  // Both arrive in the order sent, each as the sender's name, a blank, then the bytes unchanged.
  bob.WaitFor(gs::kPrivateCommand, "Ann " + bytes);
  bob.WaitFor(gs::kPrivateCommand, "Ann DRAWNEW\xFE\xFF");
}

TEST(GameServerPrivateCommandTest, OnTheWireACommandIsAChatMessageThatNoServerStores) {
  PrivateGameServer server;
  RecordingClient ann;
  ann.Enter(server, "Ann");
  RawClient rex(server, "rex", "pw");
  ann.api().GS_PrivateGameCommand("Rex", "MELD\xFE" "34\xFF");
  // Each byte travels as the UTF-8 form of the character with that value, so 0xFE becomes C3 BE
  // and 0xFF becomes C3 BF. The stanza has the chat type, carries the Meldora501 resource in its
  // from address and holds the no-store hint.
  const std::string stanza =
      rex.WaitForStanza({"type=\"chat\"", "@localhost/Meldora501\"", "<body>MELD\xC3\xBE" "34\xC3\xBF</body>",
                         "<no-store xmlns=\"urn:xmpp:hints\"/>"});
  EXPECT_FALSE(stanza.empty());

  // And what an independent client sends arrives byte for byte.
  rex.Send("<message type='chat' to='ann@localhost'><body>DISCARD\xC3\xBE" "53\xC3\xBF</body></message>");
  // The other way round, a raw client's UTF-8 C3 BE and C3 BF arrive as the single bytes 0xFE and
  // 0xFF.
  ann.WaitFor(gs::kPrivateCommand, "rex DISCARD\xFE" "53\xFF");
}

TEST(GameServerPrivateCommandTest, ACommandForSomeoneGoneBouncesAs2400) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  bob.api().GS_Disconnect();
  bob.WaitFor(gs::kDisconnected);
  ann.WaitFor(gs::kUserLeft, "Bob");
  // A bounce for a player who has left and one for an account that never existed both end in
  // user-gone, with the name that was addressed.
  ann.api().GS_PrivateGameCommand("Bob", "INVITE_REQUEST#NICK=Ann##");
  ann.WaitFor(gs::kUserGone, "Bob");
  ann.api().GS_PrivateGameCommand("Nobody", "INVITE_REQUEST#NICK=Ann##");
  ann.WaitFor(gs::kUserGone, "Nobody");
}

TEST(GameServerPrivateCommandTest, MessagesFromOtherDomainsAreDropped) {
  PrivateGameServer server;
  RecordingClient ann;
  ann.Enter(server, "Ann");
  RawClient rex(server, "rex", "pw");
  rex.Send("<presence to='lobby-meldora501@conference.localhost/rex'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  ann.WaitFor(gs::kUserEntered, "rex");
  // A private message through the room comes from the room's domain, and no account vouches for it.
  rex.Send("<message type='chat' to='lobby-meldora501@conference.localhost/Ann'><body>INVITE_ACCEPT#NICK=Bob##</body></message>");
  // The marker is sent after the message through the room, so once it has arrived that earlier
  // message would have been recorded too.
  rex.Send("<message type='chat' to='ann@localhost'><body>marker</body></message>");
  ann.WaitFor(gs::kPrivateCommand, "rex marker");
  for (const Event& event : ann.events()) EXPECT_EQ(event.text.find("INVITE_ACCEPT"), std::string::npos) << event.text;
}

TEST(GameServerPrivateCommandTest, TheSenderIsNamedAsItSpellsItsNameNotAsTheServerFoldsIt) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  // The command is addressed in lower case and still arrives, and the receiver sees the sender as
  // Ann spelled her own name.
  ann.api().GS_PrivateGameCommand("bob", "one");
  bob.WaitFor(gs::kPrivateCommand, "Ann one");

  // A spelling that is another account's name is not believed.
  RawClient rex(server, "rex", "pw");
  // Rex adds a nick element that claims Ann's name; the event names rex, the account the server
  // stamped.
  rex.Send("<message type='chat' to='bob@localhost'><body>two</body><nick xmlns='http://jabber.org/protocol/nick'>Ann</nick></message>");
  bob.WaitFor(gs::kPrivateCommand, "rex two");
}

// The server names the sender; a name that no player can have is nobody,
// whatever it sends: "bob\20" is "bob ", which would read as "bob".
TEST(GameServerPrivateCommandTest, AnAccountNoPlayerCanHaveIsNotHeard) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  // The doubled backslash puts a literal backslash before "20" in the account name.
  RawClient lookalike(server, "bob\\20", "pw");
  // Four tries: a chat with game bytes, a chat whose nick element claims "bob", a lone envelope,
  // and a lobby join as "bob " followed by a room message.
  lookalike.Send("<message type='chat' to='ann@localhost'><body>DRAWNEW\xC3\xBE\xC3\xBF</body></message>");
  lookalike.Send("<message type='chat' to='ann@localhost'><body>x</body>"
                 "<nick xmlns='http://jabber.org/protocol/nick'>bob</nick></message>");
  lookalike.Send("<message type='chat' to='ann@localhost'>"
                 "<envelope xmlns='urn:meldora:envelope:0' stream='f00' ack='99' of='a11ce'/></message>");
  lookalike.Send("<presence to='lobby-meldora501@conference.localhost/bob '><x xmlns='http://jabber.org/protocol/muc'/></presence>");
  ASSERT_FALSE(lookalike.WaitForStanza({"status code=\"110\""}).empty());
  lookalike.Send("<message type='groupchat' to='lobby-meldora501@conference.localhost'><body>I am bob</body></message>");
  // Bob's private command and public message are markers sent after every try, so their arrival
  // makes the absence checks below meaningful.
  bob.api().GS_PrivateGameCommand("Ann", "marker");
  bob.api().GS_PublicMessage("marker too");
  ann.WaitFor(gs::kPrivateCommand, "Bob marker");
  ann.WaitFor(gs::kPublicChat, "Bob marker too");
  ann.api().GS_GetUserList(kLobby);
  ann.WaitFor(gs::kUserListStart, kLobby);
  ann.WaitFor(gs::kUserListItem, "Ann");
  ann.WaitFor(gs::kUserListItem, "Bob");  // the list comes whole
  for (const Event& event : ann.events()) {
    for (const char* trace : {"bob ", "I am bob", "DRAWNEW"})
      EXPECT_EQ(event.text.find(trace), std::string::npos) << Describe(ann.events());
    EXPECT_NE(event.text, "x\r");
    // None of the tries may show up, not even the bodiless envelope, which would otherwise come as
    // its own event.
    EXPECT_NE(event.code, gs::kCommandEnvelope) << event.text;
  }
}

// Anyone can send an error stanza: only the bounce of a command sent to an
// account says that the player behind it is gone.
TEST(GameServerPrivateCommandTest, AnErrorThatIsNoBounceOfOurOwnCommandIsNoDeparture) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  RawClient rex(server, "rex", "pw");
  ann.api().GS_PrivateGameCommand("Bob", "one");  // some ids in use
  bob.WaitFor(gs::kPrivateCommand, "Ann one");
  // Twenty error messages with ids m1 through m20, sent to Ann's full address by an account that
  // Ann never sent anything to.
  for (int id = 1; id <= 20; ++id)
    rex.Send("<message type='error' id='m" + std::to_string(id) +
             "' to='ann@localhost/Meldora501'><error type='cancel'><service-unavailable "
             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>");
  // The marker comes after all twenty errors, so by the time it arrives every one of them has been
  // handled without a user-gone event.
  rex.Send("<message type='chat' to='ann@localhost'><body>marker</body></message>");
  ann.WaitFor(gs::kPrivateCommand, "rex marker");
  for (const Event& event : ann.events()) EXPECT_NE(event.code, gs::kUserGone) << event.text;
}

// ---- Our envelope beside a command ----

TEST(GameServerEnvelopeTest, AnEnvelopeArrivesJustBeforeItsTextOrAlone) {
  AnnAndBob players;
  auto& [server, ann, bob] = players;
  ann.api().GS_EnvelopedCommand("Bob", "DRAWNEW\xFE\xFF", {{"stream", "5eed"}, {"n", "1"}});
  // The text is empty here, so this envelope travels alone.
  ann.api().GS_EnvelopedCommand("Bob", "", {{"stream", "5eed"}, {"ack", "7"}, {"of", "b0b"}});
  ann.api().GS_PrivateGameCommand("Bob", "marker");
  bob.WaitFor(gs::kPrivateCommand, "Ann marker");
  std::vector<Event> received = bob.events();
  // Only the envelope and command events are kept, which drops the presence and other lobby
  // events.
  std::erase_if(received, [](const Event& e) { return e.code != gs::kCommandEnvelope && e.code != gs::kPrivateCommand; });
  // The fields come out sorted by name, whatever order they were given in: n=1 before stream=5eed,
  // and ack=7, of=b0b, stream=5eed. Each envelope event comes just before its own command, and the
  // lone one comes before the marker.
  ASSERT_EQ(received, (std::vector<Event>{{gs::kCommandEnvelope, "Ann n=1 stream=5eed\r"},
                                          {gs::kPrivateCommand, "Ann DRAWNEW\xFE\xFF\r"},
                                          {gs::kCommandEnvelope, "Ann ack=7 of=b0b stream=5eed\r"},
                                          {gs::kPrivateCommand, "Ann marker\r"}}))
      << Describe(bob.events());
  // The sender as the server stamped it, the fields apart, as for the command itself.
  for (const Event& event : received) EXPECT_EQ(event.sender, "Ann") << event.text;
  // The message part is the fields alone, without the sender's name in front.
  EXPECT_EQ(received[0].message, "n=1 stream=5eed");
  EXPECT_EQ(received[2].message, "ack=7 of=b0b stream=5eed");
}

// A client that knows no envelope (an older Meldora) reads the text as before
// and never sees an envelope that travels alone: it has no body.
TEST(GameServerEnvelopeTest, OnTheWireTheEnvelopeIsAnElementOfItsOwnBesideTheBody) {
  PrivateGameServer server;
  RecordingClient ann;
  ann.Enter(server, "Ann");
  RawClient rex(server, "rex", "pw");
  ann.api().GS_EnvelopedCommand("Rex", "MELD\xFE" "34\xFF", {{"stream", "5eed"}, {"n", "2"}});
  // Each field becomes an attribute of the envelope element in its own namespace, beside the body
  // holding the UTF-8 text.
  EXPECT_FALSE(rex.WaitForStanza({"<body>MELD\xC3\xBE" "34\xC3\xBF</body>",
                                  "<envelope ", "xmlns=\"urn:meldora:envelope:0\"", "n=\"2\"", "stream=\"5eed\""})
                   .empty());
  ann.api().GS_EnvelopedCommand("Rex", "", {{"stream", "5eed"}, {"ack", "3"}});
  // The lone envelope is found by its ack attribute, and its stanza has no body element.
  const std::string alone = rex.WaitForStanza({"ack=\"3\""});
  ASSERT_FALSE(alone.empty());
  EXPECT_EQ(alone.find("<body"), std::string::npos) << alone;
}

// Names are lower-case letters and values letters and digits: anything else
// is left out when sending, and makes a received envelope no envelope (its
// text still arrives).
TEST(GameServerEnvelopeTest, FieldsThatAreNeitherLettersNorDigitsNeverTravel) {
  PrivateGameServer server;
  RecordingClient ann;
  ann.Enter(server, "Ann");
  RawClient rex(server, "rex", "pw");
  // Of the four fields only n=1 is sent: "Bad" has an upper-case letter, the value of quote holds
  // an apostrophe and the value of stream a blank.
  ann.api().GS_EnvelopedCommand("Rex", "one", {{"n", "1"}, {"Bad", "1"}, {"quote", "a'b"}, {"stream", "x y"}});
  const std::string sent = rex.WaitForStanza({"<body>one</body>"});
  EXPECT_NE(sent.find("n=\"1\""), std::string::npos) << sent;
  // The names of the dropped fields appear nowhere in the stanza, and neither do their values.
  for (const char* left : {"Bad", "quote", "stream"}) EXPECT_EQ(sent.find(left), std::string::npos) << sent;

  // The value "a-b" holds a hyphen, so the whole envelope is dropped, n included, while the body
  // "two" still arrives as a command.
  rex.Send("<message type='chat' to='ann@localhost'><body>two</body>"
           "<envelope xmlns='urn:meldora:envelope:0' n='1' stream='a-b'/></message>");
  ann.WaitFor(gs::kPrivateCommand, "rex two");
  for (const Event& event : ann.events()) EXPECT_NE(event.code, gs::kCommandEnvelope) << event.text;
}

// ---- The opponent's program ----

GameServerOptions TimeOutAfter(int seconds) {
  // Default options with only the opponent time-out changed.
  GameServerOptions options;
  options.opponentTimeoutSeconds = seconds;
  return options;
}

TEST(GameServerPeerWatchTest, AProgramThatAnswersItsPingsIsNeverSilent) {
  PrivateGameServer server;
  RecordingClient ann(TimeOutAfter(2));
  RecordingClient bob;
  ann.Enter(server, "Ann");
  bob.Enter(server, "Bob");
  ann.api().GS_WatchPeer("Bob");
  // The loop turns for five seconds with a condition that never holds, which is more than two
  // time-out periods of two seconds.
  RunUntil([] { return false; }, std::chrono::seconds(5));
  EXPECT_FALSE(HasEvent(ann, gs::kPeerNotAnswering, "Bob")) << Describe(ann.events());
}

// A stopped program keeps its connection, so the server answers nothing for
// it: only its own silence tells, once the time-out has passed. Answers that a
// stranger sends in its place do not count.
TEST(GameServerPeerWatchTest, AProgramThatStoppedIsNamedOnceAfterTheTimeOut) {
  PrivateGameServer server;
  RecordingClient ann(TimeOutAfter(3));
  ann.Enter(server, "Ann");
  RawClient frozen(server, "rex", "pw", false, "Meldora501");  // never answers a ping
  RawClient eve(server, "eve", "pw");
  const auto start = std::chrono::steady_clock::now();
  ann.api().GS_WatchPeer("rex");
  // The first ping reaching the frozen client shows that the watch has started.
  ASSERT_FALSE(frozen.WaitForStanza({"<ping xmlns=\"urn:xmpp:ping\"/>"}).empty());
  // Eve sends results with ids m1 through m59 to Ann's full address; none of them may count as an
  // answer from rex.
  for (int id = 1; id < 60; ++id)
    eve.Send("<iq type='result' id='m" + std::to_string(id) + "' to='ann@localhost/Meldora501'/>");
  // WaitFor is given a ten-second limit here, well over the three-second time-out.
  ann.WaitFor(gs::kPeerNotAnswering, "rex", std::chrono::seconds(10));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The event may not come before the three-second time-out, apart from a tenth of a second of
  // timing slack, nor long after it.
  EXPECT_GE(waited, 2.9);
  EXPECT_LT(waited, 6.0);
  // Four more seconds show that the event is not repeated: rex is named once.
  RunUntil([] { return false; }, std::chrono::seconds(4));
  EXPECT_EQ(std::count(ann.events().begin(), ann.events().end(), Event{gs::kPeerNotAnswering, "rex\r"}), 1);
  for (const Event& event : ann.events()) {
    if (event.code == gs::kPeerNotAnswering) {
      EXPECT_EQ(event.sender, "rex");
    }
  }
}

// The answer to a ping counts only from the program pinged. A stranger who
// sends a stanza with the ping's id before that answer comes (an id seen, or
// guessed) takes nothing away from it: the opponent is not silenced.
TEST(GameServerPeerWatchTest, AStrangersStanzaWithThePingsIdTakesNoAnswerAway) {
  PrivateGameServer server;
  RecordingClient ann(TimeOutAfter(3));
  ann.Enter(server, "Ann");
  RawClient bob(server, "bob", "pw", false, "Meldora501");
  RawClient eve(server, "eve", "pw");
  ann.api().GS_WatchPeer("bob");
  // Captures the id attribute's value from a ping stanza.
  const std::regex idOf("id=\"([^\"]*)\"");
  const auto start = std::chrono::steady_clock::now();
  int answered = 0;
  // For eight seconds each ping is answered by bob only after 300 ms, and before that Eve sends
  // three stanzas with the same id: a result, an iq error and a message error.
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(8)) {
    const std::string ping = bob.TakeStanza({"<ping xmlns=\"urn:xmpp:ping\"/>"}, std::chrono::seconds(5));
    std::smatch id;
    ASSERT_TRUE(std::regex_search(ping, id, idOf)) << "a ping comes every second: " << ping;
    const std::string to = "' to='ann@localhost/Meldora501'";
    eve.Send("<iq type='result' id='" + id[1].str() + to + "/>");
    eve.Send("<iq type='error' id='" + id[1].str() + to + "><error type='cancel'><service-unavailable "
             "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>");
    eve.Send("<message type='error' id='" + id[1].str() + to + "/>");
    RunUntil([] { return false; }, std::chrono::milliseconds(300));
    bob.Send("<iq type='result' id='" + id[1].str() + to + "/>");
    ++answered;
  }
  // At least five answered pings show that several rounds ran, each one longer than it would take
  // a forged reply to count.
  EXPECT_GE(answered, 5);
  EXPECT_FALSE(HasEvent(ann, gs::kPeerNotAnswering, "bob")) << Describe(ann.events());
}

TEST(GameServerPeerWatchTest, AnEndedWatchNamesNobody) {
  PrivateGameServer server;
  RecordingClient ann(TimeOutAfter(1));
  ann.Enter(server, "Ann");
  RawClient frozen(server, "rex", "pw", false, "Meldora501");
  ann.api().GS_WatchPeer("rex");
  // An empty name ends the watch, so three seconds, three times the one-second time-out, pass
  // without a silence event.
  ann.api().GS_WatchPeer("");
  RunUntil([] { return false; }, std::chrono::seconds(3));
  EXPECT_FALSE(HasEvent(ann, gs::kPeerNotAnswering, "rex")) << Describe(ann.events());
}

// A server that dies while commands go out: the writes to its closed
// connection fail, and the program goes on (no SIGPIPE).
TEST(GameServerConnectionTest, AServerKilledWhileCommandsGoOutEndsTheConnectionNotTheProgram) {
  // Three rounds, since whether writes meet the closed connection depends on timing; 200 commands
  // make it likely that some are written after the server has gone.
  for (int attempt = 0; attempt < 3; ++attempt) {
    AnnAndBob players;
    auto& [server, ann, bob] = players;
    server.Kill();
    for (int i = 0; i < 200; ++i) ann.api().GS_PrivateGameCommand("Bob", "DRAWNEW\xFE\xFF");
    ann.WaitFor(gs::kDisconnected);
  }
}

// ---- Message of the day ----

TEST(GameServerMotdTest, TheMessageOfTheDayComesLineByLine) {
  PrivateGameServer::Options options;
  // The text has an empty middle line between two others.
  options.motd = "Tournament tonight at 8.\n\nBe kind.";
  PrivateGameServer server(options);
  RecordingClient ann;
  ASSERT_EQ(ann.api().GS_Connect(server.domain(), server.port()), 0);
  ann.api().GS_Login("Ann", "pw", "Meldora501");
  ann.WaitFor(gs::kUnknownUser);
  ann.api().GS_Register("Ann", "pw", "Meldora501");
  ann.WaitFor(gs::kLoginAccepted);
  ann.api().GS_GetMOTD();  // at once, as the lobby does: the lines may still be on their way
  ann.WaitFor(gs::kMotdStart);
  std::vector<Event> motd = ann.CollectUntil(gs::kMotdEnd);
  // Only the lines and the end marker are kept; each line is its own event, the empty one holding
  // just the carriage return.
  std::erase_if(motd, [](const Event& e) { return e.code != gs::kMotdLine && e.code != gs::kMotdEnd; });
  EXPECT_EQ(motd, (std::vector<Event>{{gs::kMotdLine, "Tournament tonight at 8.\r"},
                                {gs::kMotdLine, "\r"},
                                {gs::kMotdLine, "Be kind.\r"},
                                {gs::kMotdEnd, "\r"}}))
      << Describe(ann.events());
}

}  // namespace
}  // namespace meldora::testing_support
