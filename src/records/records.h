#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/host.h"

namespace meldora {

class TRegistryMeldora;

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
class TWinRatio {
 public:
  TWinRatio(int w = 0, int l = 0) : wins(w), losses(l) {}
  int wins;
  int losses;
  // The share of games won in per cent, halves to even; "?" before the first game.
  std::string RatioText() const;
};

struct Player {
  std::string name;
  TWinRatio record;
};

// One stored player line: name "," wins "," losses.
Player ParsePlayer(const std::string& text);
std::string FormatPlayer(const Player& player);

// ---- The records kept across games ------------------------------------------
// Reads and writes them through the settings store; asks for names, plays the
// high-score sound and shows the high-score window through the host.
class Records {
 public:
  Records(TRegistryMeldora& store, Host& host);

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
  void SavePlayers();
  // Replaces the stored list by this one in one write: the current player
  // first, then the others in list order.
  void StorePlayerList();
  // Forgets a player's wins and losses, rewriting the whole list.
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
  void WriteLevel(int kind, int level);
  static std::string LevelKey(int kind, int level);

  TRegistryMeldora& store_;
  Host& host_;
};

}  // namespace meldora
