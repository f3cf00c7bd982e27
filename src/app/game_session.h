#pragma once

namespace meldora {

// Where the window's game stands. A lost connection needs no state of its
// own: the match ends and the computer takes the peer's seat, so the session
// goes back to a local game.
enum class SessionState {
  Starting,      // the splash is up: no input reaches the game yet
  LocalGame,     // against the computer
  NetworkMatch,  // against a peer, from the match's start to its end
  ClosePending,  // a close came while a move ran: it follows once the move has returned
  Stopped,       // an internal failure: the game cannot go on, and the window closes
  Closed,
};

// The one state of the window's game, and the moves between states.
class GameSession {
 public:
  SessionState state() const { return state_; }
  bool starting() const { return state_ == SessionState::Starting; }
  bool stopped() const { return state_ == SessionState::Stopped; }
  bool closed() const { return state_ == SessionState::Closed; }
  // The network menu is set up for a match, also while a close waits.
  bool inMatch() const { return Underlying() == SessionState::NetworkMatch; }
  // The window closes as soon as no move runs.
  bool closeWaits() const { return state_ == SessionState::ClosePending || state_ == SessionState::Stopped; }

  void StartUpFinished() {
    if (starting()) state_ = SessionState::LocalGame;
  }
  void MatchStarted() { SetUnderlying(SessionState::NetworkMatch); }
  void MatchEnded() { SetUnderlying(SessionState::LocalGame); }
  void RequestClose() { Leave(SessionState::ClosePending); }
  void Stop() { Leave(SessionState::Stopped); }
  // The close is being handled now: a waiting one is no longer pending.
  void CloseHandled() {
    if (state_ == SessionState::ClosePending) state_ = beforeClose_;
  }
  void Close() { state_ = SessionState::Closed; }

 private:
  SessionState Underlying() const { return closeWaits() ? beforeClose_ : state_; }
  void SetUnderlying(SessionState state) {
    if (closeWaits()) beforeClose_ = state;
    else if (!closed()) state_ = state;
  }
  void Leave(SessionState to) {
    if (closed() || stopped()) return;
    if (!closeWaits()) beforeClose_ = state_;
    state_ = to;
  }

  SessionState state_ = SessionState::Starting;
  SessionState beforeClose_ = SessionState::Starting;
};

}  // namespace meldora
