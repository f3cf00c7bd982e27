#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/rules/host.h"

namespace meldora {

class SettingsStore;
class TreeUpdate;

// ---- High scores -----------------------------------------------------------
struct HighScoreEntry {
  int score = 0;  // never negative; 0 is an empty place
  std::string date;
  std::string name;
  bool operator==(const HighScoreEntry&) const = default;
};

enum ScoreKind : int { kHandScore = 0, kMatchScore = 1 };
inline constexpr int kPlaces = 10;
inline constexpr int kRecordLevels = 4;
// Level names as stored and shown; the fourth is the level of a network match.
inline constexpr std::array<const char*, kRecordLevels> kRecordLevelNames = {"Beginner", "Advanced", "Expert",
                                                                             "NetworkGame"};

using HighScoreList = std::array<HighScoreEntry, kPlaces>;
struct HighScoreTable {
  std::array<HighScoreList, kRecordLevels> levels;
};

// Where a new score goes in a list, 1..10, or 0 when it does not make it.
// Equal scores keep the older entry above.
int HighScorePlace(const HighScoreList& list, int score);

// ---- Players ---------------------------------------------------------------
class WinRatio {
 public:
  WinRatio(int w = 0, int l = 0) : wins(w), losses(l) {}
  int wins;
  int losses;
  // The share of games won in per cent, halves to even; "?" before the first game.
  std::string RatioText() const;
};

struct Player {
  std::string name;
  WinRatio record;
};

// One stored player line: name "," wins "," losses.
Player ParsePlayer(const std::string& text);
std::string FormatPlayer(const Player& player);

// The player list as a write transaction finds it in the user's store, and the
// list written back whole: the current player first, then the others in order.
std::vector<Player> ReadStoredPlayers(const TreeUpdate& update);
void WriteStoredPlayers(TreeUpdate& update, const std::vector<Player>& players, int currentPlayer);

// ---- The records kept across games ------------------------------------------
// Reads and writes them through the settings store; asks for names, plays the
// high-score sound and shows the high-score window through the host. Other
// copies of the game may write the same records at any time: every write reads
// what is stored, adds this copy's change to it and writes it back in one
// transaction, and this copy then holds what was stored.
class Records {
 public:
  Records(SettingsStore& store, Host& host);

  // Reads the player list and both high-score tables, as at start-up.
  void Load();

  std::vector<Player> players;
  int currentPlayer = -1;
  HighScoreTable handScores;
  HighScoreTable matchScores;
  bool showHighscores = true;
  // Dates of new entries and match-history lines; replaced in tests.
  std::function<std::string()> today;
  std::function<std::string()> now;

  std::string CurrentPlayerName() const;
  // Stores the games counted since the last save into the stored list, the
  // current player first.
  void SavePlayers();
  // Forgets a player's wins and losses, here and in the stored list.
  void ResetPlayer(int index);

  // Enters a hand (kind 0) or match (kind 1) result; returns its place or 0.
  int RecordHighScore(int kind, int value, RecordsContext& context);
  void ClearHighScores(int kind, int level);
  HighScoreTable& Table(int kind) { return kind == kHandScore ? handScores : matchScores; }

  void CountGameResult(int humanTotal, int opponentTotal);
  void AddMatchHistory(int playerTotal, int opponentTotal, const std::string& player, const std::string& opponent);
  // The hundred lines, newest first, empty ones included.
  std::vector<std::string> MatchHistory() const;

 private:
  // Enters the entry into the stored list of its level and takes that list
  // over; its place there, or 0.
  int StoreEntry(int kind, int level, const HighScoreEntry& entry);
  // Applies change to the stored player list (this copy's list when none is
  // stored) and takes the list over; false when the store did not take it.
  bool ChangePlayers(const std::function<void(std::vector<Player>& players)>& change);
  // The list without the games counted but not stored yet.
  std::vector<Player> ListAsStored() const;
  static std::string LevelKey(int kind, int level);

  SettingsStore& store_;
  Host& host_;
  // Games counted but not stored yet, by player name: wins and losses.
  std::map<std::string, std::pair<int, int>> uncounted_;
};

}  // namespace meldora
