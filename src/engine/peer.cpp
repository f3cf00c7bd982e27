// Moves of the network peer replayed on the opponent's seat, and the reports
// of the human's moves that the peer replays on its side.
#include <array>
#include <charconv>

#include "engine/game.h"

namespace meldora {

namespace {

// A word's index is its PeerToken value. TokenFromWord and TokenWord both rely on this order, so
// it must not change.
constexpr std::array<const char*, 21> kTokenWords = {
    "OK",           "SENDAGAIN",    "QUIT",          "CHAT",     "PLAYERID",        "DEAL",
    "MELD",         "UN",           "DISCARD",       "DRAWNEW",  "DRAWPILETOP",     "DRAWPILEREST",
    "UNDOPILE",     "MELDWILDCARD", "DISCARDREDTHREE", "PASSDISCARD", "RULES",       "NEWGAME",
    "HANDOVER",     "UNKNOWN",      "LOADGAME",
};

// A decimal field; -1 when it is not a number.
int FieldNumber(const std::vector<std::string>& fields, size_t i) {
  if (i >= fields.size()) return -1;
  const std::string& f = fields[i];
  int value = -1;
  // from_chars must consume the whole field, so "12x" and "" both give -1.
  const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), value);
  return (error == std::errc() && end == f.data() + f.size()) ? value : -1;
}

// A one-byte field holding 32 + a value.
int FieldChar(const std::vector<std::string>& fields, size_t i, size_t at) {
  // For example, a byte of 65 at that position gives 33. A missing field or a short one gives -1.
  if (i >= fields.size() || fields[i].size() <= at) return -1;
  return static_cast<unsigned char>(fields[i][at]) - 32;
}

// The first card with that code, searched from the top of the pile down.
int FindFromTop(const CardPile& pile, int code) {
  // Searching from the top finds the most recently added copy of a code first.
  for (int i = pile.count - 1; i >= 0; --i)
    if (pile.cards[i].code == code) return i;
  return -1;
}

void RefreshPointsBeforeTurn(GameState& s) {
  s.humanPointsBeforeTurn = HumanMeldPoints(s, true);
  s.opponentPointsBeforeTurn = s.opponentMeldPoints;
}

// A red three goes straight to the threes column. Any other card joins the hand.
void OpponentTakesOver(Game& g, Card card) {
  if (card.IsRedThree()) LayOnOpponentMelds(g, card, kThreesColumn);
  else AddToComputerHand(g, card, true);
}

void HumanToMove(Game& g) {
  GameState& s = g.state;
  s.opponentsTurn = false;
  s.opponentPhase = kPhaseOpponent;
  SetPhase(g, kPhaseDraw);
}

void CheckPeerWentOut(Game& g) {
  if (PeerHasGoneOut(g.state)) EndOfHandCheck(g);
}

// The slots must be exactly kDeckSize bytes, each holding 32 + a slot. Every slot must appear
// exactly once, so an out-of-range byte or a repeated slot rejects the deal.
bool ValidSlots(const std::string& slots) {
  if (slots.size() != kDeckSize) return false;
  std::array<bool, kDeckSize> used{};
  for (char ch : slots) {
    const int slot = static_cast<unsigned char>(ch) - 32;
    if (slot < 0 || slot >= kDeckSize || used[slot]) return false;
    used[slot] = true;
  }
  return true;
}

void ReceiveDeal(Game& g, const std::string& payload) {
  GameState& s = g.state;
  // The payload is '0' or '1', then the slots. A malformed payload is ignored before any state
  // changes.
  if (payload.size() != 1 + kDeckSize || (payload[0] != '0' && payload[0] != '1')) return;
  const std::string slots = payload.substr(1);
  if (!ValidSlots(slots)) return;
  g.host.SetBusy(true);
  g.host.PlaySoundEvent(0);
  s.humanStartsNext = payload[0] == '0';
  if (s.options.showTurns) g.host.ShowWhoseTurn(WhoseTurnText(s.humanStartsNext, true, s.opponentName));
  ResetHand(g);
  BuildStockFromSlots(s, slots);
  // The dealer's opponent is this side's human: the seats are exchanged.
  DealCards(g, kHuman);
  s.opponentsTurn = !s.humanStartsNext;
  if (s.humanStartsNext) {
    SetPhase(g, kPhaseDraw);
    s.opponentPhase = kPhaseOpponent;
  } else {
    SetPhase(g, kPhaseOpponent);
    s.opponentPhase = 0;
  }
  // Flipped after the deal, so the next deal lets the other side start.
  s.humanStartsNext = !s.humanStartsNext;
  g.host.RepaintTable();
  g.host.SetBusy(false);
}

// Byte 0 of field 0 is the card code and byte 1 is its column. Only the topmost matching card goes
// back to the hand. A red three's points are not subtracted, since red threes are never added to
// opponentMeldPoints.
void ReceiveUn(Game& g, const std::vector<std::string>& fields) {
  GameState& s = g.state;
  const int code = FieldChar(fields, 0, 0);
  const int column = FieldChar(fields, 0, 1);
  if (column < 0 || column >= kColumns) return;
  for (int i = s.opponentMelds.count - 1; i >= 0; --i) {
    const Card& c = s.opponentMelds.cards[i];
    if (c.code != code || MeldColumnOf(s, c) != column) continue;
    Card card = TakeBackFromMelds(g, kOpponent, i);
    if (!card.IsRedThree()) s.opponentMeldPoints -= card.points;
    // It has been seen on the table.
    PushCard(s.knownOpponentCards, card);
    AddToComputerHand(g, card, true);
    return;
  }
}

void ReceiveDrawNew(Game& g) {
  GameState& s = g.state;
  if (s.stock.Empty()) return;
  OpponentTakesOver(g, PopCard(s.stock));
  // The stock is marked exhausted when this draw took its last card.
  if (s.stock.Empty()) s.stockExhausted = true;
  RefreshPointsBeforeTurn(s);
  s.opponentTakingPile = false;
}

void ReceiveDrawPileTop(Game& g) {
  GameState& s = g.state;
  s.opponentPhase = kPhaseTopCardPending;
  if (s.discardPile.count > 12) g.host.PlaySoundEvent(11);
  // The human is not moving now: its snapshot slots hold the peer's seat.
  s.humanHandSnapshot = s.opponentHand;
  s.humanMeldsSnapshot = s.opponentMelds;
  s.humanMeldInfoSnapshot = s.opponentMeldInfo;
  s.discardSnapshot = s.discardPile;
  RefreshPointsBeforeTurn(s);
  if (s.discardPile.Empty()) return;
  const Card top = PopCard(s.discardPile);
  // The top card is laid in the column of its rank.
  LayOnOpponentMelds(g, top, top.rank);
  s.opponentTakingPile = true;
}

void ReceiveDrawPileRest(Game& g) {
  GameState& s = g.state;
  s.opponentPhase = kPhaseMeld;
  while (!s.discardPile.Empty()) {
    const Card card = PopCard(s.discardPile);
    // Red threes are left out of knownOpponentCards; every other card of the pile is recorded
    // there.
    if (!card.IsRedThree()) PushCard(s.knownOpponentCards, card);
    OpponentTakesOver(g, card);
  }
  s.pileFrozen = false;
  s.opponentTakingPile = false;
}

// Restores whatever the last ReceiveDrawPileTop stored in the snapshot slots, so it must follow
// that command.
void ReceiveUndoPile(Game& g) {
  GameState& s = g.state;
  s.opponentPhase = kPhaseDraw;
  s.opponentHand = s.humanHandSnapshot;
  s.opponentMelds = s.humanMeldsSnapshot;
  s.opponentMeldInfo = s.humanMeldInfoSnapshot;
  s.discardPile = s.discardSnapshot;
  s.opponentTotal -= 50;
  // Counted again from the restored melds, so cards laid after the take do not linger.
  s.opponentMeldPoints = 0;
  for (const Card& c : s.opponentMelds)
    if (!c.IsRedThree()) s.opponentMeldPoints += c.points;
  s.opponentTakingPile = false;
  g.host.RepaintTable();
}

void ReceiveDiscard(Game& g, int code) {
  GameState& s = g.state;
  // A code that is not in the opponent's hand discards nothing, but the turn still passes to the
  // human.
  if (const int i = FindFromTop(s.opponentHand, code); i >= 0) DiscardFromOpponent(g, RemoveFromComputerHand(g, i));
  s.pileSpread = false;
  HumanToMove(g);
  g.host.PlaySoundEvent(14);
  CheckPeerWentOut(g);
}

void ReceiveDiscardRedThree(Game& g, int code) {
  GameState& s = g.state;
  s.opponentPhase = kPhaseOpponent;
  for (int i = s.opponentMelds.count - 1; i >= 0; --i) {
    const Card& c = s.opponentMelds.cards[i];
    // Only the topmost red three with that code is discarded. Discarding it freezes the pile.
    if (c.code != code || !c.IsRedThree()) continue;
    s.pileFrozen = true;
    DiscardFromOpponent(g, RemoveCardAt(s.opponentMelds, -1, i, false, kThreesColumn));
    break;
  }
  SetPhase(g, kPhaseDraw);
  s.opponentsTurn = false;
  g.host.PlaySoundEvent(14);
  CheckPeerWentOut(g);
}

}  // namespace

PeerToken TokenFromWord(const std::string& word) {
  for (size_t i = 0; i < kTokenWords.size(); ++i)
    if (word == kTokenWords[i] && static_cast<PeerToken>(i) != PeerToken::Unknown) return static_cast<PeerToken>(i);
  return PeerToken::Unknown;
}

// The token must lie within the 21 entries of kTokenWords.
const char* TokenWord(PeerToken token) { return kTokenWords[static_cast<size_t>(token)]; }

std::string CardCodeChar(const Card& card, bool withDeck) {
  // For example, code 5 from deck 1 with withDeck gives 32 + 5 + 64 = 101.
  return std::string(1, static_cast<char>(32 + card.code + (withDeck && card.deck == 1 ? 64 : 0)));
}

void Report(Game& g, PeerToken token, const std::string& payload) { g.host.SendGameCommand(token, payload); }

// Thirteen fields, joined by the separator. Flags are written as T or F, and the two counts in
// decimal. The peer reads the fields by their position.
std::string EncodeRules(const RuleSettings& rules) {
  const auto flag = [](bool b) { return std::string(b ? "T" : "F"); };
  const std::string sep = "\xFE";
  return flag(rules.canastaRequired) + sep + std::to_string(rules.canastasToGoOut) + sep +
         std::to_string(rules.cardsPerDraw) + sep + flag(rules.addTopCardToCanasta) + sep +
         flag(rules.topCardCounts) + sep + flag(rules.initiallyFrozen) + sep + flag(rules.naturalPairRequired) + sep +
         flag(rules.redThreeDrawsExtra) + sep + flag(rules.redThreeFreezes) + sep + flag(rules.bonusCountsForMeld) +
         sep + flag(rules.frozenPerPlayer) + sep + flag(rules.wildcardCanastaAllowed) + sep +
         flag(rules.naturalPairForExisting);
}

// Applies the MeldsValid checks to the opponent, as for a side with an empty hand. The initial
// minimum is not checked. A side still taking the pile has not gone out.
bool PeerHasGoneOut(GameState& s) {
  Recount(s);
  if (!s.opponentHand.Empty() || s.opponentMeldInfo.canastaCount < s.rules.canastasToGoOut) return false;
  if (s.opponentTakingPile) return false;
  int naturals[kColumns]{};
  int wilds[kColumns]{};
  for (const Card& c : s.opponentMelds) {
    const int column = MeldColumnOf(s, c);
    if (c.IsWild()) ++wilds[column];
    else if (!c.IsBlackThree()) ++naturals[column];
  }
  for (int c = kRankFour; c < kColumns; ++c) {
    const int n = s.meldCount[kOpponent][c];
    if ((n > 0 && n < 3) || naturals[c] < wilds[c]) return false;
  }
  const int blackThrees = CountBlackThrees(s.opponentMelds);
  if (blackThrees > 0 && blackThrees < 3) return false;
  const int wildColumn = s.meldCount[kOpponent][kWildColumn];
  return wildColumn == 0 || wildColumn >= 7;
}

// Looks up the word's token and replays the move on the opponent's seat. A missing or malformed
// field yields -1, which matches no card, so the move changes nothing on the table.
void ApplyPeerCommand(Game& g, const std::string& word, const std::vector<std::string>& fields) {
  GameState& s = g.state;
  switch (TokenFromWord(word)) {
    case PeerToken::Deal:
      ReceiveDeal(g, fields.empty() ? std::string() : fields[0]);
      break;
    case PeerToken::Meld:
      if (const int i = FindFromTop(s.opponentHand, FieldNumber(fields, 0)); i >= 0) LayFromComputerHand(g, i);
      // The phase advances even when no card was found.
      s.opponentPhase = kPhaseMeld;
      CheckPeerWentOut(g);
      break;
    case PeerToken::Un:
      ReceiveUn(g, fields);
      break;
    case PeerToken::Discard:
      ReceiveDiscard(g, FieldNumber(fields, 0));
      break;
    case PeerToken::DrawNew:
      ReceiveDrawNew(g);
      break;
    case PeerToken::DrawPileTop:
      ReceiveDrawPileTop(g);
      break;
    case PeerToken::DrawPileRest:
      ReceiveDrawPileRest(g);
      break;
    case PeerToken::UndoPile:
      ReceiveUndoPile(g);
      break;
    case PeerToken::MeldWildCard: {
      const int column = FieldNumber(fields, 1);
      const int i = FindFromTop(s.opponentHand, FieldNumber(fields, 0));
      // The card is laid only when both its code and the column are valid.
      if (i >= 0 && column >= 0 && column < kColumns)
        LayOnOpponentMelds(g, RemoveFromComputerHand(g, i), column);
      CheckPeerWentOut(g);
      break;
    }
    case PeerToken::DiscardRedThree:
      ReceiveDiscardRedThree(g, FieldNumber(fields, 0));
      break;
    case PeerToken::PassDiscard:
      HumanToMove(g);
      g.host.MessageBox(MessageKind::Information, OpponentShortName(s) + " passes the discard.", Buttons::Ok);
      break;
    case PeerToken::NewGame:
      s.humanTotal = 0;
      s.opponentTotal = 0;
      s.gameInProgress = false;
      break;
    case PeerToken::HandOver:
      // The flag is set before EndOfHandCheck so that the check can see the hand was ended this
      // way.
      s.handEndedByButton = true;
      EndOfHandCheck(g);
      break;
    case PeerToken::Unknown: {
      std::string text = std::string(kMsgUnknownToken) + word;
      // The text shows the word and each field, each field after the same separator byte that
      // EncodeRules uses.
      for (const std::string& f : fields) text += '\xFE' + f;
      g.host.MessageBox(MessageKind::Error, text + '\xFF', Buttons::Ok);
      break;
    }
    default:
      // The handshake, chat and rules are the network match's business; the
      // rest is recognised and ignored.
      break;
  }
}

}  // namespace meldora
