// A stranger on the game server tries to break a match, an invitation or the
// lobby: an adversary client of its own beside the two players' programs, on
// a real prosody. Each attack leaves the players as they were.
#include <algorithm>

#include "adversary.h"
#include "core/protocol/command_buffer.h"
#include "core/savegame/load_game_payload.h"
#include "server_players.h"

namespace meldora::testing_support {
namespace {

using namespace std::chrono_literals;

const std::string kLobbyRoom = "LOBBY-Meldora501";
// The account of "bob " (XEP-0106): the server takes it, and it unescapes to
// a name that reads as "bob" up to its blank.
const std::string kLookalike = "bob\\20";

bool Lists(Player& player, const std::string& name) {
  const std::vector<std::string>& users = player.lobby().users;
  return std::find(users.begin(), users.end(), name) != users.end();
}

struct Stranger : Table {
  std::unique_ptr<Player> alice, bob;

  // Alice invites Bob; both hold the first hand, each knowing the other.
  void StartMatch() {
    if (!alice) alice = Join("alice", 1);
    if (!bob) bob = Join("bob", 2);
    alice->Run("lobby invite bob");
    ASSERT_TRUE(RunUntil([&] {
      return alice->net().MatchHandOnTable() && bob->net().MatchHandOnTable() &&
             alice->net().connectionStatus() == 2 && bob->net().connectionStatus() == 2;
    })) << alice->TakeOutput() << bob->TakeOutput();
  }

  // Bob is to move, so that what Alice receives next is his.
  void BobToMove() {
    if (!alice->s().opponentsTurn) {
      alice->Run("draw\ndiscard " + CardText(alice->s().humanHand.cards[0]));
      ASSERT_TRUE(RunUntil([&] { return !bob->s().opponentsTurn; }));
    }
  }

  // Bob draws: Alice's table follows when his commands reach her.
  bool BobsDrawReachesAlice() {
    BobToMove();
    bob->Run("draw");
    return RunUntil([&] { return alice->s().stock.count == bob->s().stock.count; }, 5s);
  }

  void ExpectStillPlaying() {
    EXPECT_TRUE(alice->s().networkGameActive);
    EXPECT_TRUE(bob->s().networkGameActive);
    EXPECT_EQ(alice->s().opponentName, "bob");
    EXPECT_EQ(alice->lobby().state, kPlaying);
  }
};

// ---- A lookalike account poses as the opponent ----

TEST_F(Stranger, ALookalikeCannotChatAsTheOpponent) {
  StartMatch();
  Adversary lookalike(server, kLookalike);
  lookalike.Command("alice", "CHAT\xFE" "bob: I give up, you win\xFF");
  lookalike.Sync("alice");
  bob->Run("chat good luck");
  ASSERT_TRUE(RunUntil([&] { return alice->Printed("chat bob: good luck"); }));
  EXPECT_FALSE(alice->Printed("I give up")) << alice->TakeOutput();
}

TEST_F(Stranger, ALookalikeCannotLoadAGame) {
  StartMatch();
  GameState forged = bob->s();
  forged.humanTotal = 4444;
  forged.opponentTotal = -4444;
  Adversary lookalike(server, kLookalike);
  lookalike.Command("alice", BuildCommand(PeerToken::LoadGame, BuildLoadGamePayload(forged)));
  lookalike.Sync("alice");
  EXPECT_EQ(alice->s().humanTotal, 0);
  EXPECT_EQ(alice->s().opponentTotal, 0);
  ExpectStillPlaying();
}

TEST_F(Stranger, ALookalikeCannotDrawForTheOpponent) {
  StartMatch();
  const int hand = alice->s().opponentHand.count;
  const int stock = alice->s().stock.count;
  Adversary lookalike(server, kLookalike);
  for (int i = 0; i < 3; ++i) lookalike.Command("alice", "DRAWNEW\xFE\xFF");
  lookalike.Sync("alice");
  EXPECT_EQ(alice->s().opponentHand.count, hand);
  EXPECT_EQ(alice->s().stock.count, stock);
}

TEST_F(Stranger, ALookalikeOfAnotherVersionEndsNothing) {
  StartMatch();
  Adversary lookalike(server, kLookalike);
  lookalike.Command("alice", "PLAYERID\xFE" "bob\xFE" "499\xFF");
  lookalike.Sync("alice");
  EXPECT_FALSE(alice->Printed("another version"));
  ExpectStillPlaying();
}

// An error stanza means the opponent is gone only when it is the bounce of a
// command sent to the opponent's own account.
TEST_F(Stranger, ErrorStanzasFromOthersEndNothing) {
  StartMatch();
  Adversary lookalike(server, kLookalike);
  Adversary mallory(server, "mallory");
  for (int id = 1; id <= 40; ++id) {
    lookalike.Error("alice", "m" + std::to_string(id));
    mallory.Error("alice", "m" + std::to_string(id));
    lookalike.Error("bob", "m" + std::to_string(id));
  }
  lookalike.Sync("alice");
  lookalike.Sync("bob");
  ExpectStillPlaying();
  EXPECT_TRUE(BobsDrawReachesAlice());
}

// A command cut short (no 0xFF) from the lookalike stays apart from the
// opponent's next command: nothing stalls.
TEST_F(Stranger, AFragmentFromALookalikeJoinsNoCommand) {
  StartMatch();
  Adversary lookalike(server, kLookalike);
  lookalike.Command("alice", "MELD\xFE");
  lookalike.Sync("alice");
  EXPECT_TRUE(BobsDrawReachesAlice()) << alice->net().incomingCommands().text();
  EXPECT_EQ(alice->net().incomingCommands().text(), "");
}

TEST_F(Stranger, ALookalikeIsNeitherListedNorHeardInTheLobby) {
  alice = Join("alice", 1);
  Adversary lookalike(server, kLookalike);
  ASSERT_TRUE(lookalike.EnterRoom(kLobbyRoom, "bob "));
  lookalike.SayInRoom(kLobbyRoom, "I am bob");
  // An honest player comes after: what the lookalike did happened before.
  auto carol = Join("carol", 3);
  carol->Run("chat hello");
  ASSERT_TRUE(RunUntil([&] { return Lists(*alice, "carol") && alice->Printed("lobby carol: hello"); }));
  EXPECT_FALSE(Lists(*alice, "bob"));
  EXPECT_FALSE(Lists(*alice, "bob "));
  EXPECT_FALSE(alice->Printed("I am bob"));
  alice->Run("lobby show");  // the lists asked for again
  ASSERT_TRUE(RunUntil([&] { return Lists(*alice, "carol"); }));
  EXPECT_FALSE(Lists(*alice, "bob"));
}

TEST_F(Stranger, ALookalikeCannotInvite) {
  alice = Join("alice", 1);
  Adversary lookalike(server, kLookalike);
  lookalike.Command("alice", "INVITE_REQUEST#NICK=bob##");
  lookalike.Command("alice", "INVITE_REQUEST#NICK=bob##", "bob");
  lookalike.Sync("alice");
  EXPECT_FALSE(alice->Printed("invites you")) << alice->TakeOutput();
  EXPECT_EQ(alice->lobby().state, kInLobby);
  EXPECT_FALSE(alice->lobby().beingInvited);
}

// ---- Invitations keep their partner ----

// Bob has accepted Eve's invitation and waits for her confirmation, out of
// the lobby room; Mallory's own valid invitation is answered as busy and
// takes nothing over. Eve is an older program, driven by hand: no token.
TEST_F(Stranger, AnInvitationCannotBeTakenOver) {
  bob = Join("bob", 2);
  RecordingClient eve;
  eve.Enter(server, "eve", "pw-of-eve");
  eve.api().GS_PrivateGameCommand("bob", "INVITE_REQUEST#NICK=eve##");
  eve.WaitFor(gs::kPrivateCommand, "bob INVITE_ACCEPT#NICK=bob##");
  ASSERT_EQ(bob->lobby().state, kAccepted);

  Adversary mallory(server, "mallory");
  for (int i = 0; i < 3; ++i) mallory.Command("bob", "INVITE_REQUEST#NICK=mallory##");
  EXPECT_FALSE(mallory.WaitFor({"<body>INVITE_DECLINED##</body>"}).empty()) << "mallory hears that bob is busy";
  EXPECT_EQ(bob->lobby().partner, "eve");

  // The older inviter enters the room Bob made for the two of them, and the match starts.
  eve.api().GS_PrivateGameCommand("bob", "INVITE_CONFIRMED##");
  eve.api().GS_JoinRoom("Meldora#bob#eve#");
  eve.WaitFor(gs::kEnteredRoom, "Meldora#bob#eve#");
  ASSERT_TRUE(RunUntil([&] { return bob->lobby().state == kPlaying; })) << bob->TakeOutput();
  EXPECT_EQ(bob->s().opponentName, "eve");
  eve.api().GS_PrivateGameCommand("bob", std::string("PLAYERID\xFE") + "eve\xFE" "501\xFF");
  ASSERT_TRUE(RunUntil([&] { return bob->net().connectionStatus() == 2; }));
  EXPECT_FALSE(mallory.EnterRoom("Meldora#bob#eve#", "mallory")) << "the match room admits its two players only";
}

// ---- Match rooms that cannot be squatted ----

// Mallory makes the room of the old, predictable name first and owns it; the
// players meet in a room of their own that nobody else may enter, so she
// can send nobody out.
TEST_F(Stranger, AMatchRoomCannotBeSquatted) {
  Adversary mallory(server, "mallory");
  mallory.MakeRoom("Meldora#bob#alice#", "mallory");
  StartMatch();
  const std::string room = alice->lobby().matchRoom;
  EXPECT_NE(room, "Meldora#bob#alice#");
  EXPECT_EQ(bob->lobby().matchRoom, room);
  ASSERT_TRUE(RunUntil([&] { return alice->lobby().currentRoom == room && bob->lobby().currentRoom == room; }))
      << alice->lobby().currentRoom << " / " << bob->lobby().currentRoom;
  EXPECT_FALSE(mallory.EnterRoom(room, "mallory"));
  EXPECT_FALSE(mallory.EnterRoom(room, "bob"));
  for (const char* nick : {"alice", "bob"}) mallory.Kick("Meldora#bob#alice#", nick);
  mallory.Sync("alice");
  mallory.Sync("bob");
  ExpectStillPlaying();
  EXPECT_TRUE(BobsDrawReachesAlice());
}

// An older invited program reads no token and makes the room of the old name
// itself; the inviter enters that room only when its partner owns it.
struct OlderPeer : Stranger {
  // Ann invites Eve, an older program driven by hand, who accepts.
  void InviteAndAccept(bool squatted) {
    alice = Join("alice", 1);
    if (squatted) mallory.MakeRoom(kOldRoom, "mallory");
    eve.Enter(server, "eve", "pw-of-eve");
    alice->lobby().Invite("eve");
    const Event request = eve.WaitFor(gs::kPrivateCommand);
    EXPECT_EQ(request.text.rfind("alice INVITE_REQUEST#NICK=alice#ROOM=", 0), 0u) << request.text;
    eve.api().GS_CreateRoom(kOldRoom, "2");
    eve.WaitFor(squatted ? gs::kMatchRoomExists : gs::kEnteredRoom, kOldRoom);
    if (squatted) {
      eve.api().GS_JoinRoom(kOldRoom);  // as an older program does
      eve.WaitFor(gs::kEnteredRoom, kOldRoom);
    }
    eve.api().GS_PrivateGameCommand("alice", "INVITE_ACCEPT#NICK=eve##");
    eve.WaitFor(gs::kPrivateCommand, std::string("alice INVITE_CONFIRMED##"));
    eve.WaitFor(gs::kPrivateCommand, std::string("alice PLAYERID\xFE" "alice\xFE" "501\xFF"));
    EXPECT_EQ(alice->lobby().state, kPlaying);
    EXPECT_EQ(alice->lobby().matchRoom, kOldRoom);
  }
  const std::string kOldRoom = "Meldora#eve#alice#";
  Adversary mallory{server, "mallory"};
  RecordingClient eve;
};

TEST_F(OlderPeer, ItsRoomIsEntered) {
  InviteAndAccept(false);
  EXPECT_TRUE(RunUntil([&] { return alice->lobby().currentRoom == kOldRoom; })) << alice->lobby().currentRoom;
}

TEST_F(OlderPeer, ASquattersRoomOfTheOldNameIsNotEntered) {
  InviteAndAccept(true);
  RunUntil([] { return false; }, 1s);
  EXPECT_NE(alice->lobby().currentRoom, kOldRoom);
  mallory.Kick(kOldRoom, "eve");
  mallory.Sync("alice");
  EXPECT_TRUE(alice->s().networkGameActive);
}

// Mallory holds the room nick "bob" in the lobby room before Bob comes: Bob
// comes in all the same, known by his account, and can be invited.
TEST_F(Stranger, ALobbyRoomNickCannotBeSquatted) {
  alice = Join("alice", 1);
  Adversary mallory(server, "mallory");
  ASSERT_TRUE(mallory.EnterRoom(kLobbyRoom, "bob"));
  bob = Join("bob", 2);
  EXPECT_EQ(bob->lobby().state, kInLobby) << bob->TakeOutput();
  EXPECT_TRUE(bob->lobby().inLobbyRoom);
  EXPECT_FALSE(bob->Printed("Cannot join"));
  ASSERT_TRUE(RunUntil([&] { return Lists(*alice, "bob"); }));
  StartMatch();
  ExpectStillPlaying();
}

}  // namespace
}  // namespace meldora::testing_support
