#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/protocol/command_ledger.h"
#include "core/rules/game_state.h"

namespace meldora {

// A match whose connection was lost is saved on both sides, and the two
// saves may differ by the commands that were on their way. Beside each such
// save lies its ledger: how far each side got with the other's commands, and
// the texts of our commands the peer had not confirmed. When one side loads
// its save in a new match, the other side compares that save's ledger with
// its own and brings both tables to the newer one.

// The ledger's file beside a saved game.
std::string LedgerFileBeside(const std::string& savedGame);
// Writes the ledger beside the saved game just written; tied to the saved
// game's text, so that a later save of another game under that name leaves
// no ledger that seems to belong to it. Gives the reason when it failed.
std::optional<std::string> WriteLedgerBeside(const std::string& savedGame, const LedgerRecord& record);
// The ledger beside a saved game, when there is one that belongs to the
// file's text as it is now; savedText, when given, receives that text.
std::optional<LedgerRecord> ReadLedgerBeside(const std::string& savedGame, std::string* savedText = nullptr);

// The ledger's text and the way back (nothing for a text that is not one).
std::string LedgerText(const LedgerRecord& record, const std::string& savedText);
std::optional<LedgerRecord> LedgerFromText(const std::string& text, const std::string& savedText);

// What the "LOADGAME" of a loaded save carries in its envelope: the counts of
// that save's ledger and the points before the turn (its unconfirmed texts stay home).
void AddResume(Envelope& envelope, const LedgerRecord& loaded);
std::optional<LedgerRecord> ResumeFrom(const Envelope& envelope);

// The points before the turn from the ledger of a save just loaded: this
// side's own, or the peer's with the seats exchanged.
void RestorePointsBeforeTurn(GameState& s, const LedgerRecord& record, bool peers);

// What the side that receives the "LOADGAME" does.
struct ResumePlan {
  // The loaded save lacks our moves: our own save of that match is the
  // newer table; it replaces the peer's, and the moves go again.
  bool loadOwnGame = false;
  // Our commands the loaded save lacks, as they were sent, in order.
  std::vector<std::string> resend;
  bool operator==(const ResumePlan&) const = default;
};

// loaded: the counts the peer's save carries; own: our save of the match.
// Without both, or for saves of two different matches, the peer's table
// holds, as between programs that keep no ledger.
ResumePlan PlanResume(const std::optional<LedgerRecord>& loaded, const std::optional<LedgerRecord>& own);

}  // namespace meldora
