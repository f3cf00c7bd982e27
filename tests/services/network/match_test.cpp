// The in-game protocol between two players on one server: the handshake,
// the deal, commands in bursts and held back, the end of a match, and whole
// games played by computer levels in both seats.
#include <algorithm>
#include <filesystem>
#include <regex>

#include "network_fixture.h"
#include "services/netplay/network_texts.h"

namespace meldora::testing {
namespace {

// Stock and discard keep pile order, where order matters. Hands and melds pass sorted=true, so
// only their contents are compared.
std::vector<int> Codes(const CardPile& pile, bool sorted) {
  std::vector<int> codes;
  for (const Card& c : pile) codes.push_back(c.code);
  if (sorted) std::sort(codes.begin(), codes.end());
  return codes;
}

// One table must be the other seen from the opposite seat. The shared piles are equal in order,
// each side's hand and melds equal the other's opponent ones as sorted sets, and totals are
// swapped. For example, if a.humanTotal is 120, then b.opponentTotal must be 120.
void ExpectMirrored(const GameState& a, const GameState& b) {
  EXPECT_EQ(Codes(a.stock, false), Codes(b.stock, false));
  EXPECT_EQ(Codes(a.discardPile, false), Codes(b.discardPile, false));
  EXPECT_EQ(Codes(a.humanHand, true), Codes(b.opponentHand, true));
  EXPECT_EQ(Codes(a.opponentHand, true), Codes(b.humanHand, true));
  EXPECT_EQ(Codes(a.humanMelds, true), Codes(b.opponentMelds, true));
  EXPECT_EQ(Codes(a.opponentMelds, true), Codes(b.humanMelds, true));
  EXPECT_EQ(a.humanTotal, b.opponentTotal);
  EXPECT_EQ(a.opponentTotal, b.humanTotal);
  EXPECT_NE(a.opponentsTurn, b.opponentsTurn) << "exactly one side is to move";
}

// The private messages one player sent, as token words.
std::vector<std::string> TokensSent(const FakeServer& server, const std::string& from) {
  // An entry counts only if it starts with the name followed by '>', so "an" never matches "ann>".
  std::vector<std::string> tokens;
  for (const std::string& m : server.transcript) {
    if (m.rfind(from + ">", 0) != 0) continue;
    // The text is what follows the first space, and invitation messages are skipped.
    const std::string text = m.substr(m.find(' ') + 1);
    if (text.rfind("INVITE_", 0) == 0) continue;
    // The token is the text before the first 0xFE byte, or the whole text if there is none. For
    // example, "DEAL\xFE…\xFF" yields "DEAL".
    tokens.push_back(text.substr(0, text.find('\xFE')));
  }
  return tokens;
}

// The constructor starts the match and discards the output so far, so each test sees only what it
// causes.
struct Match : TwoPlayers {
  explicit Match(const std::string& nameA = "ann", const std::string& nameB = "bob") : TwoPlayers(nameA, nameB) {
    StartMatch();
    a.TakeOutput();
    b.TakeOutput();
  }
  // The player to move, and the other one.
  Player& Mover() { return a.s().opponentsTurn ? b : a; }
  Player& Waiter() { return a.s().opponentsTurn ? a : b; }
};

TEST(Handshake, PlayerIdRulesAndTheDealInTheirOrder) {
  TwoPlayers p;
  p.StartMatch();
  // Only the inviting side sends DEAL. Each side sends PLAYERID and RULES first.
  EXPECT_EQ(TokensSent(p.world.server, "ann"), (std::vector<std::string>{"PLAYERID", "RULES", "DEAL"}));
  EXPECT_EQ(TokensSent(p.world.server, "bob"), (std::vector<std::string>{"PLAYERID", "RULES"}));
  // The inviting side speaks first.
  EXPECT_EQ(p.world.server.transcript.front().substr(0, 4), "ann>");
  for (Player* player : {&p.a, &p.b}) {
    const std::string out = player->TakeOutput();
    EXPECT_NE(out.find("connection Waiting for connection..."), std::string::npos);
    EXPECT_NE(out.find("connection Connection established with " + player->s().opponentName), std::string::npos);
    EXPECT_NE(out.find("chat Connection established with " + player->s().opponentName +
                       ". Resize window to see more text, right-click to change font."),
              std::string::npos);
    // Each side's level switches to kNetworkLevel for the match.
    EXPECT_EQ(player->s().options.level, kNetworkLevel);
    EXPECT_EQ(player->net().connectionStatus(), 2);
    EXPECT_TRUE(player->net().MatchHandOnTable());
  }
}

TEST(Handshake, TheInvitingSideDealsTheSameCardsToBoth) {
  Match m;
  ExpectMirrored(m.a.s(), m.b.s());
  // The total card count equals the deck size, so no card was lost or doubled by the deal.
  EXPECT_EQ(CardsOnTable(m.a.s()), kDeckSize);
}

TEST(Handshake, AnotherVersionEndsTheMatchAndLeavesTheRest) {
  Match m;
  const int stock = m.a.s().stock.count;
  // The rejected PLAYERID is followed by a draw, queued behind it in the same loop.
  m.a.UserEvent(2121, "bob", "PLAYERID\xFE" "bob\xFE" "500\xFF");
  m.a.UserEvent(2121, "bob", "DRAWNEW\xFE\xFF");
  m.world.loop.RunUntilIdle();
  EXPECT_TRUE(m.a.Printed("message information You have version 50001 and your opponent has another version. "
                          "Please use the same version."));
  EXPECT_EQ(m.a.s().networkRole, NetworkRole::None);
  EXPECT_FALSE(m.a.s().networkGameActive);
  EXPECT_EQ(m.a.lobby().state, kOffline);
  EXPECT_EQ(m.a.s().stock.count, stock) << "nothing after the failed handshake is applied";
}

TEST(Commands, TwoInOneBurstAreBothAppliedInOrderByOneMessage) {
  Match m;
  Player& w = m.Waiter();
  const std::string peer = w.s().opponentName;
  // The draw will take the stock's top card, so the discard names that code.
  const int next = w.s().stock.Top().code;
  const int discards = w.s().discardPile.count;
  w.UserEvent(2121, peer, "DRAWNEW\xFE\xFF");
  w.UserEvent(2121, peer, "DISCARD\xFE" + std::to_string(next) + "\xFF");
  ASSERT_TRUE(m.world.loop.RunOne());  // the first message 2026
  // The expectation depends on the drawn code. For 28 or 41 the pile is expected to stay as it
  // was; otherwise it grows by one with that card on top.
  EXPECT_EQ(w.s().discardPile.count, discards + (next == 28 || next == 41 ? 0 : 1));
  // For 28 or 41 this compares the top with itself, so only the count is checked.
  EXPECT_EQ(w.s().discardPile.Top().code, next == 28 || next == 41 ? w.s().discardPile.Top().code : next);
  EXPECT_FALSE(w.s().opponentsTurn);
  // An empty incoming buffer shows that one message consumed both commands.
  EXPECT_EQ(w.net().incomingCommands().text(), "");
}

// A deal that cannot be used would leave the two tables apart: the player
// is told, and the match ends.
TEST(Commands, ARefusedDealTellsThePlayerAndEndsTheMatch) {
  Match m;
  const int stock = m.b.s().stock.count;
  // The deal field here is one the receiver refuses, and a draw is queued after it.
  m.b.UserEvent(2121, "ann", "DEAL\xFE" "1" + std::string(108, '!') + "\xFF");
  m.b.UserEvent(2121, "ann", "DRAWNEW\xFE\xFF");
  m.world.loop.RunUntilIdle();
  EXPECT_TRUE(m.b.Printed("message warning The cards dealt by ann cannot be used: the two tables would differ."
                          "\\rThe network game has ended."));
  EXPECT_FALSE(m.b.s().networkGameActive);
  EXPECT_EQ(m.b.s().stock.count, stock) << "nothing after the refused deal is applied";
}

// Commands are applied only when the sender is the opponent, matched without regard to case.
TEST(Commands, OnlyTheOpponentPlaysTheOpponentSeat) {
  Match m;
  Player& w = m.Waiter();
  const int stock = w.s().stock.count;
  // A sender outside the match is ignored.
  w.UserEvent(2121, "mallory", "DRAWNEW\xFE\xFF");
  m.world.loop.RunUntilIdle();
  EXPECT_EQ(w.s().stock.count, stock);
  w.UserEvent(2121, "BOB", "DRAWNEW\xFE\xFF");  // the server knows names without regard to case
  w.UserEvent(2121, "ANN", "DRAWNEW\xFE\xFF");
  m.world.loop.RunUntilIdle();
  // Exactly one of BOB and ANN is the waiter's opponent, so only one draw is applied: stock - 1.
  EXPECT_EQ(w.s().stock.count, stock - 1);
}

TEST(Commands, HeldBackWhileTheHandEndsOrTheLobbyIsOpen) {
  Match m;
  Player& w = m.Waiter();
  const std::string peer = w.s().opponentName;
  const int stock = w.s().stock.count;
  w.net().DeferCommands();
  w.UserEvent(2121, peer, "DRAWNEW\xFE\xFF");
  m.world.loop.RunUntilIdle();
  EXPECT_EQ(w.s().stock.count, stock) << "stored, not applied, during the end of a hand";
  w.net().PostProcessCommands();
  m.world.loop.RunUntilIdle();
  EXPECT_EQ(w.s().stock.count, stock - 1);

  // An open lobby holds commands back just as deferring does. Closing it releases them, so the
  // count goes stock - 1 and then stock - 2.
  w.net().OpenLobby({}, false);
  w.UserEvent(2121, peer, "DRAWNEW\xFE\xFF");
  m.world.loop.RunUntilIdle();
  EXPECT_EQ(w.s().stock.count, stock - 1);
  w.net().LobbyClosed(false);
  m.world.loop.RunUntilIdle();
  EXPECT_EQ(w.s().stock.count, stock - 2);
}

TEST(Commands, MovesAndChatReachThePeer) {
  Match m;
  Player& mover = m.Mover();
  Player& waiter = m.Waiter();
  mover.Run("draw");
  // Taken after the draw and used before the discard runs, so the card is still in the hand.
  const Card& card = mover.s().humanHand.cards[0];
  mover.Run("discard " + CardText(card));
  // The chat text carries the escape for 0xFE, the byte TokensSent treats as a field separator.
  // Both sides are expected to print it as '_'.
  mover.Run("chat well\\xFEplayed");
  m.world.loop.RunUntilIdle();
  ExpectMirrored(mover.s(), waiter.s());
  const std::string line = "chat " + mover.lobby().nickname + ": well_played";
  EXPECT_TRUE(waiter.Printed(line));
  // The mover's own chat line is echoed locally as well.
  EXPECT_TRUE(mover.Printed(line));
}

TEST(Commands, ALoadedGameReachesThePeer) {
  Match m;
  Player& mover = m.Mover();
  const std::string file = (m.world.folders.root() / "mid.mel").string();
  // The save is taken mid-turn, after the draw.
  mover.Run("draw\nsave " + file);
  m.world.loop.RunUntilIdle();
  // The game goes on, then the saved one comes back on both tables.
  mover.Run("discard " + CardText(mover.s().humanHand.cards[0]));
  m.world.loop.RunUntilIdle();
  // The discard moved the game on, so loading turns both tables back to the saved state.
  mover.Run("load " + file);
  m.world.loop.RunUntilIdle();
  EXPECT_EQ(Codes(m.a.s().stock, false), Codes(m.b.s().stock, false));
  EXPECT_EQ(Codes(m.a.s().humanHand, true), Codes(m.b.s().opponentHand, true));
  EXPECT_EQ(Codes(m.a.s().opponentHand, true), Codes(m.b.s().humanHand, true));
  EXPECT_FALSE(mover.s().opponentsTurn) << "the loaded game is at the mover's meld";
}

TEST(Rules, DifferencesShownAndTheOpponentsAdoptedUntilTheMatchEnds) {
  TwoPlayers p;
  // Only bob's rules differ before the match, so each side prints its own value first.
  p.b.Run("rules cardsPerDraw=2");
  p.StartMatch();
  EXPECT_TRUE(p.a.Printed("rule-difference Number of Cards drawn each turn: One / Two"));
  EXPECT_TRUE(p.b.Printed("rule-difference Number of Cards drawn each turn: Two / One"));
  // Ann takes bob's rules during the match, and her stored rules are kept for later.
  p.a.net().AdoptOpponentRules();
  p.world.loop.RunUntilIdle();
  EXPECT_EQ(p.a.s().rules.cardsPerDraw, 2);
  EXPECT_FALSE(p.b.Printed("rule-difference")) << "the peer compares again and finds none";
  p.a.Run("disconnect");
  EXPECT_EQ(p.a.s().rules.cardsPerDraw, 1) << "the stored rules come back";
}

TEST(Disconnect, DuringThePeersTurnTheComputerTakesItAtTheLevelOfBefore) {
  TwoPlayers p;
  p.a.Run("opponent expert");
  p.StartMatch();
  Player& a = p.a;
  // If ann is to move she plays first, so the disconnect falls during bob's turn.
  if (!a.s().opponentsTurn) {
    a.Run("draw\ndiscard " + CardText(a.s().humanHand.cards[0]));
    p.world.loop.RunUntilIdle();
  }
  ASSERT_TRUE(a.s().opponentsTurn);
  const int stock = a.s().stock.count;
  // "answer yes" is queued before the disconnect so the confirmation finds its answer.
  a.Run("answer yes\ndisconnect");
  EXPECT_TRUE(a.Printed("message confirmation Are you sure you want to disconnect? -> yes"));
  EXPECT_EQ(a.s().options.level, kExpert);
  EXPECT_FALSE(a.s().networkGameActive);
  EXPECT_EQ(a.s().networkRole, NetworkRole::None);
  EXPECT_EQ(a.net().connectionStatus(), 0);
  // The computer takes the opponent seat at ann's earlier level and plays its turn at once.
  EXPECT_LT(a.s().stock.count, stock) << "the computer drew for the opponent's seat";
  EXPECT_FALSE(a.s().opponentsTurn);
  EXPECT_EQ(CardsOnTable(a.s()), kDeckSize);
  // The library answers the disconnect with its event: that is no second loss.
  EXPECT_LT(p.world.loop.RunUntilIdle(), 100);
  // The library's answering event does not cause a second GS_Disconnect.
  EXPECT_EQ(std::count(a.client().calls.begin(), a.client().calls.end(), "GS_Disconnect"), 1);
}

TEST(Disconnect, AnsweredNoTheMatchGoesOn) {
  Match m;
  // Declining the confirmation leaves the match running.
  m.a.Run("answer no\ndisconnect");
  EXPECT_TRUE(m.a.s().networkGameActive);
}

TEST(ConnectionLoss, TheGameIsSavedUnderBothNicknames) {
  // Nicknames with ?, *, < and > test the save name. The file drops those characters ("a?n*n"
  // becomes "ann"), while the message keeps "b<o>b".
  Match m("a?n*n", "b<o>b");
  m.b.client().GS_Disconnect();  // bob's program is gone: ann sees him leave the match room
  m.world.loop.RunUntilIdle();
  const std::filesystem::path file = m.world.folders.data() / "ann_bob.mel";
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(m.a.Printed("message information Connection with b<o>b has been terminated.\\rThe game has been "
                          "saved as\\r" + file.string()));
  EXPECT_FALSE(m.a.s().networkGameActive);
  EXPECT_EQ(m.a.lobby().state, kOffline);
  // The saved file loads back as a full deck.
  m.a.Run("load " + file.string());
  EXPECT_EQ(CardsOnTable(m.a.s()), kDeckSize);
}

TEST(ConnectionLoss, TheMovesReceivedBeforeTheLossAreApplied) {
  Match m;
  Player& w = m.Waiter();
  const std::string peer = w.s().opponentName;
  const int stock = w.s().stock.count;
  // Both events reach the loop before the message that applies the command.
  w.UserEvent(2121, peer, "DRAWNEW\xFE\xFF");
  // The loss event follows right after the command, yet the draw is applied first: stock - 1, and
  // then the game ends.
  w.Event(1991, "");
  EXPECT_EQ(w.s().stock.count, stock - 1);
  EXPECT_FALSE(w.s().networkGameActive);
}

TEST(ConnectionLoss, AStrangerLeavingEndsNothing) {
  Match m;
  // A leave event naming someone outside the match changes nothing.
  m.a.UserEvent(2072, "carl");
  m.world.loop.RunUntilIdle();
  EXPECT_TRUE(m.a.s().networkGameActive);
}

// The opponent goes to the match room while this side is still in the lobby
// room: that is no loss. A command that bounces because the opponent is
// gone is one.
TEST(ConnectionLoss, TheOpponentLeavingTheLobbyRoomIsNoLoss) {
  Match m;
  // This side is still in the lobby room when bob leaves it.
  m.a.Event(2070, "LOBBY-Meldora501");
  m.a.UserEvent(2072, "bob");
  m.world.loop.RunUntilIdle();
  EXPECT_TRUE(m.a.s().networkGameActive);
  // The bounced command ends the match at once, with no loop run needed.
  m.a.UserEvent(2400, "bob");
  EXPECT_FALSE(m.a.s().networkGameActive);
}

// The opponent may still be making the match room when this side tries to
// enter it; its next command brings another try.
TEST(ConnectionLoss, TheMatchRoomIsEnteredOnceItIsThere) {
  Match m;
  const std::string room = m.b.lobby().matchRoom;
  // Cleared so that only the calls caused below are searched.
  m.b.client().calls.clear();
  m.b.Event(4072, room);
  // The opponent's next command brings another try at the room given by the event before it.
  m.b.UserEvent(2121, "ann", "CHAT\xFE" "hi\xFF");
  m.world.loop.RunUntilIdle();
  EXPECT_NE(std::find(m.b.client().calls.begin(), m.b.client().calls.end(), "GS_JoinMatchRoom " + room + " ann"),
            m.b.client().calls.end());
  EXPECT_TRUE(m.b.s().networkGameActive);
}

TEST(ConnectionLoss, OwnConnectionLost) {
  Match m;
  // Losing its own connection saves the game under the same two-name file.
  m.a.Event(1991, "");
  EXPECT_FALSE(m.a.s().networkGameActive);
  EXPECT_TRUE(std::filesystem::exists(m.world.folders.data() / "ann_bob.mel"));
}

// ---- A frozen opponent, commands confirmed, a lost match resumed ----

TEST(FrozenOpponent, ItsSilenceIsTheConnectionLossWithItsSave) {
  Match m;
  // The opponent is the only program watched while the match runs.
  EXPECT_EQ(m.a.client().watched, "bob") << "the opponent's program is pinged during the match";
  m.a.UserEvent(2401, "carl");  // nobody this match waits for
  m.world.loop.RunUntilIdle();
  EXPECT_TRUE(m.a.s().networkGameActive);
  m.a.UserEvent(2401, "bob");
  m.world.loop.RunUntilIdle();
  const std::filesystem::path file = m.world.folders.data() / "ann_bob.mel";
  EXPECT_TRUE(m.a.Printed("message information Connection with bob has been terminated.\\rThe game has been "
                          "saved as\\r" + file.string()));
  EXPECT_FALSE(m.a.s().networkGameActive);
  // A ledger file is written next to the save.
  EXPECT_TRUE(std::filesystem::exists(file.string() + ".ledger"));
}

TEST(Ledger, EachSideConfirmsWhatItHasApplied) {
  Match m;
  Player& mover = m.Mover();
  Player& waiter = m.Waiter();
  mover.Run("draw\nchat hello\ndiscard " + CardText(mover.s().humanHand.cards[0]));
  m.world.loop.RunUntilIdle();
  for (Player* p : {&m.a, &m.b}) {
    Player& other = p == &m.a ? m.b : m.a;
    // After a quiet loop every command has been confirmed, none is left open, and the peer
    // received exactly as many as were sent.
    EXPECT_EQ(p->net().ledger().confirmed, p->net().ledger().sent) << p->s().ownName;
    EXPECT_TRUE(p->net().ledger().unconfirmed.empty()) << p->s().ownName;
    EXPECT_EQ(other.net().ledger().received, p->net().ledger().sent) << p->s().ownName;
  }
  // Held back while the hand ends: confirmed once applied.
  mover.net().DeferCommands();
  const std::uint32_t confirmed = waiter.net().ledger().confirmed;
  waiter.Run("draw");
  m.world.loop.RunUntilIdle();
  EXPECT_GT(waiter.net().ledger().sent, confirmed);
  // Received counts only applied commands, so both it and confirmed are one behind sent.
  EXPECT_EQ(mover.net().ledger().received + 1, waiter.net().ledger().sent);
  EXPECT_EQ(waiter.net().ledger().confirmed + 1, waiter.net().ledger().sent);
  mover.net().PostProcessCommands();
  m.world.loop.RunUntilIdle();
  // Applying the held command confirms it, and the counts meet again.
  EXPECT_EQ(waiter.net().ledger().confirmed, waiter.net().ledger().sent);
}

// A whole table as nested vectors, so two tables compare with one == and totals come last.
std::vector<std::vector<int>> Table(const GameState& s) {
  return {Codes(s.stock, false), Codes(s.discardPile, false), Codes(s.humanHand, true), Codes(s.opponentHand, true),
          Codes(s.humanMelds, true), Codes(s.opponentMelds, true), {s.humanTotal, s.opponentTotal}};
}

// Both seats played by the Expert, one slice each, until done holds.
bool PlayBoth(World& world, Player& a, Player& b, const std::function<bool()>& done) {
  // Each round gives each side a short play-until slice and then pumps the loop. It stops early on
  // Stopped and checks done once more after 20000 rounds.
  for (int round = 0; round < 20000; ++round) {
    if (done()) return true;
    if (a.Try("play-until game-over 0.005").status == LineStatus::Stopped ||
        b.Try("play-until game-over 0.005").status == LineStatus::Stopped)
      return false;
    world.loop.RunUntilIdle();
  }
  return done();
}

// The server dies while one side's turn is on its way: that side's save is
// ahead of the other's. Both log in again, start a match, and one of them
// loads its save of the lost match: either way both tables become the one
// that is ahead, and the game goes on to its end on both sides alike.
TEST(ResumedMatch, BothTablesBecomeTheNewerOneWhicheverSaveIsLoaded) {
  struct Case {
    int commandsBefore;   // played before the server dies
    bool aheadLoads;      // the side whose last turn was lost loads its save
  };
  // Small and large command counts, each paired with either side loading.
  for (const Case c : {Case{6, true}, Case{6, false}, Case{40, false}, Case{90, true}, Case{150, false}}) {
    SCOPED_TRACE("after " + std::to_string(c.commandsBefore) + " commands, " +
                 (c.aheadLoads ? "the side ahead" : "the side behind") + " loads");
    World world;
    Player a(world, "ann", 5);
    Player b(world, "bob", 55);
    a.Run("lobby login\nautoplay expert");
    b.Run("lobby login\nautoplay expert");
    a.Run("lobby invite bob");
    // Waits until both sides together have sent at least commandsBefore commands and both hold a
    // hand of the match.
    ASSERT_TRUE(PlayBoth(world, a, b, [&] {
      return a.net().ledger().sent + b.net().ledger().sent >= static_cast<std::uint32_t>(c.commandsBefore) &&
             a.net().MatchHandOnTable() && b.net().MatchHandOnTable();
    }));
    // The side to move plays its turn, and none of it arrives.
    Player& ahead = a.s().opponentsTurn ? b : a;
    Player& behind = &ahead == &a ? b : a;
    // The server drops every message whose sender is the side ahead.
    world.server.losing = [&ahead](const std::string& sender, const std::string&) {
      return sender == ahead.s().ownName;
    };
    const std::uint32_t sentBefore = ahead.net().ledger().sent;
    // The turn is complete once ahead has sent more and its table shows the opponent to move.
    ASSERT_TRUE(PlayBoth(world, a, b, [&] { return ahead.net().ledger().sent > sentBefore && ahead.s().opponentsTurn; }));
    a.Run("autoplay off");
    b.Run("autoplay off");
    const auto aheadTable = Table(ahead.s());
    ASSERT_NE(aheadTable, Table(behind.s())) << "the lost turn made the tables differ";
    // Both sides lose their connection and save their own diverging tables.
    a.Event(1991, "");
    b.Event(1991, "");
    world.loop.RunUntilIdle();
    ASSERT_FALSE(a.s().networkGameActive);
    ASSERT_FALSE(b.s().networkGameActive);
    // The server stops dropping messages, so the new match runs normally.
    world.server.losing = nullptr;

    a.Run("lobby login");
    b.Run("lobby login");
    a.Run("lobby invite bob");
    world.loop.RunUntilIdle();
    ASSERT_TRUE(a.net().MatchHandOnTable() && b.net().MatchHandOnTable());
    Player& loader = c.aheadLoads ? ahead : behind;
    // Each side saved under its own name followed by its opponent's.
    loader.Run("load " + (world.folders.data() / (loader.s().ownName + "_" + loader.s().opponentName + ".mel")).string());
    world.loop.RunUntilIdle();
    ExpectMirrored(a.s(), b.s());
    EXPECT_EQ(Table(ahead.s()), aheadTable) << "the newer table holds";
    // The side ahead is told of its lost moves only when the side behind was the one that loaded.
    EXPECT_EQ(ahead.Printed("chat [The game your opponent loaded lacked your last moves"), !c.aheadLoads);

    a.Run("autoplay expert");
    b.Run("autoplay expert");
    std::string outA, outB;
    const auto gameOver = [](const std::string& out) { return out.find("game-over ") != std::string::npos; };
    ASSERT_TRUE(PlayBoth(world, a, b, [&] {
      outA += a.TakeOutput();
      outB += b.TakeOutput();
      return gameOver(outA) && gameOver(outB);
    }));
    // Captures the player's total and the opponent's score from the game-over line. The two sides
    // must report them swapped.
    const std::regex totals("game-over [^\\n]*\\| player (-?\\d+), \\w+'s score: (-?\\d+)");
    std::smatch ma, mb;
    ASSERT_TRUE(std::regex_search(outA, ma, totals));
    ASSERT_TRUE(std::regex_search(outB, mb, totals));
    EXPECT_EQ(ma[1], mb[2]);
    EXPECT_EQ(ma[2], mb[1]);
  }
}

// The deal of the next hand is lost: the side that did not deal waits at the
// end of the hand, and loads its game from there. The inviting side gets that
// table, and deals the next hand again rather than wait for the other's move.
TEST(ResumedMatch, ATableLoadedAtTheEndOfAHandGetsItsNextDeal) {
  World world;
  Player a(world, "ann", 5);
  Player b(world, "bob", 55);
  a.Run("lobby login\nautoplay expert");
  b.Run("lobby login\nautoplay expert");
  a.Run("lobby invite bob");
  ASSERT_TRUE(PlayBoth(world, a, b, [&] { return a.net().MatchHandOnTable() && b.net().MatchHandOnTable(); }));
  // Only ann's DEAL messages are dropped, so the hand ends but no next hand arrives for bob.
  world.server.losing = [](const std::string& sender, const std::string& text) {
    return sender == "ann" && text.rfind("DEAL\xFE", 0) == 0;
  };
  ASSERT_TRUE(PlayBoth(world, a, b, [&] { return b.s().turnPhase == kPhaseHandOver; }));
  world.loop.RunUntilIdle();
  world.server.losing = nullptr;
  a.Run("autoplay off");
  b.Run("autoplay off");
  ASSERT_EQ(b.s().turnPhase, kPhaseHandOver) << "bob waits for the deal that was lost";
  const std::string file = (world.folders.root() / "hand-over.mel").string();
  // Saving and loading at the end of the hand sends bob's table to ann, who deals again.
  b.Run("save " + file + "\nload " + file);
  world.loop.RunUntilIdle();
  EXPECT_NE(b.s().turnPhase, kPhaseHandOver) << "a new hand was dealt";
  ExpectMirrored(a.s(), b.s());
  EXPECT_EQ(CardsOnTable(a.s()), kDeckSize);
}

// Both seats played by the Expert over the fake server, whole games.
TEST(WholeGames, BothSidesAgreeOnEveryHandAndTheTotals) {
  for (std::uint64_t seed : {1, 2, 3}) {
    World world;
    Player a(world, "ann", seed);
    Player b(world, "bob", seed + 50);
    a.Run("lobby login\nautoplay expert");
    b.Run("lobby login\nautoplay expert");
    a.Run("lobby invite bob");
    std::string outA, outB;
    const auto gameOver = [](const std::string& out) { return out.find("game-over ") != std::string::npos; };
    // Runs until both outputs show game-over or the round cap is reached. Any Stopped status fails
    // at once.
    for (int round = 0; round < 20000 && !(gameOver(outA) && gameOver(outB)); ++round) {
      ASSERT_NE(a.Try("play-until game-over 0.005").status, LineStatus::Stopped);
      ASSERT_NE(b.Try("play-until game-over 0.005").status, LineStatus::Stopped);
      world.loop.RunUntilIdle();
      outA += a.TakeOutput();
      outB += b.TakeOutput();
    }
    ASSERT_TRUE(gameOver(outA) && gameOver(outB)) << "seed " << seed;
    const std::regex totals("game-over [^\\n]*\\| player (-?\\d+), \\w+'s score: (-?\\d+)");
    std::smatch ma, mb;
    ASSERT_TRUE(std::regex_search(outA, ma, totals));
    ASSERT_TRUE(std::regex_search(outB, mb, totals));
    EXPECT_EQ(ma[1], mb[2]) << "seed " << seed;
    EXPECT_EQ(ma[2], mb[1]) << "seed " << seed;
    const auto hands = [](const std::string& out) {
      const std::string head = out.substr(0, out.find("game-over "));
      size_t n = 0;
      // Counts the scoring lines before the first game-over. Moving at past each match keeps one
      // line from being counted twice.
      for (size_t at = 0; (at = head.find("\nscoring ", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    EXPECT_EQ(hands(outA), hands(outB)) << "seed " << seed;
    EXPECT_GT(hands(outA), 0u);
  }
}

}  // namespace
}  // namespace meldora::testing
