#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/game_server.h"
#include "core/rules/host.h"

namespace meldora {

using Envelope = GameServerApi::Envelope;

// One of our commands, kept until the peer confirms it.
struct SentCommand {
  std::uint32_t number = 0;
  std::string text;  // as sent: the token, 0xFE, the payload, 0xFF
  bool operator==(const SentCommand&) const = default;
};

// How far the two sides of a match got with each other's commands: what the
// save of a lost match keeps beside the game, and what a resumed match
// compares.
struct LedgerRecord {
  std::string stream;  // our commands' stream in that match; empty: no match
  std::uint32_t sent = 0;
  std::uint32_t confirmed = 0;  // ours 1..confirmed are on the peer's table
  std::uint32_t lastMove = 0;   // our last command that changed the table
  std::string peerStream;       // empty: the peer numbered nothing
  std::uint32_t received = 0;   // the peer's 1..received are on our table
  std::vector<SentCommand> unconfirmed;  // ours after `confirmed`, in order
  // The points each seat had melded when its turn began (a going out without
  // them earns the double bonus), which the saved game does not hold: a
  // match resumed in the middle of a turn needs them on both sides.
  int humanPointsBeforeTurn = 0;
  int opponentPointsBeforeTurn = 0;
  bool operator==(const LedgerRecord&) const = default;
};

// True for the commands that change the table (a chat line, the handshake and
// the rules leave it as it is).
bool ChangesTable(PeerToken token);

// The commands of a running match, counted in an envelope beside each text:
// ours are numbered in a stream of our own and kept until the peer confirms
// them; the peer's are confirmed once they have been applied to our table,
// in the envelope of our next command or in one of its own. A peer that
// sends no envelopes is played with as before, and confirms nothing.
class CommandLedger {
 public:
  // A match begins: a new stream of ours, nothing of the peer's yet.
  void Start();

  // Our command: numbered and kept; the envelope to send beside it.
  Envelope Send(PeerToken token, const std::string& text);
  // The envelope of a confirmation alone, when we have applied more of the
  // peer's commands than we have confirmed.
  std::optional<Envelope> DueConfirmation();

  // The peer's envelope (event 2122): what it confirms of ours counts at
  // once; its number waits for the text that follows it.
  void EnvelopeArrived(const Envelope& envelope);
  // The peer's text (event 2121); false when it repeats one that is already
  // here, and is to be dropped.
  bool TextArrived(const std::string& text);
  // The envelope of the peer's command applied next (empty when it had none).
  const Envelope& Applying() const;
  // The peer's next command (up to its 0xFF) has been applied.
  void Applied();
  // The peer's texts not yet applied are dropped with them.
  void DropPending();

  const LedgerRecord& record() const { return record_; }

 private:
  struct Pending {
    std::uint32_t number = 0;  // 0: the text came without one
    int commands = 0;          // the 0xFF it holds
    Envelope envelope;
  };

  LedgerRecord record_;
  std::optional<Envelope> arrived_;
  std::uint32_t highestArrived_ = 0;
  std::uint32_t confirmationSent_ = 0;
  std::deque<Pending> pending_;
};

// The envelope of event 2122: its message, name=value fields separated by blanks.
Envelope EnvelopeOfEvent(const GameServerEvent& event);
// An envelope field that holds a number; nothing when absent or no number.
std::optional<std::uint32_t> EnvelopeNumber(const Envelope& envelope, const std::string& name);
std::string EnvelopeText(const Envelope& envelope, const std::string& name);

}  // namespace meldora
