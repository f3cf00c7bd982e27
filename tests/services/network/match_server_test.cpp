// The lobby and the match through the real game-server client and a real
// prosody, with the players' drivers in this process.
#include "server_players.h"

namespace meldora::testing_support {
namespace {

using Lobby = Table;
using Match = Table;

// Registration is refused by nickname alone. The second Join under "ann" stays offline and sees
// the refusal, while the first registration keeps its lobby state.
TEST_F(Lobby, ANewNicknameRegistersAndTheSameNicknameElsewhereIsRefused) {
  auto ann = Join("ann", 1);
  EXPECT_EQ(ann->lobby().state, kInLobby);
  EXPECT_TRUE(ann->Printed("net 4150 ann"));
  EXPECT_TRUE(ann->Printed("lobby Connected with the Meldora game lobby."));
  auto other = Join("ann", 2, 1);  // another install: another password
  EXPECT_EQ(other->lobby().state, kOffline);
  EXPECT_TRUE(other->Printed("lobby Cannot register: this username is already in use."));
  EXPECT_EQ(ann->lobby().state, kInLobby);
}

TEST_F(Match, InvitedAndAcceptedBothPlayAndTheTablesAgree) {
  auto ann = Join("ann", 1);
  auto bob = Join("bob", 2);
  ann->Run("lobby invite bob");
  // Waits for both ends of the match. Bob has a hand of the match on his table, and ann's
  // connection status is 2, the value the Handshake test in match_test.cpp expects once the two
  // are connected.
  ASSERT_TRUE(RunUntil([&] { return bob->net().MatchHandOnTable() && ann->net().connectionStatus() == 2; }));
  EXPECT_EQ(ann->lobby().state, kPlaying);
  EXPECT_EQ(bob->lobby().state, kPlaying);
  EXPECT_EQ(ann->s().networkRole, NetworkRole::Inviter);
  EXPECT_EQ(bob->s().networkRole, NetworkRole::Invited);
  EXPECT_TRUE(ann->Printed("match started role=1 opponent=bob"));
  EXPECT_TRUE(bob->Printed("match started role=0 opponent=ann"));
  // Equal stock counts are a quick check that both tables come from the same deal.
  EXPECT_EQ(ann->s().stock.count, bob->s().stock.count);
  // Both are in the room the inviter made for the two of them.
  EXPECT_TRUE(RunUntil([&] {
    // Room membership settles after the match starts, so it is polled. On failure the streamed
    // text shows the three room names and bob's output.
    return ann->lobby().currentRoom == ann->lobby().matchRoom && bob->lobby().currentRoom == ann->lobby().matchRoom;
  })) << ann->lobby().currentRoom << " / " << bob->lobby().currentRoom << " / " << ann->lobby().matchRoom << "\n"
       << bob->TakeOutput();

  // A turn's commands come in a burst; the other side replays them all.
  Player& mover = ann->s().opponentsTurn ? *bob : *ann;
  // Ann's flag alone picks both roles, so mover and waiter are always different players.
  Player& waiter = ann->s().opponentsTurn ? *ann : *bob;
  // Both lines go in one Run, so the turn's commands leave as one burst. The discard's card text
  // is built before Run executes, so it names the first card held before the draw.
  mover.Run("draw\ndiscard " + CardText(mover.s().humanHand.cards[0]));
  // The waiter only gets the turn after replaying the whole burst, discard included.
  ASSERT_TRUE(RunUntil([&] { return !waiter.s().opponentsTurn; }));
  EXPECT_EQ(waiter.s().discardPile.Top().code, mover.s().discardPile.Top().code);
  EXPECT_EQ(waiter.s().opponentHand.count, mover.s().humanHand.count);
}

// A command that arrives while the receiver defers commands is stored, and it is applied only once
// PostProcessCommands is called.
TEST_F(Match, CommandsWaitWhileTheHandEnds) {
  auto ann = Join("ann", 1);
  auto bob = Join("bob", 2);
  ann->Run("lobby invite bob");
  ASSERT_TRUE(RunUntil([&] { return bob->net().MatchHandOnTable() && ann->net().MatchHandOnTable(); }));
  Player& mover = ann->s().opponentsTurn ? *bob : *ann;
  Player& waiter = ann->s().opponentsTurn ? *ann : *bob;
  const int stock = waiter.s().stock.count;
  waiter.net().DeferCommands();  // as while its end-of-hand windows are open
  mover.Run("draw");
  // A condition that never holds makes RunUntil pump the loop for the full 500 ms, giving the draw
  // time to arrive. The false result is ignored.
  RunUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(waiter.s().stock.count, stock);
  waiter.net().PostProcessCommands();
  // The stored draw is applied after PostProcessCommands, so the stock finally shrinks.
  ASSERT_TRUE(RunUntil([&] { return waiter.s().stock.count < stock; }));
}

// Each invites before seeing the other's invitation. Each side declines the invitation it
// receives, and both end in the lobby.
TEST_F(Lobby, BothInvitingAtOnceDecline) {
  auto ann = Join("ann", 1);
  auto bob = Join("bob", 2);
  ann->lobby().Invite("bob");
  bob->lobby().Invite("ann");
  ASSERT_TRUE(RunUntil([&] { return ann->lobby().state == kInLobby && bob->lobby().state == kInLobby; }));
  EXPECT_TRUE(ann->Printed("lobby [Declined bob because you were being invited.]"));
  EXPECT_TRUE(bob->Printed("lobby [Declined ann because you were being invited.]"));
  // Ann also receives the decline of her own invitation. Only her side of that notice is checked.
  EXPECT_TRUE(ann->Printed("lobby [Sorry, your opponent has declined the invitation.]"));
}

TEST_F(Lobby, AcceptingAfterTheInviterCanceled) {
  auto ann = Join("ann", 1);
  auto bob = Join("bob", 2);
  ann->lobby().Invite("bob");
  // The cancel is sent only once bob holds the pending invitation, so it meets a real invite.
  ASSERT_TRUE(RunUntil([&] { return bob->lobby().beingInvited; }));
  ann->lobby().CancelInvite();
  ASSERT_TRUE(RunUntil([&] { return bob->Printed("lobby [Sorry, your opponent has canceled the invitation.]"); }));
  EXPECT_EQ(bob->lobby().state, kInLobby);
  EXPECT_EQ(ann->lobby().state, kInLobby);
  // The canceled invitation leaves no network game running on the inviter's side.
  EXPECT_FALSE(ann->s().networkGameActive);
}

TEST_F(Lobby, AHiddenLobbyStaysAvailable) {
  auto ann = Join("ann", 1);
  auto bob = Join("bob", 2);
  bob->Run("lobby hide");
  auto carl = Join("carl", 3);
  carl->Run("lobby logout");
  // Pumps the loop long enough for carl's logout to reach bob.
  RunUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(bob->lobby().state, kInLobby) << "a stranger leaving the lobby room ends nothing";
  ann->Run("lobby invite bob");
  // A hidden player can still be invited, and the match starts.
  ASSERT_TRUE(RunUntil([&] { return bob->net().MatchHandOnTable(); }));
  EXPECT_TRUE(bob->Printed("match started role=0 opponent=ann"));
}

TEST_F(Match, ALostConnectionIsSavedAndTheComputerTakesOver) {
  auto ann = Join("ann", 1);
  // Ann's local opponent level is set to expert before the match, so the level restored after the
  // loss can be checked.
  ann->Run("opponent expert\nlobby show");
  auto bob = Join("bob", 2);
  ann->Run("lobby invite bob");
  ASSERT_TRUE(RunUntil([&] { return ann->net().MatchHandOnTable() && bob->net().MatchHandOnTable(); }));
  // If ann is to move she plays her turn first, so that bob's disconnect falls during bob's own
  // turn.
  if (!ann->s().opponentsTurn) {
    ann->Run("draw\ndiscard " + CardText(ann->s().humanHand.cards[0]));
    ASSERT_TRUE(RunUntil([&] { return !bob->s().opponentsTurn; }));
  }
  bob->server().GS_Disconnect();  // bob's program goes
  ASSERT_TRUE(RunUntil([&] { return !ann->s().networkGameActive; })) << ann->TakeOutput();
  // The save is named after both nicknames and placed in the data folder.
  const fs::path saved = folders.data() / "ann_bob.mel";
  EXPECT_TRUE(fs::exists(saved));
  // The doubled backslash makes the expected text contain a literal backslash-r, as printed.
  EXPECT_TRUE(ann->Printed("message information Connection with bob has been terminated.\\rThe game has been saved as\\r" +
                           saved.string()));
  EXPECT_EQ(ann->s().options.level, kExpert);
  EXPECT_FALSE(ann->s().opponentsTurn) << "the computer played bob's turn";
}

// A peer of another version: a raw client plays the inviting side by hand.
TEST_F(Match, AnotherVersionEndsTheMatch) {
  auto bob = Join("bob", 2);
  RecordingClient eve;
  // Eve is a bare client, so every step of the invitation is sent by hand as a private game
  // command.
  eve.Enter(server, "eve", "pw-of-eve");
  eve.api().GS_PrivateGameCommand("bob", "INVITE_REQUEST#NICK=eve##");
  // Blocks until bob's acceptance is seen, before confirming.
  eve.WaitFor(gs::kPrivateCommand, "bob INVITE_ACCEPT#NICK=bob##");
  eve.api().GS_PrivateGameCommand("bob", "INVITE_CONFIRMED##");
  ASSERT_TRUE(RunUntil([&] { return bob->lobby().state == kPlaying; }));
  // The PLAYERID fields are separated by 0xFE and ended by 0xFF. Its last field is one bob reports
  // as another version.
  eve.api().GS_PrivateGameCommand("bob", std::string("PLAYERID\xFE") + "eve\xFE" "500\xFF");
  // A rejected handshake drops bob's network role back to None.
  ASSERT_TRUE(RunUntil([&] { return bob->s().networkRole == NetworkRole::None; }));
  EXPECT_TRUE(bob->Printed("message information You have version 50001 and your opponent has another version. "
                           "Please use the same version."));
  EXPECT_FALSE(bob->s().networkGameActive);
}

// The inviting side leaves before it dealt: the table holds no hand of the
// match, and the seat that autoplays must not pass on an empty table for ever.
TEST_F(Match, AMatchThatEndsBeforeItsFirstDealReturnsToTheLocalGame) {
  auto bob = Join("bob", 2);
  // Both seats of bob's table play at expert level, so after the fallback the local game runs
  // without input.
  bob->Run("opponent expert\nautoplay expert");
  RecordingClient eve;
  eve.Enter(server, "eve", "pw-of-eve");
  eve.api().GS_PrivateGameCommand("bob", "INVITE_REQUEST#NICK=eve##");
  eve.WaitFor(gs::kPrivateCommand, "bob INVITE_ACCEPT#NICK=bob##");
  eve.api().GS_PrivateGameCommand("bob", "INVITE_CONFIRMED##");
  ASSERT_TRUE(RunUntil([&] { return bob->lobby().state == kPlaying; }));
  // Eve enters the match room and then leaves without ever sending a deal.
  eve.api().GS_JoinRoom(bob->lobby().matchRoom);
  eve.WaitFor(gs::kEnteredRoom);
  eve.api().GS_Disconnect();
  ASSERT_TRUE(RunUntil([&] { return !bob->s().networkGameActive; })) << bob->TakeOutput();
  // Try returns a status instead of failing, so the output size can be checked first.
  const LineResult played = bob->Try("play-until hand-over 5");
  const std::string output = bob->TakeOutput();
  // The size bound catches a seat that keeps passing on an empty table. On failure only the last
  // 3000 bytes are shown, and the guard keeps the offset from going below zero for short output.
  EXPECT_LT(output.size(), 200'000u) << output.size() << " bytes: " << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
  EXPECT_EQ(played.status, LineStatus::Done) << played.message << "\n" << output.substr(0, 2000);
}

}  // namespace
}  // namespace meldora::testing_support
