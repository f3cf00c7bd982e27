// The main window's part of network play: the library's events, the lobby
// window, the match and its in-game protocol.
#include "services/netplay/network_play.h"

#include <utility>

#include "core/savegame/load_game_payload.h"
#include "core/savegame/saved_game.h"
#include "services/netplay/match_resume.h"
#include "services/netplay/network_texts.h"
#include "services/netplay/rule_differences.h"

namespace meldora {

namespace {

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i > 0 ? "\xFE" : "") + fields[i];
  return text;
}

}  // namespace

std::string MatchChatLine(const std::string& ownName, const std::string& text) {
  std::string line = ownName + ": " + text;
  if (line.size() > kChatLineLimit) {
    // Typed text is UTF-8: cut before the character the limit falls into, not through it.
    size_t cut = kChatLineLimit;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
  }
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 250) c = '_';
  }
  return line;
}

NetworkPlay::NetworkPlay(Game& game, const LobbyServices& lobby, const MatchServices& match)
    : game_(game),
      server_(lobby.server),
      loop_(lobby.loop),
      host_(lobby.host),
      match_(match),
      lobby_(lobby, game.state),
      incoming_(lobby.loop) {
  server_.SetEventSink([this](const GameServerEvent& event) { Guarded([&] { OnServerEvent(event); }); });
}

void NetworkPlay::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const GameStopped& stopped) {
    if (!match_.stopped) throw;
    match_.stopped(stopped.text);
  }
}

// ---- The lobby window -------------------------------------------------------

void NetworkPlay::OpenLobby(const LobbyFields& fields, bool autoLogin) {
  GameState& s = game_.state;
  s.options.localLevel = s.options.level;
  deferForLobby_ = true;
  lobbyOpen_ = true;
  lobby_.Open(fields, autoLogin);
}

void NetworkPlay::LobbyClosed(bool matchSetUp) {
  lobbyOpen_ = false;
  host_.ShowLobbyActive(lobby_.state == kInLobby);
  if (matchSetUp) StartMatch();
  deferForLobby_ = false;
  PostHandleCommands();
}

// The lobby has set a match up: the lobby window closes with it, or (hidden) it starts at once.
void NetworkPlay::MatchSetUp() {
  if (!lobbyOpen_) return StartMatch();
  host_.CloseLobbyWindow();
  LobbyClosed(true);
}

// ---- Events -----------------------------------------------------------------

void NetworkPlay::OnServerEvent(const GameServerEvent& event) {
  const int code = event.code;
  const std::string& text = event.text;
  lobby_.eventText = text;
  host_.ServerEvent(code, text);
  // The library tells every failure of its connection so, lost or never made.
  if (code == gs::kError) lobby_.ServerFailed();
  if (code == gs::kCommandEnvelope) {
    // Counted only for the opponent, whom the server names as for its commands.
    if (lobby_.state == kPlaying && SameNickname(event.sender, game_.state.opponentName))
      ledger_.EnvelopeArrived(EnvelopeOfEvent(event));
    return;
  }
  const bool settingUp = lobby_.state != kPlaying;
  const bool roomSettled = lobby_.NoteRoom(code, text.substr(0, text.find('\r')));
  // An acceptance that waited for the match room is confirmed now.
  if (settingUp && lobby_.state == kPlaying) MatchSetUp();
  if (roomSettled) return;
  if (code == gs::kPrivateCommand && lobby_.state == kPlaying) {
    ReceiveGameCommand(event);
    return;
  }
  if (lobbyOpen_) {
    lobby_.HandleEvent(event);
    if (code == gs::kPrivateCommand && lobby_.state == kPlaying) MatchSetUp();
    return;
  }
  // The server names whom an event is about; the text is never read for it.
  const bool fromOpponent = lobby_.state == kPlaying && SameNickname(event.sender, game_.state.opponentName);
  switch (code) {
    case gs::kPrivateCommand:
      lobby_.HandleInviteMessage(event);
      if (lobby_.state == kPlaying) MatchSetUp();
      break;
    case gs::kDisconnected:
      // Our own Disconnect is answered with this event too: a connection
      // already given up is not lost again.
      if (lobby_.state != kOffline || game_.state.networkGameActive) ConnectionLost();
      break;
    case gs::kUserLeft:
      // Only the opponent leaving the match room ends the match: strangers
      // come and go, and the opponent leaves the lobby room for the match room.
      if (fromOpponent && SameNickname(lobby_.currentRoom, lobby_.matchRoom)) ConnectionLost();
      break;
    case gs::kUserGone:
      // A command bounced: the opponent is no longer there.
      if (fromOpponent) ConnectionLost();
      break;
    case gs::kPeerNotAnswering:
      // The opponent's program stopped (a sleeping laptop keeps its connection open).
      if (fromOpponent) ConnectionLost();
      break;
    case gs::kCannotJoin:
      // The opponent may still be making the match room; the next command
      // from it tries again.
      if (lobby_.state == kPlaying && SameNickname(text.substr(0, text.find('\r')), lobby_.matchRoom))
        joinMatchRoom_ = true;
      break;
    default:
      break;
  }
}

void NetworkPlay::ConnectionLost() {
  if (lobby_.state == kPlaying) {
    // The peer's last moves came before it left; they belong to the game saved.
    HandleGameCommands();
    SaveAfterConnectionLoss();
  }
  Disconnect();
}

// ---- Receiving ----------------------------------------------------------------

void NetworkPlay::ReceiveGameCommand(const GameServerEvent& event) {
  // Only the opponent's commands play on the opponent's seat: a fragment from
  // anyone else never reaches the buffer, where it could join the opponent's next command.
  if (!SameNickname(event.sender, game_.state.opponentName)) return;
  const std::string text = CommandText(event.message);
  if (!ledger_.TextArrived(text)) return;  // a command that came again
  if (std::exchange(joinMatchRoom_, false)) lobby_.EnterMatchRoom();
  ++traffic_.received;
  if (awaitingPeer_) {
    const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - lastSent_;
    traffic_.roundTripsMs.push_back(waited.count());
    awaitingPeer_ = false;
  }
  incoming_.Append(text);
  if (!deferCommands()) PostHandleCommands();
}

void NetworkPlay::PostHandleCommands() {
  loop_.Post([this] { Guarded([this] { HandleGameCommands(); }); });
}

void NetworkPlay::HandleGameCommands() {
  // A handler entered again from a dialog's loop leaves the commands to the one running.
  if (processing_ || deferCommands()) return;
  processing_ = true;
  while (incoming_.HoldsCommand() && !deferCommands()) {
    const std::string command = incoming_.CutCommand();
    CommandReader reader(command);
    while (reader.MoreCommands()) {
      const std::string word = reader.ReadField();
      const PeerToken token = TokenFromWord(word);
      const std::optional<std::vector<std::string>> fields = reader.ReadFields(token);
      if (!fields) break;  // too few fields: the command is dropped whole
      if (!Apply(token, word, *fields)) {
        processing_ = false;
        return;
      }
    }
    ledger_.Applied();
  }
  processing_ = false;
  ConfirmApplied();
}

// What has been applied is confirmed now, unless a command of ours already did.
void NetworkPlay::ConfirmApplied() {
  const GameState& s = game_.state;
  if (!s.networkGameActive) return;
  if (const std::optional<Envelope> confirmation = ledger_.DueConfirmation())
    server_.GS_EnvelopedCommand(s.opponentName, "", *confirmation);
}

bool NetworkPlay::Apply(PeerToken token, const std::string& word, const std::vector<std::string>& fields) {
  switch (token) {
    case PeerToken::Chat:
      host_.ChatLine(fields[0].substr(0, kChatLineLimit), true);
      return true;
    case PeerToken::PlayerId:
      return ReceivePlayerId(fields);
    case PeerToken::Rules:
      if (PeerFieldsInRange(token, fields)) ReceiveRules(fields);
      return true;
    case PeerToken::LoadGame:
      ResumeMatch(JoinFields(fields), ledger_.Applying());
      return true;
    case PeerToken::Deal:
      return ReceiveDeal(word, fields);
    default:
      ApplyPeerCommand(game_, word, fields);
      return true;
  }
}

bool NetworkPlay::ReceivePlayerId(const std::vector<std::string>& fields) {
  GameState& s = game_.state;
  host_.PrepareRuleDifferences();
  // The peer's name is the one the server vouches for; a different one would
  // send this side's moves to somebody else.
  if (SameNickname(fields[0], s.opponentName)) s.opponentName = fields[0];
  if (fields[1] != kVersionTag) {
    game_.host.MessageBox(MessageKind::Information, VersionMismatchText(), Buttons::Ok);
    s.networkRole = NetworkRole::None;
    Disconnect();
    return false;
  }
  s.networkGameActive = true;
  SetConnectionStatus(2);
  // A second "PLAYERID" must not make the network level the one to return to.
  if (s.options.level != kNetworkLevel) s.options.localLevel = s.options.level;
  s.options.level = kNetworkLevel;
  if (s.networkRole == NetworkRole::Invited) Send(PeerToken::PlayerId, s.ownName + '\xFE' + std::string(kVersionTag));
  Send(PeerToken::Rules, EncodeRules(s.rules));
  if (s.networkRole == NetworkRole::Inviter) DealHand(game_, false);
  host_.ChatLine("Connection established with " + s.opponentName + ". " + std::string(kChatWindowHint), false);
  return true;
}

// A deal that cannot be used leaves this table apart from the dealer's, so
// that every later move would play on other cards: the player hears why the
// match ends, and the commands after it stay unplayed.
bool NetworkPlay::ReceiveDeal(const std::string& word, const std::vector<std::string>& fields) {
  if (!PeerFieldsInRange(PeerToken::Deal, fields)) {
    game_.host.MessageBox(MessageKind::Warning, DealRefusedText(game_.state.opponentName), Buttons::Ok);
    Disconnect();
    return false;
  }
  matchHandOnTable_ = true;
  ApplyPeerCommand(game_, word, fields);
  return true;
}

void NetworkPlay::ReceiveRules(const std::vector<std::string>& fields) {
  if (!game_.state.networkGameActive) return;
  CompareWithPeer(JoinFields(fields));
}

void NetworkPlay::CompareWithPeer(const std::string& peerRules) {
  if (!game_.state.networkGameActive) return;
  const RuleComparison comparison = CompareRules(EncodeRules(game_.state.rules), peerRules);
  opponentRules_ = comparison.opponentRules;
  host_.ShowRuleDifferences(comparison.rows);
}

// ---- Sending ------------------------------------------------------------------

void NetworkPlay::Send(PeerToken token, const std::string& payload) { SendGameCommand(token, payload); }

void NetworkPlay::SendGameCommand(PeerToken token, const std::string& payload) {
  if (!game_.state.networkGameActive) return;
  SendText(token, BuildCommand(token, payload));
}

void NetworkPlay::SendText(PeerToken token, const std::string& text) {
  const GameState& s = game_.state;
  if (token == PeerToken::Deal || token == PeerToken::LoadGame) matchHandOnTable_ = true;
  Envelope envelope = ledger_.Send(token, text);
  if (token == PeerToken::LoadGame && loadedLedger_) AddResume(envelope, *std::exchange(loadedLedger_, std::nullopt));
  server_.GS_EnvelopedCommand(s.opponentName, text, envelope);
  // The peer has the loaded table first, then the next hand.
  if (token == PeerToken::LoadGame) loop_.Post([this] { Guarded([this] { DealIfHandOver(); }); });
  ++traffic_.sent;
  lastSent_ = std::chrono::steady_clock::now();
  awaitingPeer_ = true;
}

void NetworkPlay::SavedGameLoaded(const std::string& file) {
  loadedLedger_ = game_.state.networkGameActive ? ReadLedgerBeside(file) : std::nullopt;
  if (loadedLedger_) RestorePointsBeforeTurn(game_.state, *loadedLedger_, false);
}

void NetworkPlay::DeferCommands() { deferForHandEnd_ = true; }

void NetworkPlay::PostProcessCommands() {
  deferForHandEnd_ = false;
  PostHandleCommands();
}

void NetworkPlay::SetEngineRunning(bool running) {
  engineRunning_ = running;
  if (!running) PostHandleCommands();
}

void NetworkPlay::SendChat(const std::string& text) {
  const GameState& s = game_.state;
  if (s.networkRole == NetworkRole::None) return;
  const std::string line = MatchChatLine(s.ownName, text);
  Send(PeerToken::Chat, line);
  host_.ChatLine(line, false);
}

void NetworkPlay::AdoptOpponentRules() {
  GameState& s = game_.state;
  s.rules = RulesFromFields(opponentRules_, s.rules);
  Send(PeerToken::Rules, EncodeRules(s.rules));
  host_.HideRuleDifferences();
}

void NetworkPlay::AnnounceRules() {
  if (!game_.state.networkGameActive) return;
  Send(PeerToken::Rules, EncodeRules(game_.state.rules));
  if (!opponentRules_.empty()) CompareWithPeer(opponentRules_);
}

void NetworkPlay::ShowRuleDifferences() { CompareWithPeer(opponentRules_); }

// ---- The match ----------------------------------------------------------------

void NetworkPlay::SetConnectionStatus(int status) {
  connectionStatus_ = status;
  const std::string texts[] = {std::string(kStatusNotConnected), std::string(kStatusWaiting),
                               std::string(kStatusEstablished) + game_.state.opponentName};
  host_.ShowConnectionStatus(texts[status]);
}

void NetworkPlay::StartMatch() {
  GameState& s = game_.state;
  s.networkGameActive = true;
  matchHandOnTable_ = false;
  opponentRules_.clear();
  ledger_.Start();
  loadedLedger_.reset();
  server_.GS_WatchPeer(s.opponentName);
  host_.MatchStarted(s.networkRole, s.opponentName);
  s.opponentTotal = 0;
  s.humanTotal = 0;
  if (s.networkRole == NetworkRole::Inviter) Send(PeerToken::PlayerId, s.ownName + '\xFE' + std::string(kVersionTag));
  SetConnectionStatus(1);
  host_.ShowLobbyActive(false);
}

void NetworkPlay::Disconnect() {
  GameState& s = game_.state;
  const bool matchRan = s.networkGameActive;
  s.networkRole = NetworkRole::None;
  SetConnectionStatus(0);
  host_.ShowLobbyActive(false);
  lobby_.state = kOffline;
  server_.GS_Disconnect();
  if (matchRan) host_.MatchEnded();
  incoming_.Clear();
  ledger_.DropPending();
  joinMatchRoom_ = false;
  deferForHandEnd_ = false;
  matchHandOnTable_ = false;
  opponentRules_.clear();
  if (match_.storedRules) s.rules = match_.storedRules();
  s.options.level = s.options.localLevel;
  // The match is over before the computer takes the seat, so that the end of
  // a hand it plays deals the next one.
  s.networkGameActive = false;
  // A match that ended before its first deal leaves the table as it was;
  // where nothing was ever dealt, a local game begins.
  if (matchRan && (s.turnPhase == kPhaseHandOver || !TableDealt(s))) DealHand(game_, false);
  else if (s.opponentsTurn) StartComputerTurn(game_);
}

void NetworkPlay::DisconnectCommand() {
  if (game_.state.networkGameActive &&
      game_.host.MessageBox(MessageKind::Confirmation, std::string(kMsgDisconnectQuestion), Buttons::YesNo) !=
          Answer::Yes)
    return;
  Disconnect();
  game_.state.opponentsTurn = false;
}

std::string NetworkPlay::LostMatchFile() const {
  const GameState& s = game_.state;
  return (match_.dataFolder / MakeSaveFileName(s.ownName + "_" + s.opponentName)).string();
}

bool NetworkPlay::SaveAfterConnectionLoss() {
  const GameState& s = game_.state;
  SaveContext context;
  context.programFolder = match_.dataFolder;
  context.resumePending = true;
  context.keepResumeFile = true;
  context.resumeFile = LostMatchFile();
  const std::string file = context.resumeFile;
  const bool saved = SaveGame(game_, context, {});
  // Which of our commands the peer had confirmed, and how many of its own are
  // on this table: a resumed match brings both tables to the newer one. The
  // game is saved whole without it.
  if (saved) {
    LedgerRecord record = ledger_.record();
    record.humanPointsBeforeTurn = s.humanPointsBeforeTurn;
    record.opponentPointsBeforeTurn = s.opponentPointsBeforeTurn;
    WriteLedgerBeside(file, record);
  }
  game_.host.MessageBox(MessageKind::Information,
                        saved ? ConnectionLostText(s.opponentName, file) : ConnectionLostUnsavedText(s.opponentName),
                        Buttons::Ok);
  return saved;
}

// ---- A resumed match ----------------------------------------------------------

void NetworkPlay::ResumeMatch(const std::string& payload, const Envelope& envelope) {
  const std::optional<LedgerRecord> loaded = ResumeFrom(envelope);
  std::string ownText;
  const std::optional<LedgerRecord> own = ReadLedgerBeside(LostMatchFile(), &ownText);
  ResumePlan plan = PlanResume(loaded, own);
  if (plan.loadOwnGame && !LoadOwnLostMatch(ownText)) plan = {};
  if (plan.loadOwnGame) {
    RestorePointsBeforeTurn(game_.state, *own, false);
    matchHandOnTable_ = true;
    host_.ChatLine(std::string(kOwnSaveResumedText), false);
  } else if (ApplyLoadGamePayload(game_, payload)) {
    if (loaded) RestorePointsBeforeTurn(game_.state, *loaded, true);
    matchHandOnTable_ = true;
  }
  for (const std::string& text : plan.resend)
    SendText(TokenFromWord(text.substr(0, text.find_first_of("\xFE\xFF"))), text);
  DealIfHandOver();
}

// A table loaded at the end of a hand has had that end on the side that
// saved it; the inviting side deals the next hand, as after its own end of a
// hand, or the match would wait for ever. (The end of a hand is the saving
// side's phase: after a "LOADGAME" it is the receiver's opponent phase.)
void NetworkPlay::DealIfHandOver() {
  const GameState& s = game_.state;
  const bool handOver = s.turnPhase == kPhaseHandOver || s.opponentPhase == kPhaseHandOver;
  if (s.networkGameActive && s.networkRole == NetworkRole::Inviter && handOver && s.options.dealNextHand) DealHand(game_, false);
}

// Our save of the lost match, without a "LOADGAME": the peer gets the moves it lacks instead.
bool NetworkPlay::LoadOwnLostMatch(const std::string& text) {
  SaveContext context;
  context.programFolder = match_.dataFolder;
  context.resumeFile = LostMatchFile();
  context.tellPeer = false;
  return LoadSavedGameText(game_, context, text);
}

}  // namespace meldora
