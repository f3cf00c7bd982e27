// The lobby: login and registration, the events of the lobby room, and the
// invitation protocol between players on one server.
#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "network_fixture.h"
#include "services/netplay/network_texts.h"

namespace meldora::testing {
namespace {

bool Called(const FakeClient& client, const std::string& call) {
  return std::find(client.calls.begin(), client.calls.end(), call) != client.calls.end();
}

int Sent(const FakeClient& client) {
  return static_cast<int>(std::count_if(client.calls.begin(), client.calls.end(), [](const std::string& c) {
    return c.rfind("GS_PrivateGameCommand", 0) == 0;
  }));
}

TEST(Lobby, ANewNicknameIsRegisteredAndLogsIn) {
  World world;
  Player ann(world, "Ann", 1, 0, false);  // as on a first start: the web server names the game server
  world.web.answers.push_back("server=game.example\r\nport=4444\r\n");
  ann.Run("lobby login");
  world.loop.RunUntilIdle();
  EXPECT_EQ(ann.lobby().state, kInLobby);
  EXPECT_EQ(world.web.requests, std::vector<std::string>{"https://meldora.example.org/lobby/gameserver.txt"});
  EXPECT_TRUE(Called(ann.client(), "GS_Register Ann"));
  EXPECT_EQ(ann.savedNickname, "Ann");
  const std::string out = ann.TakeOutput();
  for (const char* line : {"lobby Connecting...", "lobby === Message of the Day ===",
                           "lobby Welcome to the Meldora test server.", "lobby Connected with the Meldora game lobby.",
                           "net 2150", "net 2070 LOBBY-Meldora501"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(ann.lobby().users, std::vector<std::string>{"Ann"});
}

TEST(Lobby, TheSameNicknameFromAnotherInstallIsRefused) {
  World world;
  Player first(world, "ann", 1, 1);
  first.Run("lobby login\nlobby logout");
  Player second(world, "ann", 2, 2);
  second.Run("lobby login");
  EXPECT_EQ(second.lobby().state, kOffline);
  EXPECT_TRUE(second.Printed("lobby Cannot register: this username is already in use."));
}

TEST(Lobby, AFailedConnectionAsksTheWebServerOnceMore) {
  World world;
  Player ann(world, "ann");
  ann.lobby().serverHost = "old.example";
  ann.lobby().serverPort = 4444;
  world.web.answers.push_back("server=game.example\nport=4444");
  // The driver names no server here: the lobby keeps what it had.
  ann.Run("lobby show");
  ann.lobby().Login({"ann", "", kJustForFun});
  world.loop.RunUntilIdle();
  EXPECT_EQ(ann.client().connectCalls, 2);
  EXPECT_EQ(world.web.requests.size(), 1u);
  EXPECT_EQ(ann.lobby().state, kInLobby);

  World down;
  down.server.reachable = false;
  Player bob(down, "bob");
  down.web.answers.push_back("server=game.example\nport=4444");
  bob.Run("lobby login");
  EXPECT_EQ(bob.client().connectCalls, 2);
  EXPECT_TRUE(bob.Printed("lobby Sorry, cannot login to the gameserver."));
  EXPECT_EQ(bob.lobby().state, kOffline);
}

TEST(Lobby, AServerListLogsInThroughTheFirstServerThatTakesTheConnection) {
  World world;
  Player ann(world, "ann");
  ann.lobby().serverHost = "down.example:4444, game.example";
  ann.lobby().serverPort = 4444;
  ann.Run("lobby show");
  ann.lobby().Login({"ann", "", kJustForFun});
  world.loop.RunUntilIdle();
  EXPECT_EQ(ann.lobby().state, kInLobby);
  EXPECT_TRUE(world.web.requests.empty());
  EXPECT_EQ(std::count_if(ann.client().calls.begin(), ann.client().calls.end(),
                          [](const std::string& c) { return c.rfind("GS_Connect", 0) == 0; }),
            2);
  EXPECT_TRUE(Called(ann.client(), "GS_Connect down.example:4444"));
  EXPECT_TRUE(Called(ann.client(), "GS_Connect game.example:4444"));

  // The web server's answer may list them too, the port line for those that name none.
  World web;
  Player bob(web, "bob", 1, 0, false);
  web.web.answers.push_back("server=down.example:5000,game.example\r\nport=4444\r\n");
  bob.Run("lobby login");
  EXPECT_EQ(bob.lobby().state, kInLobby);
  EXPECT_TRUE(Called(bob.client(), "GS_Connect down.example:5000"));
  EXPECT_TRUE(Called(bob.client(), "GS_Connect game.example:4444"));
}

TEST(Lobby, NoServerDataLeavesTheLobbyOffline) {
  World world;
  Player ann(world, "ann", 1, 0, false);
  ann.Run("lobby login");
  EXPECT_TRUE(ann.Printed("lobby Sorry, cannot find gameserver data."));
  EXPECT_EQ(ann.client().connectCalls, 0);
  EXPECT_EQ(ann.lobby().state, kOffline);
}

TEST(Lobby, APrivateRoomNeedsAName) {
  World world;
  Player ann(world, "ann");
  ann.Run("lobby show");
  ann.lobby().Login({"ann", "", kPrivateRoom});
  EXPECT_TRUE(ann.Printed("message information Please enter the name of the private lobby room"));
  EXPECT_EQ(ann.client().connectCalls, 0);
  ann.Run("lobby login private Club\\s7");
  EXPECT_EQ(ann.lobby().state, kInLobby);
  EXPECT_EQ(ann.lobby().lobbyRoom, "LobbyMeldoraClub 7");
  // The private room did not exist: the lobby made it.
  EXPECT_TRUE(Called(ann.client(), "GS_CreateRoom LobbyMeldoraClub 7 0"));
  EXPECT_EQ(ann.client().room(), "lobbymeldoraclub 7");
}

TEST(Lobby, TheNicknameRule) {
  EXPECT_EQ(ApplyNicknameRule("Anna Maria von Hohenstein"), "Anna_Maria_von_H");
  EXPECT_EQ(ApplyNicknameRule("J\xE9r\xF4me"), "J_r_me");
  EXPECT_EQ(ApplyNicknameRule("ann"), "ann");
}

TEST(Lobby, ControlsFollowTheState) {
  World world;
  Player ann(world, "ann");
  Lobby& lobby = ann.lobby();
  EXPECT_TRUE(lobby.Controls("an", "").login);
  EXPECT_FALSE(lobby.Controls("a", "").login);
  EXPECT_TRUE(lobby.Controls("an", "").nicknameField);
  ann.Run("lobby login");
  const LobbyControls in = lobby.Controls("ann", "bob");
  EXPECT_TRUE(in.logout && in.invite && in.close && in.closeHides && in.chatColored);
  EXPECT_FALSE(in.login || in.cancel || in.nicknameField);
  EXPECT_FALSE(lobby.Controls("ann", "ann").invite);
  lobby.state = kInviting;
  EXPECT_TRUE(lobby.Controls("ann", "bob").cancel);
  EXPECT_FALSE(lobby.Controls("ann", "bob").close);
}

// Every row of the event table, with the lobby window open in the lobby.
TEST(Lobby, EveryEventOfTheTable) {
  struct Row {
    int code;
    std::string text;
    std::string line;     // printed as "lobby LINE"; empty: nothing to check
    int state;            // the state afterwards
    std::string call;     // a library call it makes; empty: none to check
    std::string sender = {};  // for an event about a user: the user, and text is its message
  };
  const std::vector<Row> rows = {
      {1991, "", "", kOffline, ""},
      {1992, "socket closed", "Unknown error: socket closed", kOffline, "GS_Disconnect"},
      {2150, "", "", kInLobby, "GS_GetMOTD"},
      {4150, "ann", "", kInLobby, "GS_Register ann"},
      {4152, "", "Cannot log in: this user is already logged in. If you got disconnected, please wait a few "
                 "minutes before logging in again.", kOffline, "GS_Disconnect"},
      {4153, "", "Cannot log in: username has been banned.", kOffline, "GS_Disconnect"},
      {4060, "", "Cannot register: this username is already in use.", kOffline, "GS_Disconnect"},
      {4061, "", "Cannot register: this username is too long (max 16 characters).", kOffline, "GS_Disconnect"},
      {4064, "", "Cannot register: this username is already logged in.", kOffline, "GS_Disconnect"},
      {4210, "", "Please upgrade to the latest version of Meldora.", kInLobby, ""},
      {4220, "x y https://meldora.example.org/setup",
       "Please upgrade to the latest version of Meldora. You can download it from https://meldora.example.org/setup",
       kOffline, "GS_Disconnect"},
      {4230, "", "Error: unknown client version. Please contact support@meldora.example.org", kOffline,
       "GS_Disconnect"},
      {4040, "", "Unable to send chat message.", kOffline, "GS_Disconnect"},
      {2110, "", "=== Message of the Day ===", kInLobby, ""},
      {2111, "Tournament on Friday", "Tournament on Friday", kInLobby, ""},
      {2112, "", "=== End of Message of the Day ===", kInLobby, ""},
      {2070, "LOBBY-Meldora501", "", kInLobby, "GS_GetUserList LOBBY-Meldora501"},
      {2074, "LOBBY-Meldora501", "", kInLobby, "GS_GetAllRooms Meldora501"},
      {4072, "LOBBY-Meldora501", "", kInLobby, "GS_CreateRoom LOBBY-Meldora501 0"},
      {4072, "Meldora#x#y#", "Cannot join: room Meldora#x#y# does not exist", kOffline, "GS_Disconnect"},
      {4073, "", "Cannot close room: you are not the owner", kOffline, "GS_Disconnect"},
      // The lobby room, made by someone else meanwhile, is tried once more; a
      // match room that someone else made is never entered.
      {4075, "LOBBY-Meldora501", "", kInLobby, "GS_JoinRoom LOBBY-Meldora501"},
      {4075, "Meldora#x#y#", "Cannot join: room Meldora#x#y# does not let you in", kOffline, "GS_Disconnect"},
      {2071, "", "", kInLobby, "GS_GetAllRooms Meldora501", "carl"},
      {2072, "", "", kInLobby, "GS_GetAllRooms Meldora501", "carl"},
      {2400, "", "", kInLobby, "GS_GetAllRooms Meldora501", "nobody"},
      {2040, "hello there", "carl: hello there", kInLobby, "", "carl"},
  };
  for (const Row& row : rows) {
    World world;
    Player ann(world, "ann");
    ann.Run("lobby login");
    ann.lobby().matchRoom = "Meldora#ann#bob#";
    ann.client().calls.clear();
    ann.TakeOutput();
    if (row.sender.empty()) ann.Event(row.code, row.text);
    else ann.UserEvent(row.code, row.sender, row.text);
    const std::string out = ann.TakeOutput();
    if (!row.line.empty()) {
      EXPECT_NE(out.find("lobby " + row.line + "\n"), std::string::npos) << row.code << "\n" << out;
    }
    EXPECT_EQ(ann.lobby().state, row.state) << row.code;
    if (!row.call.empty()) {
      EXPECT_TRUE(Called(ann.client(), row.call)) << row.code << ": " << row.call;
    }
  }
}

TEST(Lobby, UserAndRoomLists) {
  World world;
  Player ann(world, "ann");
  ann.Run("lobby login");
  Lobby& lobby = ann.lobby();
  ann.Event(2100, "LOBBY-Meldora501");
  ann.UserEvent(2101, "ann");
  ann.UserEvent(2101, "bob");
  EXPECT_EQ(lobby.users, (std::vector<std::string>{"ann", "bob"}));
  ann.UserEvent(2071, "carl");
  ann.UserEvent(2071, "carl");
  EXPECT_EQ(lobby.users.size(), 3u);
  ann.UserEvent(2072, "bob");
  ann.UserEvent(2400, "carl");
  EXPECT_EQ(lobby.users, std::vector<std::string>{"ann"});
  ann.Event(2050, "");
  ann.Event(2051, "LOBBY-Meldora501");
  ann.Event(2051, "Meldora#dora#ed#");
  EXPECT_TRUE(lobby.currentMatches.empty()) << "shown when the list is complete";
  ann.Event(2052, "");
  EXPECT_EQ(lobby.currentMatches, std::vector<std::string>{"dora - ed"});
}

// Only names that a player can have are somebody: whatever the server
// reports about any other name is left out of the lists and the chat.
TEST(Lobby, NamesNoPlayerCanHaveAreNobody) {
  World world;
  Player ann(world, "ann");
  ann.Run("lobby login");
  ann.Event(2100, "LOBBY-Meldora501");
  for (const std::string name : {"bob ", "bo\x01" "b", "b", "J\xE9r\xF4me"}) {
    ann.UserEvent(2101, name);
    ann.UserEvent(2071, name);
    ann.UserEvent(2040, name, "I am bob");
  }
  EXPECT_TRUE(ann.lobby().users.empty());
  std::istringstream out(ann.TakeOutput());
  for (std::string line; std::getline(out, line);)
    EXPECT_FALSE(line.rfind("lobby ", 0) == 0 && line.find("I am bob") != std::string::npos) << line;
}

// A nickname that the rule cannot make valid (a control character) never
// reaches the server: no account is made for it.
TEST(Lobby, ANicknameThatIsNoValidNicknameIsRefusedBeforeConnecting) {
  World world;
  Player ann(world, "an\x01n");
  ann.Run("lobby login");
  EXPECT_TRUE(ann.Printed("lobby " + std::string(kInvalidNicknameText)));
  EXPECT_EQ(ann.lobby().state, kOffline);
  EXPECT_FALSE(Called(ann.client(), "GS_Login an\x01n"));
  EXPECT_FALSE(Called(ann.client(), "GS_Register an\x01n"));
}

// The lobby room refuses the player: the line says why.
TEST(Lobby, ALobbyRoomThatRefusesThePlayerIsReportedWithItsReason) {
  World world;
  Player ann(world, "ann");
  ann.Run("lobby login");
  GameServerEvent taken = PlainEvent(4072, "LOBBY-Meldora501");
  taken.condition = "conflict";  // someone else holds the room nick, even with a token behind it
  ann.client().Deliver(taken);
  EXPECT_TRUE(ann.Printed("lobby Cannot join: someone else uses the name ann in room LOBBY-Meldora501\n"));
  EXPECT_EQ(ann.lobby().state, kOffline);

  Player bob(world, "bob");
  bob.Run("lobby login");
  for (int i = 0; i < 2; ++i) {  // made by someone else meanwhile: once more, then it is closed
    bob.Event(4072, "LOBBY-Meldora501");
    bob.Event(4075, "LOBBY-Meldora501");
  }
  EXPECT_TRUE(bob.Printed("lobby Cannot join: room LOBBY-Meldora501 does not let you in\n"));
  EXPECT_EQ(bob.lobby().state, kOffline);
}

TEST(Lobby, ChatInTheLobbyReachesEveryoneInTheRoom) {
  TwoPlayers p;
  p.a.Run("chat good\\sluck all");
  p.world.loop.RunUntilIdle();
  EXPECT_TRUE(p.a.Printed("lobby ann: good luck all"));
  EXPECT_TRUE(p.b.Printed("lobby ann: good luck all"));
}

TEST(Invitation, AcceptedBothSidesReachTheMatch) {
  TwoPlayers p;
  p.b.Run("answer yes");
  p.StartMatch();
  EXPECT_EQ(p.a.lobby().state, kPlaying);
  EXPECT_EQ(p.b.lobby().state, kPlaying);
  EXPECT_EQ(p.a.s().networkRole, NetworkRole::Inviter);
  EXPECT_EQ(p.b.s().networkRole, NetworkRole::Invited);
  EXPECT_EQ(p.a.s().opponentName, "bob");
  EXPECT_EQ(p.b.s().opponentName, "ann");
  // The inviter made the room under a name with a token nobody could foresee,
  // for the two of them only, and the invited side found its partner owning it.
  const std::string room = p.a.lobby().matchRoom;
  EXPECT_TRUE(std::regex_match(room, std::regex("Meldora#bob#ann#[0-9a-f]{16}"))) << room;
  EXPECT_EQ(p.b.lobby().matchRoom, room);
  EXPECT_TRUE(Called(p.a.client(), "GS_CreateMatchRoom " + room + " bob"));
  EXPECT_TRUE(Called(p.b.client(), "GS_JoinMatchRoom " + room + " ann"));
  EXPECT_EQ(p.a.client().room(), Folded(room));
  EXPECT_EQ(p.b.client().room(), Folded(room));
  EXPECT_EQ(p.world.server.rooms[Folded(room)].members, std::set<std::string>{"bob"});
  const std::string a = p.a.TakeOutput();
  const std::string b = p.b.TakeOutput();
  EXPECT_NE(a.find("lobby [Inviting your opponent, please wait...]"), std::string::npos);
  EXPECT_NE(a.find("match started role=1 opponent=bob"), std::string::npos);
  EXPECT_NE(b.find("message confirmation ann invites you to play a game of Meldora. Do you accept? -> yes"),
            std::string::npos);
  EXPECT_NE(b.find("lobby [Your opponent accepted, starting match...]"), std::string::npos);
  EXPECT_NE(b.find("match started role=0 opponent=ann"), std::string::npos);
  EXPECT_FALSE(p.a.net().lobbyWindowOpen());
  EXPECT_FALSE(p.b.net().lobbyWindowOpen());
}

// An older inviter sends no token and enters, on the confirmation, the room
// of the old name that the invited side makes: the acceptance waits until that
// room is there, or cannot be had (a server may take a while; someone may
// have made a room of that predictable name first, and nobody enters that one).
TEST(Invitation, AnOlderInvitersRoomIsMadeBeforeTheAcceptance) {
  for (int roomEvent : {2070, 4072, 4075}) {
    World world;
    world.server.answersRoomCalls = false;
    Player bob(world, "bob");
    bob.Run("lobby login\nanswer yes");
    bob.UserEvent(2121, "ann", "INVITE_REQUEST#NICK=ann##");
    world.loop.RunUntilIdle();
    Lobby& lobby = bob.lobby();
    EXPECT_EQ(lobby.matchRoom, "Meldora#bob#ann#");
    EXPECT_TRUE(Called(bob.client(), "GS_CreateMatchRoom Meldora#bob#ann# ann"));
    EXPECT_EQ(lobby.state, kAccepted);
    EXPECT_FALSE(Called(bob.client(), "GS_PrivateGameCommand ann INVITE_ACCEPT#NICK=bob##"));
    bob.Event(roomEvent, "Meldora#bob#ann#");
    EXPECT_TRUE(Called(bob.client(), "GS_PrivateGameCommand ann INVITE_ACCEPT#NICK=bob##")) << roomEvent;
    EXPECT_EQ(lobby.state, kAccepted) << "a room that cannot be had drops nothing";
    EXPECT_FALSE(Called(bob.client(), "GS_JoinRoom Meldora#bob#ann#")) << roomEvent;
    // The confirmation starts the match; the older inviter comes into the room.
    bob.UserEvent(2121, "ann", "INVITE_CONFIRMED##");
    EXPECT_EQ(lobby.state, kPlaying);
    EXPECT_FALSE(Called(bob.client(), "GS_JoinMatchRoom Meldora#bob#ann# ann"));
  }
}

// The invited side enters the inviter's room on the confirmation: it is
// confirmed only once the room is ready (or cannot be had: the match needs
// no room), and a cancel meanwhile reaches the invited side.
TEST(Invitation, TheConfirmationWaitsForTheInvitersRoom) {
  for (const int roomEvent : {2070, 4072, 4075, 0}) {
    TwoPlayers p;
    p.world.server.answersRoomCalls = false;
    p.b.Run("answer yes");
    p.a.lobby().Invite("bob");
    p.world.loop.RunUntilIdle();
    const std::string room = p.a.lobby().matchRoom;
    EXPECT_EQ(p.b.lobby().state, kAccepted);
    EXPECT_EQ(p.a.lobby().state, kInviting) << "accepted, but the room is not ready";
    EXPECT_FALSE(Called(p.a.client(), "GS_PrivateGameCommand bob INVITE_CONFIRMED##"));
    if (roomEvent == 0) {
      p.a.lobby().CancelInvite();
      p.world.loop.RunUntilIdle();
      EXPECT_TRUE(p.b.Printed("lobby [Sorry, your opponent has canceled the invitation.]"));
      EXPECT_EQ(p.b.lobby().state, kInLobby);
      continue;
    }
    p.a.Event(roomEvent, room);
    p.world.loop.RunUntilIdle();
    EXPECT_EQ(p.a.lobby().state, kPlaying) << roomEvent;
    EXPECT_EQ(p.b.lobby().state, kPlaying) << roomEvent;
    EXPECT_TRUE(Called(p.b.client(), "GS_JoinMatchRoom " + room + " ann"));
    EXPECT_TRUE(p.a.s().networkGameActive);
    EXPECT_TRUE(p.a.Printed("match started role=1 opponent=bob"));
  }
}

// An older invited side reads the nickname of the request only, makes the
// room of the old name and accepts without a token: the inviter enters that
// room, provided the invited player owns it.
TEST(Invitation, AnOlderInvitedPlayersRoomIsEnteredWhenItOwnsIt) {
  World world;
  Player ann(world, "ann", 11);
  ann.Run("lobby login");
  std::unique_ptr<FakeClient> bob = world.server.NewClient();  // an older program
  bob->GS_Connect(world.server.host, world.server.port);
  bob->GS_Register("bob", "pw", "Meldora501");
  world.loop.RunUntilIdle();
  ann.lobby().Invite("bob");
  world.loop.RunUntilIdle();
  const std::string request = world.server.transcript.back();
  EXPECT_TRUE(std::regex_match(request, std::regex("ann>bob INVITE_REQUEST#NICK=ann#ROOM=[0-9a-f]{16}##"))) << request;
  bob->GS_CreateRoom("Meldora#bob#ann#", "2");
  bob->GS_PrivateGameCommand("ann", "INVITE_ACCEPT#NICK=bob##");
  world.loop.RunUntilIdle();
  EXPECT_EQ(ann.lobby().state, kPlaying);
  EXPECT_EQ(ann.lobby().matchRoom, "Meldora#bob#ann#");
  EXPECT_TRUE(Called(ann.client(), "GS_JoinMatchRoom Meldora#bob#ann# bob"));
  EXPECT_EQ(ann.client().room(), "meldora#bob#ann#");
  EXPECT_EQ(world.server.transcript.back(), "ann>bob PLAYERID\xFE" "ann\xFE" "501\xFF");
}

TEST(Invitation, Declined) {
  TwoPlayers p;
  p.b.Run("answer no");
  p.StartMatch();
  EXPECT_EQ(p.a.lobby().state, kInLobby);
  EXPECT_EQ(p.b.lobby().state, kInLobby);
  EXPECT_TRUE(p.a.Printed("lobby [Sorry, your opponent has declined the invitation.]"));
  EXPECT_EQ(p.b.client().room(), "lobby-meldora501") << "back from the match room";
}

TEST(Invitation, BothInvitingAtOnceDeclineEachOther) {
  TwoPlayers p;
  p.a.lobby().Invite("bob");
  p.b.lobby().Invite("ann");
  p.world.loop.RunUntilIdle();
  const std::string a = p.a.TakeOutput();
  const std::string b = p.b.TakeOutput();
  EXPECT_NE(a.find("lobby [Declined bob because you were being invited.]"), std::string::npos) << a;
  EXPECT_NE(b.find("lobby [Declined ann because you were being invited.]"), std::string::npos) << b;
  EXPECT_NE(a.find("lobby [Sorry, your opponent has declined the invitation.]"), std::string::npos);
  EXPECT_NE(b.find("lobby [Sorry, your opponent has declined the invitation.]"), std::string::npos);
  EXPECT_EQ(p.b.lobby().state, kInLobby) << b;
  EXPECT_EQ(p.b.lobby().state, kInLobby);
}

TEST(Invitation, AcceptingAfterTheInviterCanceled) {
  TwoPlayers p;
  p.a.lobby().Invite("bob");
  while (!p.b.lobby().beingInvited) ASSERT_TRUE(p.world.loop.RunOne());
  p.a.lobby().CancelInvite();
  p.world.loop.RunUntilIdle();
  EXPECT_TRUE(p.a.Printed("lobby [Invitation canceled.]"));
  EXPECT_TRUE(p.b.Printed("lobby [Sorry, your opponent has canceled the invitation.]"));
  EXPECT_EQ(p.a.lobby().state, kInLobby);
  EXPECT_EQ(p.b.lobby().state, kInLobby);
  EXPECT_EQ(p.b.client().room(), "lobby-meldora501");
  EXPECT_FALSE(p.a.s().networkGameActive);
}

// A message that names someone other than its sender is not believed:
// otherwise anyone could answer on another player's behalf.
TEST(Invitation, AMessageNamingAnotherPlayerIsIgnored) {
  TwoPlayers p;
  Player mallory(p.world, "mallory", 13);
  mallory.Run("lobby login");
  p.a.lobby().Invite("bob");
  p.world.loop.RunPending();
  const int sentBefore = Sent(p.a.client());
  mallory.client().GS_PrivateGameCommand("ann", "INVITE_ACCEPT#NICK=bob##");
  mallory.client().GS_PrivateGameCommand("ann", "INVITE_REQUEST#NICK=bob##");
  mallory.client().GS_PrivateGameCommand("ann", "INVITE_DECLINED##");
  p.world.loop.RunPending();
  EXPECT_EQ(p.a.lobby().state, kInviting);
  EXPECT_FALSE(p.a.lobby().beingInvited);
  EXPECT_EQ(Sent(p.a.client()), sentBefore) << "nothing is sent back";
}

// While an invitation is pending, whoever else invites hears that the player
// is busy, and the partner stays who it is.
TEST(Invitation, ARequestWhileAnInvitationIsPendingIsAnsweredBusy) {
  for (const LobbyState pending : {kInviting, kAccepted}) {
    TwoPlayers p;
    Player mallory(p.world, "mallory", 13);
    mallory.Run("lobby login");
    p.b.lobby().state = pending;
    p.b.lobby().partner = "ann";
    mallory.client().GS_PrivateGameCommand("bob", "INVITE_REQUEST#NICK=mallory##");
    p.world.loop.RunUntilIdle();
    EXPECT_EQ(p.b.lobby().partner, "ann") << pending;
    EXPECT_EQ(p.b.lobby().state, pending);
    EXPECT_FALSE(p.b.lobby().beingInvited);
    EXPECT_EQ(p.world.server.transcript.back(), "bob>mallory INVITE_DECLINED##");
    p.a.client().GS_PrivateGameCommand("bob", pending == kAccepted ? "INVITE_CONFIRMED##" : "INVITE_DECLINED##");
    p.world.loop.RunUntilIdle();
    EXPECT_EQ(p.b.lobby().state, pending == kAccepted ? kPlaying : kInLobby) << "the partner's answer still counts";
  }
}

TEST(Invitation, AConfirmationFromAStrangerStartsNoMatch) {
  TwoPlayers p;
  Player mallory(p.world, "mallory", 13);
  mallory.Run("lobby login");
  p.b.lobby().state = kAccepted;
  p.b.lobby().partner = "ann";
  mallory.client().GS_PrivateGameCommand("bob", "INVITE_CONFIRMED##");
  p.world.loop.RunUntilIdle();
  EXPECT_EQ(p.b.lobby().state, kAccepted);
  EXPECT_FALSE(p.b.s().networkGameActive);
}

// A player who hides the lobby stays available: invitations still reach
// them, and others coming and going leave the connection alone.
TEST(Invitation, AHiddenLobbyStillReceivesInvitations) {
  TwoPlayers p;
  p.b.Run("lobby hide");
  EXPECT_FALSE(p.b.net().lobbyWindowOpen());
  Player carl(p.world, "carl", 14);
  carl.Run("lobby login\nlobby logout");
  p.world.loop.RunUntilIdle();
  EXPECT_EQ(p.b.lobby().state, kInLobby) << "a stranger leaving the lobby room ends nothing";
  EXPECT_TRUE(p.b.client().connected());
  p.b.TakeOutput();
  p.StartMatch();
  EXPECT_EQ(p.b.lobby().state, kPlaying);
  EXPECT_TRUE(p.b.s().networkGameActive);
  EXPECT_TRUE(p.b.Printed("match started role=0 opponent=ann"));
  EXPECT_EQ(p.a.lobby().state, kPlaying);
}

}  // namespace
}  // namespace meldora::testing
