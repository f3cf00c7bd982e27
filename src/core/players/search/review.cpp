// The hand review: what the human's seat did at each decision of a hand,
// kept as the search player's moves, and weighed against the move the
// search prefers from what the seat saw.
#include "core/players/search/review.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/players/search/determinize.h"
#include "core/players/search/hint.h"
#include "core/players/search/search_player.h"

namespace meldora {

namespace {

// The seat's share of a decision's budget spent measuring the two moves
// (each played out on nodes / kMeasureShare deals): a quarter keeps a review
// within one and a half hints per decision.
constexpr int kMeasureShare = 4;

// The rules took the action: the seat's cards or its stage of the turn moved.
bool SeatChanged(const GameState& b, const GameState& a) {
  return a.handSerial != b.handSerial || a.humanHand.count != b.humanHand.count ||
         a.humanMelds.count != b.humanMelds.count || a.hasDrawn != b.hasDrawn ||
         a.topCardPending != b.topCardPending || a.opponentsTurn != b.opponentsTurn ||
         (a.turnPhase == kPhaseHandOver && b.turnPhase != kPhaseHandOver);
}

// The cards laid on the seat's melds between two moments of one turn, one
// step per column, in the order the columns were first laid on.
std::vector<LayStep> LaysBetween(const GameState& b, const GameState& a) {
  std::array<int, kColumns> naturals{};
  std::array<int, kColumns> wilds{};
  const auto tally = [](const GameState& s, int sign, std::array<int, kColumns>& n, std::array<int, kColumns>& w) {
    for (const Card& c : s.humanMelds)
      if (!c.IsRedThree()) (c.IsWild() ? w : n)[MeldColumnOf(s, c)] += sign;
  };
  tally(a, 1, naturals, wilds);
  tally(b, -1, naturals, wilds);
  std::vector<int> order;
  for (int i = b.humanMelds.count; i < a.humanMelds.count; ++i) order.push_back(MeldColumnOf(a, a.humanMelds.cards[i]));
  for (int column = 0; column < kColumns; ++column) order.push_back(column);
  std::vector<LayStep> lays;
  for (int column : order) {
    const bool listed = std::any_of(lays.begin(), lays.end(), [&](const LayStep& l) { return l.column == column; });
    if (!listed && (naturals[column] > 0 || wilds[column] > 0))
      lays.push_back({column, std::max(0, naturals[column]), std::max(0, wilds[column])});
  }
  return lays;
}

// A first meld is under way: the table is still short of the minimum.
bool BelowMinimum(const GameState& s) {
  GameState table = s;
  const bool canastaStands = s.rules.bonusCountsForMeld && s.humanMeldInfo.canastaCount > 0;
  return !canastaStands && HumanMeldPoints(table, false) < s.humanMinimumMeld;
}

// The turn of the last decision goes on: the discard has not been made.
bool TurnOpen(const std::vector<SeatDecision>& decisions) {
  if (decisions.empty()) return false;
  const MoveKind kind = decisions.back().played.kind;
  return kind == MoveKind::Draw || kind == MoveKind::TakePile || kind == MoveKind::Meld;
}

template <typename Act>
void Watched(Game& g, SeatAction action, int index, Act act) {
  const WatchedAction watched(g, action, index);
  act();
}

// Makes one card of a turn played for the seat through the seat's own
// clicks, so that the watch sees it as it sees a person's. The draw and the
// take show once, however many cards they bring.
void Replay(Game& g, const SeatCardStep& step) {
  GameState& s = g.state;
  const bool drawing = StageOf(s, false) == TurnStage::Draw;
  const int inHand = LastOfCode(s.humanHand, step.card.code);
  switch (step.action) {
    case SeatAction::Draw:
      if (drawing) Watched(g, SeatAction::Draw, -1, [&] { DrawFromStock(g); });
      break;
    case SeatAction::TakePile:
      if (drawing) Watched(g, SeatAction::TakePile, -1, [&] { TakePile(g); });
      break;
    case SeatAction::EndHand:
      EndHandButton(g);
      break;
    case SeatAction::Meld:
      // Red threes and the pile's top card are laid by the draw and the take.
      if (step.card.IsRedThree() || inHand < 0) break;
      if (!step.card.IsWild() && step.column == step.card.rank) {
        Watched(g, SeatAction::Meld, inHand, [&] { MeldFromHand(g, inHand, {}); });
      } else if (step.column == kWildColumn) {
        Watched(g, SeatAction::Meld, inHand, [&] { MeldWildCards(g, {}); });
      } else if (const int top = TopOfColumn(s, step.column); top >= 0) {
        Watched(g, SeatAction::Meld, top, [&] { AddToMeld(g, top, {}); });
      }
      break;
    case SeatAction::Discard:
      if (inHand >= 0) Watched(g, SeatAction::Discard, inHand, [&] { Discard(g, inHand); });
      break;
    case SeatAction::DiscardRedThree:
      if (const int i = LastOfCode(s.humanMelds, step.card.code); i >= 0)
        Watched(g, SeatAction::DiscardRedThree, i, [&] { DiscardRedThree(g, i); });
      break;
  }
}

}  // namespace

void HandRecord::Clear() {
  decisions_.clear();
  before_.reset();
  handSerial_ = -1;
}

void HandRecord::Acting(const GameState& before, SeatAction action, int index) {
  ForgetUndone(before);
  before_ = before;
  action_ = action;
  index_ = index;
}

void HandRecord::Acted(const GameState& after) {
  if (!before_) return;
  Record(*before_, after, action_, index_);
  before_.reset();
}

// The action under way ended the hand: it is done, and the seat plays no
// more of this hand, though the action returns only after the scoring.
void HandRecord::HandOver(const GameState& now) { Acted(now); }

void HandRecord::TurnPlayed(const GameState& before, const std::vector<SeatCardStep>& steps) {
  QuietGame replay;
  replay.Load(before);
  Game& g = replay.game;
  g.watch = this;
  for (const SeatCardStep& step : steps) {
    if (!HumanTurnGoesOn(g.state, before.handSerial)) break;
    Replay(g, step);
  }
}

// Cards taken back with Undo since the last action: the decisions that laid
// them, or the whole turn when the take itself was undone, are forgotten.
void HandRecord::ForgetUndone(const GameState& now) {
  if (now.handSerial != handSerial_ || !TurnOpen(decisions_)) return;
  const bool backToDraw = StageOf(now, false) == TurnStage::Draw;
  if (!backToDraw && now.humanMelds.count >= meldsAfter_) return;
  if (!backToDraw && now.topCardPending && decisions_.back().played.kind == MoveKind::TakePile) {
    // The take goes on with fewer cards: those still laid since, less the
    // top card the take itself laid.
    SeatDecision& take = decisions_.back();
    std::vector<LayStep> lays = LaysBetween(take.view, now);
    for (LayStep& step : lays)
      if (step.column == now.takenTopRank && step.naturals > 0) {
        --step.naturals;
        break;
      }
    std::erase_if(lays, [](const LayStep& step) { return step.naturals + step.wilds == 0; });
    take.played.lays = lays;
    return;
  }
  while (TurnOpen(decisions_)) {
    const SeatDecision& last = decisions_.back();
    const bool undone = backToDraw || (last.played.kind == MoveKind::Meld && last.view.humanMelds.count >= now.humanMelds.count);
    if (!undone) break;
    decisions_.pop_back();
  }
}

void HandRecord::Record(const GameState& b, const GameState& a, SeatAction action, int index) {
  if (!SeatChanged(b, a)) return;
  if (b.handSerial != handSerial_) {
    decisions_.clear();
    handSerial_ = b.handSerial;
  }
  meldsAfter_ = a.humanMelds.count;
  switch (action) {
    case SeatAction::Draw:
      decisions_.push_back({b, {MoveKind::Draw, {}, 0}, false});
      break;
    case SeatAction::TakePile:
      // A click on the pile while its top card waits takes the take back.
      if (StageOf(a, false) == TurnStage::Draw) {
        while (TurnOpen(decisions_)) decisions_.pop_back();
        break;
      }
      decisions_.push_back({b, {MoveKind::TakePile, {}, 0}, false});
      break;
    case SeatAction::EndHand:
      decisions_.push_back({b, {MoveKind::EndHand, {}, 0}, false});
      break;
    case SeatAction::Meld:
      AddLays(b, LaysBetween(b, a));
      break;
    case SeatAction::Discard:
    case SeatAction::DiscardRedThree: {
      const bool fromHand = action == SeatAction::Discard;
      const CardPile& pile = fromHand ? b.humanHand : b.humanMelds;
      if (index < 0 || index >= pile.count) break;
      // Melding stopped with this discard: two decisions, as the search sees them.
      decisions_.push_back({b, {MoveKind::DoneMelding, {}, 0}, false});
      const MoveKind kind = fromHand ? MoveKind::Discard : MoveKind::DiscardRedThree;
      decisions_.push_back({b, {kind, {}, pile.cards[index].code}, true});
      break;
    }
  }
}

// Cards laid while the pile's top card waits belong to the take; the clicks
// of a first meld, and cards added to one column in a row, are one meld.
void HandRecord::AddLays(const GameState& before, const std::vector<LayStep>& lays) {
  if (lays.empty()) return;
  SeatDecision* last = TurnOpen(decisions_) ? &decisions_.back() : nullptr;
  bool merge = false;
  if (last && last->played.kind == MoveKind::TakePile) merge = before.topCardPending;
  else if (last && last->played.kind == MoveKind::Meld)
    merge = BelowMinimum(before) || (lays.size() == 1 && last->played.lays.back().column == lays.front().column);
  if (!merge) {
    decisions_.push_back({before, {MoveKind::Meld, lays, 0}, false});
    return;
  }
  std::vector<LayStep>& mine = last->played.lays;
  for (const LayStep& step : lays) {
    if (!mine.empty() && mine.back().column == step.column) {
      mine.back().naturals += step.naturals;
      mine.back().wilds += step.wilds;
    } else {
      mine.push_back(step);
    }
  }
}

Verdict VerdictOf(double chance, double bestChance) {
  const double loss = bestChance - chance;
  if (loss >= kBlunderLoss) return Verdict::Blunder;
  if (loss >= kMistakeLoss) return Verdict::Mistake;
  return Verdict::Ok;
}

const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok:
      return "ok";
    case Verdict::Mistake:
      return "mistake";
    case Verdict::Blunder:
      return "blunder";
  }
  return "ok";
}

DecisionReview ReviewDecision(const SeatDecision& decision, const ReviewSettings& review, int number) {
  SearchSettings settings;
  settings.budget.nodes = review.nodes;
  settings.levels.opponent = OpponentModel(decision.view);
  settings.cancel = review.cancel;
  const std::uint64_t seed = review.seed + static_cast<std::uint64_t>(number);
  SearchPlayer search(settings, seed);
  DecisionReview r;
  r.played = decision.played;
  r.best = search.Decide(decision.view, decision.doneMelding).value_or(decision.played);
  r.playedText = DescribeMove(decision.view, r.played);
  r.bestText = DescribeMove(decision.view, r.best);

  // Both moves on the same deals and the same random draws, so that the
  // difference is the moves' and not the luck's.
  Determinizer deals(decision.view, settings.levels.opponent);
  Random random(seed);
  Playout playout(settings.levels);
  GameState deal;
  const int wanted = std::max(1, review.nodes / kMeasureShare);
  double played = 0;
  double best = 0;
  int dealt = 0;
  for (; dealt < wanted && !(review.cancel && review.cancel->load()); ++dealt) {
    deals.Deal(random, deal);
    const std::uint64_t drawSeed = DrawSeed(random);
    const double value = playout.Run(deal, r.played, drawSeed);
    played += value;
    best += r.best == r.played ? value : playout.Run(deal, r.best, drawSeed);
  }
  dealt = std::max(dealt, 1);
  r.chance = played / dealt;
  r.bestChance = best / dealt;
  r.verdict = VerdictOf(r.chance, r.bestChance);
  return r;
}

std::vector<DecisionReview> ReviewHand(const std::vector<SeatDecision>& decisions, const ReviewSettings& settings,
                                       const ReviewProgress& progress) {
  std::vector<DecisionReview> reviews;
  const auto cancelled = [&] { return settings.cancel && settings.cancel->load(); };
  for (size_t i = 0; i < decisions.size() && !cancelled(); ++i) {
    DecisionReview r = ReviewDecision(decisions[i], settings, static_cast<int>(i));
    if (cancelled()) break;
    reviews.push_back(std::move(r));
    if (progress) progress(static_cast<int>(reviews.size()), static_cast<int>(decisions.size()), reviews.back());
  }
  return reviews;
}

}  // namespace meldora
