// The count of a match's commands on each side, the ledger a lost match's
// save keeps, and what a resumed match makes of two such ledgers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/protocol/command_ledger.h"
#include "services/netplay/match_resume.h"
#include "support/program_folders.h"

namespace meldora {
namespace {

// Commands end in 0xFF; a text without that byte is only the start of a command, which the next
// text completes.
const std::string kDraw = "DRAWNEW\xFE\xFF";
const std::string kDiscard = "DISCARD\xFE" "34\xFF";
const std::string kChat = "CHAT\xFE" "ann: hi\xFF";
const std::string kRules = "RULES\xFE" "F\xFE" "1\xFF";

// Two ledgers that talk to each other through their envelopes.
struct Pair {
  // Each side keeps its own ledger, and both are started before any test sends through them.
  CommandLedger ann, bob;
  Pair() {
    ann.Start();
    bob.Start();
  }
  // from sends text; to receives it and applies it.
  static void Deliver(CommandLedger& from, CommandLedger& to, PeerToken token, const std::string& text) {
    // The envelope goes first so that the text is counted under its number; Applied then makes a
    // confirmation of it due.
    to.EnvelopeArrived(from.Send(token, text));
    ASSERT_TRUE(to.TextArrived(text));
    to.Applied();
  }
  static void Confirm(CommandLedger& from, CommandLedger& to) {
    // A confirmation goes only when one is due: after something was applied and before it was
    // confirmed, or carried by a command.
    if (const std::optional<Envelope> confirmation = from.DueConfirmation()) to.EnvelopeArrived(*confirmation);
  }
};

TEST(CommandLedger, OurCommandsAreNumberedAndKeptUntilThePeerConfirmsThem) {
  Pair p;
  const Envelope first = p.ann.Send(PeerToken::DrawNew, kDraw);
  EXPECT_EQ(EnvelopeText(first, "n"), "1");
  EXPECT_EQ(EnvelopeText(first, "stream"), p.ann.record().stream);
  EXPECT_EQ(first.count("ack"), 0u) << "nothing of the peer's to confirm yet";
  p.bob.EnvelopeArrived(first);
  ASSERT_TRUE(p.bob.TextArrived(kDraw));
  p.bob.Applied();
  Pair::Deliver(p.ann, p.bob, PeerToken::Chat, kChat);
  p.ann.Send(PeerToken::Discard, kDiscard);  // lost on its way
  // Bob has applied the draw and the chat, numbers 1 and 2; the discard, number 3, never reached
  // him, so it stays the one unconfirmed command of Ann's.
  EXPECT_EQ(p.bob.record().received, 2u);
  Pair::Confirm(p.bob, p.ann);
  EXPECT_EQ(p.ann.record().sent, 3u);
  EXPECT_EQ(p.ann.record().confirmed, 2u);
  EXPECT_EQ(p.ann.record().lastMove, 3u) << "the chat line changed no table";
  ASSERT_EQ(p.ann.record().unconfirmed.size(), 1u);
  EXPECT_EQ(p.ann.record().unconfirmed[0].number, 3u);
  EXPECT_EQ(p.ann.record().unconfirmed[0].text, kDiscard);
  EXPECT_FALSE(p.bob.DueConfirmation()) << "confirmed once";
}

TEST(CommandLedger, ACommandIsConfirmedOnlyOnceItIsApplied) {
  Pair p;
  p.bob.EnvelopeArrived(p.ann.Send(PeerToken::DrawNew, kDraw));
  ASSERT_TRUE(p.bob.TextArrived(kDraw));
  EXPECT_FALSE(p.bob.DueConfirmation()) << "held back, as while the hand ends";
  // While a command is being applied, Applying returns its envelope, here number 1.
  EXPECT_EQ(EnvelopeText(p.bob.Applying(), "n"), "1");
  p.bob.Applied();
  const std::optional<Envelope> confirmation = p.bob.DueConfirmation();
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(EnvelopeText(*confirmation, "ack"), "1");
  EXPECT_EQ(EnvelopeText(*confirmation, "of"), p.ann.record().stream);
  // A bare confirmation carries no "n", so it is no command and is not counted as one.
  EXPECT_EQ(confirmation->count("n"), 0u);
  // Our next command carries the confirmation as well.
  Pair::Deliver(p.ann, p.bob, PeerToken::DrawNew, kDraw);
  // Bob has now applied two of Ann's commands, so his chat carries ack=2 and nothing is left due.
  EXPECT_EQ(EnvelopeText(p.bob.Send(PeerToken::Chat, kChat), "ack"), "2");
  EXPECT_FALSE(p.bob.DueConfirmation());
}

TEST(CommandLedger, WhatThePeerSendsAgainIsDroppedAndWhatIsNotOursIsNoConfirmation) {
  Pair p;
  const Envelope envelope = p.ann.Send(PeerToken::DrawNew, kDraw);
  p.bob.EnvelopeArrived(envelope);
  EXPECT_TRUE(p.bob.TextArrived(kDraw));
  p.bob.EnvelopeArrived(envelope);
  // The same envelope again with the same text is taken as a resend and refused.
  EXPECT_FALSE(p.bob.TextArrived(kDraw));

  // A confirmation of another stream, or of more than was sent.
  p.ann.EnvelopeArrived({{"stream", p.bob.record().stream}, {"ack", "1"}, {"of", "0ther"}});
  EXPECT_EQ(p.ann.record().confirmed, 0u);
  p.ann.EnvelopeArrived({{"stream", p.bob.record().stream}, {"ack", "99"}, {"of", p.ann.record().stream}});
  // Ann has sent one command, so an ack of 99 confirms just that one: confirmed stops at sent.
  EXPECT_EQ(p.ann.record().confirmed, 1u);
  // A second stream from the same peer in one match is not its own.
  p.ann.EnvelopeArrived({{"stream", "1mposter"}, {"n", "5"}});
  EXPECT_TRUE(p.ann.TextArrived(kDraw));
  p.ann.Applied();
  // The text of the impostor's stream is still taken, yet it raises no count and leaves Bob's
  // stream as the peer's.
  EXPECT_EQ(p.ann.record().received, 0u);
  EXPECT_EQ(p.ann.record().peerStream, p.bob.record().stream);
}

// An older peer's texts carry no number; a text without 0xFF starts the
// command the next text ends.
TEST(CommandLedger, TextsWithoutNumbersOrWithoutAnEndCountInTheirPlace) {
  Pair p;
  ASSERT_TRUE(p.bob.TextArrived(kDraw));
  p.bob.EnvelopeArrived(p.ann.Send(PeerToken::Discard, "DISC"));
  ASSERT_TRUE(p.bob.TextArrived("DISC"));
  p.bob.EnvelopeArrived(p.ann.Send(PeerToken::Discard, "ARD\xFE" "34\xFF"));
  ASSERT_TRUE(p.bob.TextArrived("ARD\xFE" "34\xFF"));
  // The first Applied is for the draw that came without an envelope, so nothing is counted for it.
  p.bob.Applied();
  EXPECT_EQ(p.bob.record().received, 0u);
  // "DISC" and "ARD..." make up one command, counted under the number of the envelope before its
  // ending text, 2.
  EXPECT_EQ(EnvelopeText(p.bob.Applying(), "n"), "2");
  p.bob.Applied();
  EXPECT_EQ(p.bob.record().received, 2u);
}

// The fields come from the event's message: the sender is the server's word,
// and never a field of the text.
TEST(CommandLedger, TheEnvelopeOfAnEventIsItsMessagesFields) {
  EXPECT_EQ(EnvelopeOfEvent(UserEvent(gs::kCommandEnvelope, "bob", "ack=3 n=12 of=a11ce stream=b0b")),
            (Envelope{{"ack", "3"}, {"n", "12"}, {"of", "a11ce"}, {"stream", "b0b"}}));
  EXPECT_EQ(EnvelopeOfEvent(UserEvent(gs::kCommandEnvelope, "bob", "")), Envelope{});
  // A word without "=" is dropped; the fields around it still count.
  EXPECT_EQ(EnvelopeOfEvent(UserEvent(gs::kCommandEnvelope, "bob", "n=1 junk")), (Envelope{{"n", "1"}}));
  // A plain event names no sender from the server, so even a field in its text yields nothing.
  EXPECT_EQ(EnvelopeOfEvent(PlainEvent(gs::kCommandEnvelope, "bob n=1")), Envelope{});
}

// Five sent and three confirmed leave numbers 4 and 5 unconfirmed; the second text holds a line
// break and a space, so the ledger file must keep the bytes of a text as they are.
LedgerRecord SampleRecord() {
  LedgerRecord r;
  r.stream = "a11ce";
  r.sent = 5;
  r.confirmed = 3;
  r.lastMove = 5;
  r.peerStream = "b0b";
  r.received = 7;
  r.unconfirmed = {{4, kChat}, {5, std::string("DISCARD\xFE" "5\xFF\r\n \x01", 13)}};
  r.humanPointsBeforeTurn = 120;
  r.opponentPointsBeforeTurn = 0;
  return r;
}

TEST(LedgerFile, ReadBackAsWrittenAndOnlyBesideItsOwnGame) {
  const LedgerRecord r = SampleRecord();
  const std::string game = "MeldoraSavedGame 415 0 ...";
  EXPECT_EQ(LedgerFromText(LedgerText(r, game), game), r);
  // The ledger is bound to the exact text of its game: one trailing space more and it is not read.
  EXPECT_FALSE(LedgerFromText(LedgerText(r, game), game + " ")) << "another game under that name";

  // A ledger that has no peer stream and nothing unconfirmed must read back as well.
  LedgerRecord none = r;
  none.peerStream.clear();
  none.confirmed = none.sent;
  none.unconfirmed.clear();
  EXPECT_EQ(LedgerFromText(LedgerText(none, game), game), none);
}

TEST(LedgerFile, ADamagedLedgerIsNone) {
  const std::string game = "game";
  // Each damaged text changes the good one in a single way: none, cut short, another header, a
  // command too few or too many, a stream or a value that is not lowercase hex.
  const std::string good = LedgerText(SampleRecord(), game);
  const std::vector<std::string> damaged = {
      "",
      good.substr(0, good.size() / 2),
      "MeldoraLedger 2" + good.substr(good.find('\n')),
      good.substr(0, good.rfind("command")),                          // an unconfirmed command missing
      good + "command 6 41\n",                                        // one more than was sent
      std::string(good).replace(good.find("stream a11ce"), 12, "stream A-1"),
      std::string(good).replace(good.rfind(' ') + 1, 2, "zz"),        // not hex
  };
  for (const std::string& text : damaged) EXPECT_FALSE(LedgerFromText(text, game)) << text;
}

TEST(LedgerFile, WrittenBesideTheSavedGame) {
  testing_support::ProgramFolders folders("meldora-ledger");
  const std::string save = (folders.data() / "ann_bob.mel").string();
  std::filesystem::create_directories(folders.data());
  std::ofstream(save) << "MeldoraSavedGame 415 0";
  // The write is taken as done when WriteLedgerBeside gives a false value; for none.mel, where no
  // save exists, it gives a true one.
  EXPECT_FALSE(WriteLedgerBeside(save, SampleRecord()));
  std::string text;
  // ReadLedgerBeside also passes back the text of the save it checked the ledger against.
  EXPECT_EQ(ReadLedgerBeside(save, &text), SampleRecord());
  EXPECT_EQ(text, "MeldoraSavedGame 415 0");
  std::ofstream(save) << "MeldoraSavedGame 415 1";  // another save, no new ledger
  // The ledger was written for the old save text, so after the save changes none is read.
  EXPECT_FALSE(ReadLedgerBeside(save));
  EXPECT_TRUE(WriteLedgerBeside((folders.data() / "none.mel").string(), SampleRecord()));
}

TEST(ResumeEnvelope, CarriesTheCountsOfTheLoadedSave) {
  Envelope envelope = {{"n", "3"}};
  LedgerRecord loaded = SampleRecord();
  // Only the counts travel: confirmed and the unconfirmed commands stay behind, so the expected
  // record clears them.
  AddResume(envelope, loaded);
  loaded.confirmed = 0;
  loaded.unconfirmed.clear();
  EXPECT_EQ(ResumeFrom(envelope), loaded);
  EXPECT_FALSE(ResumeFrom({{"n", "3"}}));
  envelope["resumemove"] = "9";  // a move after the last command sent
  // sent is 5 here, so a last move numbered 9 cannot be, and the whole resume is refused.
  EXPECT_FALSE(ResumeFrom(envelope));
}

// The points before the turn travel beside a resumed table: without them a
// going out later in that turn would earn another bonus on each side.
TEST(ResumeEnvelope, ThePointsBeforeTheTurnComeBackOnEachSeat) {
  GameState own, peer;
  // false keeps the seats as saved; true, on the peer's side, swaps them, so Ann's 120 becomes the
  // opponent's.
  RestorePointsBeforeTurn(own, SampleRecord(), false);
  EXPECT_EQ(own.humanPointsBeforeTurn, 120);
  EXPECT_EQ(own.opponentPointsBeforeTurn, 0);
  Envelope envelope;
  AddResume(envelope, SampleRecord());
  RestorePointsBeforeTurn(peer, *ResumeFrom(envelope), true);
  EXPECT_EQ(peer.humanPointsBeforeTurn, 0);
  EXPECT_EQ(peer.opponentPointsBeforeTurn, 120);
  envelope["resumehuman"] = "99999999";
  // One value out of range makes ResumeFrom give nothing at all.
  EXPECT_FALSE(ResumeFrom(envelope));
}

// Ann's save and Bob's save of one match.
LedgerRecord Ann(std::uint32_t sent, std::uint32_t confirmed, std::uint32_t lastMove, std::uint32_t received,
                 std::vector<SentCommand> unconfirmed) {
  // Ann(sent, confirmed, lastMove, received, unconfirmed); the points before the turn are 0 on
  // both seats.
  return {"a11ce", sent, confirmed, lastMove, "b0b", received, std::move(unconfirmed), 0, 0};
}
LedgerRecord Bob(std::uint32_t sent, std::uint32_t lastMove, std::uint32_t received) {
  // Bob's save confirms nothing and keeps no unconfirmed commands; only his counts matter here.
  return {"b0b", sent, 0, lastMove, "a11ce", received, {}, 0, 0};
}

TEST(PlanResume, TheNewerTableHoldsAndWhatTheOtherLacksGoesAgain) {
  const std::vector<SentCommand> tail = {{4, kRules}, {5, kChat}, {6, kDraw}, {7, kDiscard}};
  struct Case {
    const char* what;
    std::optional<LedgerRecord> loaded;  // Bob loads his save
    std::optional<LedgerRecord> own;     // Ann's
    // The first field of the plan is true when Ann's (own) table holds; the list is the texts that
    // go again, in order.
    ResumePlan plan;
  };
  // For example, in Bob(9, 9, 3) Bob saw only 3 of Ann's commands while her last move is 7, so her
  // table holds and 5 to 7 go again; in Bob(9, 9, 2) he counts 2, fewer than the 3 Ann has
  // confirmed, so the saves do not match and nothing is planned.
  const std::vector<Case> cases = {
      {"Bob's save lacks Ann's last moves: hers holds, and they go again", Bob(9, 9, 3), Ann(7, 3, 7, 9, tail),
       {true, {kChat, kDraw, kDiscard}}},
      {"it lacks only the last one", Bob(9, 9, 6), Ann(7, 3, 7, 9, tail), {true, {kDiscard}}},
      {"it has all of Ann's", Bob(9, 9, 7), Ann(7, 3, 7, 9, tail), {}},
      {"Ann's save lacks Bob's last move: his holds", Bob(10, 10, 3), Ann(7, 3, 7, 9, tail), {false, {kChat}}},
      {"Bob lacks only a chat line of Ann's", Bob(9, 9, 5), Ann(6, 3, 5, 9, {{4, kRules}, {5, kDraw}, {6, kChat}}),
       {false, {kChat}}},
      {"Bob's save counts less than he confirmed: another save of the match", Bob(9, 9, 2), Ann(7, 3, 7, 9, tail), {}},
      {"saves of two matches", LedgerRecord{"0ther", 9, 0, 9, "a11ce", 3, {}, 0, 0}, Ann(7, 3, 7, 9, tail), {}},
      {"Bob's save names another stream of Ann's", LedgerRecord{"b0b", 9, 0, 9, "0ther", 3, {}, 0, 0},
       Ann(7, 3, 7, 9, tail), {}},
      {"Bob never heard of Ann", LedgerRecord{"b0b", 2, 0, 2, "", 0, {}, 0, 0},
       Ann(3, 0, 3, 2, {{1, kRules}, {2, kDraw}, {3, kDiscard}}), {true, {kDraw, kDiscard}}},
      {"no ledger beside Ann's save", Bob(9, 9, 3), std::nullopt, {}},
      {"no ledger beside Bob's", std::nullopt, Ann(7, 3, 7, 9, tail), {}},
  };
  // Each case is checked on its own, and a failure is reported with its description.
  for (const Case& c : cases) EXPECT_EQ(PlanResume(c.loaded, c.own), c.plan) << c.what;
}

}  // namespace
}  // namespace meldora
