// Going out, scoring a hand, and the end of the game.
#include "core/rules/game.h"
#include "core/rules/seat_watch.h"

namespace meldora {

namespace {

// The test is strictly greater, so a side needs 5000 or more to end the game.
constexpr int kGameTarget = 4999;  // a total above this ends the game

// Holds references into one side's part of the GameState, so ScoreSide scores either seat with the
// same code; a view must not outlive the state.
struct SideView {
  const CardPile& melds;
  const CardPile& hand;
  const MeldSummary& info;
  bool wentOut;
  int pointsBeforeTurn;
};

// Fills one side's HandScore from its melds, canastas, red threes, the cards left in hand and the
// finish bonus, then sums the value entries into kTotal.
HandScore ScoreSide(const GameState& s, const SideView& side) {
  HandScore score;
  int redThrees = 0;
  bool onlyRedThrees = true;
  for (const Card& c : side.melds) {
    if (c.IsRedThree()) ++redThrees;
    else onlyRedThrees = false;
  }
  // The table counts against the side when the rules demand canastas it lacks, or when it did not
  // go out and laid down nothing but red threes; the second case also holds with no melds at all.
  const bool penalty = (s.rules.canastaRequired && side.info.canastaCount < s.rules.canastasToGoOut) ||
                       (!side.wentOut && onlyRedThrees);
  const int sign = penalty ? -1 : 1;

  if (!penalty) {
    // Column 0 is skipped. A mixed canasta adds 300, a natural one 500, and any other kind 1000.
    for (int column = 1; column < kColumns; ++column) {
      const int kind = side.info.canastaKind[column];
      if (kind == kNoCanasta) continue;
      score[HandScore::kCanastaBonus] += kind == kMixed ? 300 : kind == kNatural ? 500 : 1000;
      ++score[HandScore::kCanastaCount];
    }
  }
  score[HandScore::kRedThreeValue] = sign * 100 * redThrees;
  for (const Card& c : side.melds) {
    if (c.IsRedThree()) continue;
    score[HandScore::kMeldedValue] += sign * c.points;
    ++score[HandScore::kMeldedCount];
  }
  // All four red threes count double: on the table for a side that melded,
  // against a side that did not.
  if (!penalty && redThrees == 4) score[HandScore::kRedThreeValue] += 400;
  // Red threes still in hand cost 500 each, penalty or not, and add to the count. The +400 above
  // counts only threes on the table, but the -400 below counts table and hand. Example: a
  // penalised side with two threes on the table and two in hand gets -200 - 1000 - 400 = -1600.
  for (const Card& c : side.hand) {
    if (c.IsRedThree()) {
      score[HandScore::kRedThreeValue] -= 500;
      ++redThrees;
    } else {
      score[HandScore::kHandValue] -= c.points;
      ++score[HandScore::kHandCount];
    }
  }
  if (penalty && redThrees == 4) score[HandScore::kRedThreeValue] -= 400;
  score[HandScore::kRedThreeCount] = redThrees;
  // Going out with no points on the table before this turn earns 200, otherwise 100.
  if (side.wentOut) score[HandScore::kFinishBonus] = side.pointsBeforeTurn == 0 ? 200 : 100;
  // The count entries stay out of the total. Example: one mixed canasta (300), 160 melded, -15 in
  // hand and 100 for going out give 545.
  score[HandScore::kTotal] = score[HandScore::kMeldedValue] + score[HandScore::kHandValue] +
                             score[HandScore::kCanastaBonus] + score[HandScore::kRedThreeValue] +
                             score[HandScore::kFinishBonus];
  return score;
}

// Asks whether to play another game; false when the program is to close.
bool EndGame(Game& g, RecordsContext& records) {
  // Takes the difference before anything is reset, so records, sounds and the view all use the
  // final totals.
  GameState& s = g.state;
  const int difference = s.humanTotal - s.opponentTotal;
  g.host.RecordMatchScore(difference, records);
  g.host.AddMatchHistory(s.humanTotal, s.opponentTotal, records.playerName, OpponentShortName(s));
  // A drawn game, difference 0, is neither counted as a result nor given a sound.
  if (difference != 0) {
    g.host.CountGameResult(s.humanTotal, s.opponentTotal);
    g.host.PlaySoundEvent(difference > 0 ? Sound::WinMatch : Sound::LoseMatch);
  }
  g.host.SavePlayers();

  GameOverView view;
  // The opponent of a network match knows the player by the nickname, as the match report does.
  view.playerName = s.networkGameActive && !s.ownName.empty() ? s.ownName : records.playerName;
  view.verdict = GameVerdict(difference, view.playerName, OpponentLongName(s));
  view.opponentCaption = OpponentShortName(s) + "'s score:";
  view.humanTotal = s.humanTotal;
  view.opponentTotal = s.opponentTotal;
  view.difference = difference;
  view.network = s.networkGameActive;
  // A false answer closes the program: the totals are left as they are, and the caller skips
  // dealing because EndGame returns false.
  if (!g.host.ShowGameOver(view)) {
    g.host.QuitAfterGame();
    return false;
  }
  s.humanTotal = 0;
  s.opponentTotal = 0;
  s.gameInProgress = false;
  // NewGame is reported only when this seat won or drew.
  if (difference >= 0) Report(g, PeerToken::NewGame);
  return true;
}

}  // namespace

// Scores both sides without changing the state. Who went out is read from s.wentOut, so it must be
// set first, as EndOfHandCheck does.
HandTotals ComputeHandScores(const GameState& s) {
  HandTotals totals;
  totals.human = ScoreSide(s, {s.humanMelds, s.humanHand, s.humanMeldInfo, s.wentOut == WentOut::Human, s.humanPointsBeforeTurn});
  totals.opponent = ScoreSide(
      s, {s.opponentMelds, s.opponentHand, s.opponentMeldInfo, s.wentOut == WentOut::Opponent, s.opponentPointsBeforeTurn});
  return totals;
}

HandTotals ScoreHand(Game& g) {
  GameState& s = g.state;
  const HandTotals totals = ComputeHandScores(s);
  const int human = totals.human[HandScore::kTotal];
  const int opponent = totals.opponent[HandScore::kTotal];
  // A tie plays the winning sound.
  g.host.PlaySoundEvent(human < opponent ? Sound::LoseHand : Sound::WinHand);
  // The hand is added to the running totals before the view is shown, so EndOfHandCheck compares
  // the new totals with kGameTarget.
  s.humanTotal += human;
  s.opponentTotal += opponent;

  HandResultView view;
  view.human = totals.human;
  view.opponent = totals.opponent;
  view.opponentCaption = s.networkGameActive ? s.opponentName + "'s Score:" : "Computer's Score:";
  view.opponentColumn = s.networkGameActive ? s.opponentName : "Computer";
  g.host.ShowScoring(view);
  return totals;
}

// Returns true only when this call ended and scored the hand. It returns false when nobody
// finished, and also when the phase is already HandOver, so a second call cannot score the same
// hand twice.
bool EndOfHandCheck(Game& g) {
  GameState& s = g.state;
  const int needed = s.rules.canastasToGoOut;
  const bool humanOut = s.humanHand.Empty() && s.humanMeldInfo.canastaCount >= needed;
  const bool opponentOut = s.opponentHand.Empty() && s.opponentMeldInfo.canastaCount >= needed;
  // A stock that has run out ends the hand only once the end-hand button has been pressed as well.
  const bool endedAtStock = s.stockExhausted && s.handEndedByButton;
  if (!(humanOut || opponentOut || endedAtStock)) return false;
  if (s.turnPhase == kPhaseHandOver) return false;

  // Every path from here reaches PostProcessCommands at the end, including the one where EndGame
  // says the program is to close.
  g.host.DeferCommands();
  SetPhase(g, kPhaseHandOver);
  // An empty hand without the canastas is not going out: no finish bonus for it.
  s.wentOut = humanOut ? WentOut::Human : opponentOut ? WentOut::Opponent : WentOut::Nobody;
  if (g.watch) g.watch->HandOver(s);
  const HandTotals totals = ScoreHand(g);

  RecordsContext records;
  records.level = s.options.level;
  records.network = s.networkGameActive;
  records.playerName = g.host.CurrentPlayerName();
  records.opponentName = OpponentShortName(s);
  g.host.RecordHandScore(totals.human[HandScore::kTotal] - totals.opponent[HandScore::kTotal], records);

  bool goOn = true;
  if (s.humanTotal > kGameTarget || s.opponentTotal > kGameTarget) goOn = EndGame(g, records);
  // In a network game only the inviter deals the next hand. Nothing is dealt when EndGame returned
  // false or when the option is off.
  if (goOn && s.options.dealNextHand && (!s.networkGameActive || s.networkRole == NetworkRole::Inviter)) DealHand(g, false);
  g.host.PostProcessCommands();
  return true;
}

}  // namespace meldora
