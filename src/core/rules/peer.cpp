// Moves of the network peer replayed on the opponent's seat, and the reports
// of the human's moves that the peer replays on its side.
#include <array>
#include <charconv>

#include "core/rules/game.h"

namespace meldora {

namespace {

constexpr std::array<const char*, 21> kTokenWords = {
    "OK",           "SENDAGAIN",    "QUIT",          "CHAT",     "PLAYERID",        "DEAL",
    "MELD",         "UN",           "DISCARD",       "DRAWNEW",  "DRAWPILETOP",     "DRAWPILEREST",
    "UNDOPILE",     "MELDWILDCARD", "DISCARDREDTHREE", "PASSDISCARD", "RULES",       "NEWGAME",
    "HANDOVER",     "UNKNOWN",      "LOADGAME",
};

// The payload fields each token's receiver reads, in the order of the token
// table; an unknown token takes whatever is left of its command.
constexpr int kRestOfCommand = -1;
constexpr std::array<int, 21> kFieldCounts = {
    0, 0, 0, 1, 2, 1,   // OK, SENDAGAIN, QUIT, CHAT, PLAYERID, DEAL
    1, 1, 1, 0, 0, 0,   // MELD, UN, DISCARD, DRAWNEW, DRAWPILETOP, DRAWPILEREST
    0, 2, 1, 0, 13, 0,  // UNDOPILE, MELDWILDCARD, DISCARDREDTHREE, PASSDISCARD, RULES, NEWGAME
    0, kRestOfCommand, 13,  // HANDOVER, UNKNOWN, LOADGAME
};

// A decimal field; -1 when it is not a number.
int FieldNumber(const std::vector<std::string>& fields, size_t i) {
  if (i >= fields.size()) return -1;
  const std::string& f = fields[i];
  int value = -1;
  const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), value);
  return (error == std::errc() && end == f.data() + f.size()) ? value : -1;
}

// A one-byte field holding 32 + a value.
int FieldChar(const std::vector<std::string>& fields, size_t i, size_t at) {
  if (i >= fields.size() || fields[i].size() <= at) return -1;
  return static_cast<unsigned char>(fields[i][at]) - 32;
}

// The first card with that code, searched from the top of the pile down.
int FindFromTop(const CardPile& pile, int code) {
  for (int i = pile.count - 1; i >= 0; --i)
    if (pile.cards[i].code == code) return i;
  return -1;
}

// The melded card that "UN" takes back: the last with that code in that column.
int FindInColumn(const GameState& s, int code, int column) {
  for (int i = s.opponentMelds.count - 1; i >= 0; --i) {
    const Card& c = s.opponentMelds.cards[i];
    if (c.code == code && MeldColumnOf(s, c) == column) return i;
  }
  return -1;
}

// The melded red three that "DISCARDREDTHREE" lays on the pile.
int FindRedThree(const CardPile& melds, int code) {
  for (int i = melds.count - 1; i >= 0; --i)
    if (melds.cards[i].code == code && melds.cards[i].IsRedThree()) return i;
  return -1;
}

// A command naming a card that the peer's seat does not hold, as this side
// tracks it: the peer is not playing the game on this table, and the rest of
// the command (the turn handed over, a going-out check) would take the tables apart.
bool PeerHoldsNamedCard(const GameState& s, PeerToken token, const std::vector<std::string>& fields) {
  switch (token) {
    case PeerToken::Meld:
    case PeerToken::Discard:
    case PeerToken::MeldWildCard:
      return FindFromTop(s.opponentHand, FieldNumber(fields, 0)) >= 0;
    case PeerToken::Un:
      return FindInColumn(s, FieldChar(fields, 0, 0), FieldChar(fields, 0, 1)) >= 0;
    case PeerToken::DiscardRedThree:
      return FindRedThree(s.opponentMelds, FieldNumber(fields, 0)) >= 0;
    default:
      return true;
  }
}

void RefreshPointsBeforeTurn(GameState& s) {
  s.humanPointsBeforeTurn = HumanMeldPoints(s, true);
  s.opponentPointsBeforeTurn = s.opponentMeldPoints;
}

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

bool IsCardCode(int code) { return code >= 1 && code <= kJoker; }
bool IsColumn(int column) { return column >= 0 && column < kColumns; }
bool IsCountField(const std::string& f) { return f == "1" || f == "2"; }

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

bool ValidDeal(const std::string& payload) {
  return payload.size() == 1 + kDeckSize && (payload[0] == '0' || payload[0] == '1') && ValidSlots(payload.substr(1));
}

void ReceiveDeal(Game& g, const std::string& payload) {
  GameState& s = g.state;
  const std::string slots = payload.substr(1);
  g.host.SetBusy(true);
  g.host.PlaySoundEvent(Sound::Deal);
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
    s.opponentPhase = kPhaseDraw;
  }
  s.humanStartsNext = !s.humanStartsNext;
  g.host.RepaintTable();
  g.host.SetBusy(false);
}

void ReceiveUn(Game& g, const std::vector<std::string>& fields) {
  GameState& s = g.state;
  const int i = FindInColumn(s, FieldChar(fields, 0, 0), FieldChar(fields, 0, 1));
  if (i < 0) return;
  Card card = TakeBackFromMelds(g, kOpponent, i);
  if (!card.IsRedThree()) s.opponentMeldPoints -= card.points;
  // It has been seen on the table.
  PushCard(s.knownOpponentCards, card);
  AddToComputerHand(g, card, true);
}

void ReceiveDrawNew(Game& g) {
  GameState& s = g.state;
  if (s.stock.Empty()) return;
  OpponentTakesOver(g, PopCard(s.stock));
  if (s.stock.Empty()) s.stockExhausted = true;
  RefreshPointsBeforeTurn(s);
  s.opponentTakingPile = false;
  // The stock changed: the copies of the seat no longer fit it.
  s.opponentTakeUndoable = false;
}

void ReceiveDrawPileTop(Game& g) {
  GameState& s = g.state;
  s.opponentPhase = kPhaseTopCardPending;
  if (s.discardPile.count > 12) g.host.PlaySoundEvent(Sound::TakeHugePile);
  // The human is not moving now: its snapshot slots hold the peer's seat.
  s.humanHandSnapshot = s.opponentHand;
  s.humanMeldsSnapshot = s.opponentMelds;
  s.humanMeldInfoSnapshot = s.opponentMeldInfo;
  s.discardSnapshot = s.discardPile;
  RefreshPointsBeforeTurn(s);
  if (s.discardPile.Empty()) return;
  const Card top = PopCard(s.discardPile);
  LayOnOpponentMelds(g, top, top.rank);
  s.opponentTakingPile = true;
  s.opponentTakeUndoable = true;
}

void ReceiveDrawPileRest(Game& g) {
  GameState& s = g.state;
  g.host.OpponentTakesRestOfPile();
  s.opponentPhase = kPhaseMeld;
  while (!s.discardPile.Empty()) {
    const Card card = PopCard(s.discardPile);
    if (!card.IsRedThree()) PushCard(s.knownOpponentCards, card);
    OpponentTakesOver(g, card);
  }
  s.pileFrozen = false;
  s.opponentTakingPile = false;
}

void ReceiveUndoPile(Game& g) {
  GameState& s = g.state;
  // Without a take this turn the copy slots hold the human's own cards.
  if (!s.opponentTakeUndoable) return;
  s.opponentTakeUndoable = false;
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

// A discard ends the peer's turn, and with it a take whose rest stayed on the
// pile (a forced take): its going out counts.
void ReceiveDiscard(Game& g, int code) {
  GameState& s = g.state;
  s.opponentTakeUndoable = false;
  s.opponentTakingPile = false;
  if (const int i = FindFromTop(s.opponentHand, code); i >= 0) DiscardFromOpponent(g, RemoveFromComputerHand(g, i));
  s.pileSpread = false;
  HumanToMove(g);
  g.host.PlaySoundEvent(Sound::EndTurn);
  CheckPeerWentOut(g);
}

void ReceiveDiscardRedThree(Game& g, int code) {
  GameState& s = g.state;
  s.opponentTakeUndoable = false;
  s.opponentTakingPile = false;
  s.opponentPhase = kPhaseOpponent;
  if (const int i = FindRedThree(s.opponentMelds, code); i >= 0) {
    s.pileFrozen = true;
    DiscardFromOpponent(g, RemoveCardAt(s.opponentMelds, -1, i, false, kThreesColumn));
  }
  SetPhase(g, kPhaseDraw);
  s.opponentsTurn = false;
  g.host.PlaySoundEvent(Sound::EndTurn);
  CheckPeerWentOut(g);
}

}  // namespace

int PeerFieldCount(PeerToken token) { return kFieldCounts[static_cast<size_t>(token)]; }

bool PeerFieldsInRange(PeerToken token, const std::vector<std::string>& fields) {
  const int needed = PeerFieldCount(token);
  if (needed != kRestOfCommand && fields.size() < static_cast<size_t>(needed)) return false;
  switch (token) {
    case PeerToken::Deal:
      return ValidDeal(fields[0]);
    case PeerToken::Meld:
    case PeerToken::Discard:
    case PeerToken::DiscardRedThree:
      return IsCardCode(FieldNumber(fields, 0));
    case PeerToken::Un:
      return fields[0].size() == 2 && IsCardCode(FieldChar(fields, 0, 0)) && IsColumn(FieldChar(fields, 0, 1));
    case PeerToken::MeldWildCard:
      return IsCardCode(FieldNumber(fields, 0)) && IsColumn(FieldNumber(fields, 1));
    case PeerToken::Rules:
      return IsCountField(fields[1]) && IsCountField(fields[2]);
    default:
      return true;
  }
}

PeerToken TokenFromWord(const std::string& word) {
  for (size_t i = 0; i < kTokenWords.size(); ++i)
    if (word == kTokenWords[i] && static_cast<PeerToken>(i) != PeerToken::Unknown) return static_cast<PeerToken>(i);
  return PeerToken::Unknown;
}

const char* TokenWord(PeerToken token) { return kTokenWords[static_cast<size_t>(token)]; }

std::string CardCodeChar(const Card& card, bool withDeck) {
  return std::string(1, static_cast<char>(32 + card.code + (withDeck && card.deck == 1 ? 64 : 0)));
}

void Report(Game& g, PeerToken token, const std::string& payload) { g.host.SendGameCommand(token, payload); }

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

bool PeerHasGoneOut(GameState& s) {
  if (!s.opponentHand.Empty() || EmptiesHandWithoutCanastas(s, kOpponent, 0) || s.opponentTakingPile) return false;
  // With the hand empty the minimum does not apply.
  return MeldRefusal(s, kOpponent, 0, 0).empty();
}

void ApplyPeerCommand(Game& g, const std::string& word, const std::vector<std::string>& fields) {
  GameState& s = g.state;
  const PeerToken token = TokenFromWord(word);
  // A conforming peer never sends such a command; applying part of it could
  // leave the two tables apart.
  if (!PeerFieldsInRange(token, fields) || !PeerHoldsNamedCard(s, token, fields)) return;
  switch (token) {
    case PeerToken::Deal:
      ReceiveDeal(g, fields[0]);
      break;
    case PeerToken::Meld:
      if (const int i = FindFromTop(s.opponentHand, FieldNumber(fields, 0)); i >= 0) LayFromComputerHand(g, i);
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
    case PeerToken::MeldWildCard:
      if (const int i = FindFromTop(s.opponentHand, FieldNumber(fields, 0)); i >= 0)
        LayOnOpponentMelds(g, RemoveFromComputerHand(g, i), FieldNumber(fields, 1));
      CheckPeerWentOut(g);
      break;
    case PeerToken::DiscardRedThree:
      ReceiveDiscardRedThree(g, FieldNumber(fields, 0));
      break;
    case PeerToken::PassDiscard:
      s.opponentTakeUndoable = false;
      HumanToMove(g);
      g.host.MessageBox(MessageKind::Information, OpponentShortName(s) + " passes the discard.", Buttons::Ok);
      break;
    case PeerToken::NewGame:
      s.humanTotal = 0;
      s.opponentTotal = 0;
      s.gameInProgress = false;
      break;
    case PeerToken::HandOver:
      s.handEndedByButton = true;
      EndOfHandCheck(g);
      break;
    case PeerToken::Unknown: {
      std::string text = std::string(kMsgUnknownToken) + word;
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
