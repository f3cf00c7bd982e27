/*
 * Keeps the player list with win and loss counts, the hand and match highscore tables per level,
 * and the match history, all in the settings store. Load fills everything at start. Players are
 * stored as numbered "name,wins,losses" values with the current one first, and each level as
 * Score, Name and Date values per place. History is a fixed list of lines that shifts down by one
 * for each new match, and RecordHighScore inserts a score, may ask for a name and shows the table.
 */
#include "records/records.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "settings/registry_meldora.h"

namespace meldora {

namespace {

// Match0 holds the newest history line and Match99 the oldest.
constexpr int kHistoryLines = 100;
constexpr const char* kPlayerNamesKey = "Player Names";

// Formats the current local time; today and now use it with the locale's date and date-time
// formats.
std::string LocalTime(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

// The empty text is refused explicitly, and any trailing character fails.
bool ParseInt(const std::string& text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string PlayerValue(int n) { return std::string(kPlayerNamesKey) + "\\PlayerName" + std::to_string(n); }

std::string HistoryValue(int n) { return "MatchHistory\\Match" + std::to_string(n); }

}  // namespace

// Returns the 1-based place a score earns in a list sorted from highest, or 0 when it does not
// beat the last place. A tie places after the equal entry: in 50, 40, 30, 20, a new 30 takes place
// 4.
int HighScorePlace(const HighScoreList& list, int score) {
  if (list[kPlaces - 1].score >= score) return 0;
  int place = kPlaces;
  while (place > 1 && list[place - 2].score < score) --place;
  return place;
}

std::string TWinRatio::RatioText() const {
  const int games = wins + losses;
  if (games == 0) return "?";
  // Rounds to the nearest whole percent, so 2 wins of 3 games give "67".
  return std::to_string(static_cast<long>(std::nearbyint(wins * 100.0 / games)));
}

// Parses "name,wins,losses". A missing or bad wins field leaves both counts 0, and a bad losses
// field leaves only losses at 0, so "Ann,3" gives 3 wins and 0 losses.
Player ParsePlayer(const std::string& text) {
  Player player;
  const size_t first = text.find(',');
  player.name = text.substr(0, first);
  if (first == std::string::npos) return player;
  const size_t second = text.find(',', first + 1);
  const std::string winsText = text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
  const std::string lossesText = second == std::string::npos ? "" : text.substr(second + 1);
  int wins = 0;
  int losses = 0;
  if (!ParseInt(winsText, wins)) return player;  // both counters stay 0
  if (!ParseInt(lossesText, losses)) losses = 0;
  player.record = TWinRatio(wins, losses);
  return player;
}

std::string FormatPlayer(const Player& player) {
  return player.name + "," + std::to_string(player.record.wins) + "," + std::to_string(player.record.losses);
}

Records::Records(TRegistryMeldora& store, Host& host)
    : today([] { return LocalTime("%x"); }), now([] { return LocalTime("%x %X"); }), store_(store), host_(host) {}

std::string Records::LevelKey(int kind, int level) {
  return std::string(kRecordLevelNames[level]) + (kind == kMatchScore ? "Match" : "");
}

// Player values are read from PlayerName1 upward until the first empty one, so a gap ends the
// list. The first stored player becomes current.
void Records::Load() {
  players.clear();
  for (int n = 1;; ++n) {
    const std::string text = store_.ReadSettingString(PlayerValue(n));
    if (text.empty()) break;
    players.push_back(ParsePlayer(text));
  }
  currentPlayer = players.empty() ? -1 : 0;
  showHighscores = store_.ReadSettingBool("Settings\\Show Highscores");
  for (int kind : {kHandScore, kMatchScore}) {
    for (int level = 0; level < kRecordLevels; ++level) {
      const std::string key = LevelKey(kind, level);
      for (int place = 1; place <= kPlaces; ++place) {
        HighScoreEntry& entry = Table(kind).levels[level][place - 1];
        const std::string n = std::to_string(place);
        entry.score = store_.ReadSettingInt(key + "\\Score" + n, 0);
        entry.name = store_.ReadSettingString(key + "\\Name" + n, "");
        entry.date = store_.ReadSettingString(key + "\\Date" + n, "");
      }
    }
  }
}

std::string Records::CurrentPlayerName() const {
  return currentPlayer >= 0 && currentPlayer < static_cast<int>(players.size()) ? players[currentPlayer].name
                                                                                  : "Player";
}

void Records::SavePlayers() {
  // Nothing is written when there is no current player.
  if (currentPlayer >= 0) StorePlayerList();
}

// Rewrites the whole key with the current player as PlayerName1 and the rest in list order, so the
// next Load makes it current again. Numbers come from the count already added, which leaves no
// gaps.
void Records::StorePlayerList() {
  std::vector<std::pair<std::string, RegValue>> values;
  const auto add = [&](const Player& player) {
    values.emplace_back(PlayerValue(static_cast<int>(values.size()) + 1), RegValue::Sz(FormatPlayer(player)));
  };
  if (currentPlayer >= 0) add(players[currentPlayer]);
  for (size_t i = 0; i < players.size(); ++i)
    if (static_cast<int>(i) != currentPlayer) add(players[i]);
  store_.ReplaceKey(kPlayerNamesKey, values);
}

void Records::ResetPlayer(int index) {
  // index must be a valid player position; it is used without a check.
  players[index].record = TWinRatio();
  StorePlayerList();
}

// value is negative when the opponent won a network hand or match, and outside network games only
// positive values are entered. Returns the place taken, or 0 when none.
int Records::RecordHighScore(int kind, int value, RecordsContext& context) {
  if (!context.network && value <= 0) return 0;  // outside network games only wins count
  if (value == 0 || context.level < 0 || context.level >= kRecordLevels) return 0;
  HighScoreList& list = Table(kind).levels[context.level];
  const int score = value < 0 ? -value : value;
  const int place = HighScorePlace(list, score);
  if (place == 0) return 0;
  // Entries from the place downward move down by one, and the last one falls off.
  for (int i = kPlaces - 1; i > place - 1; --i) list[i] = list[i - 1];
  HighScoreEntry& entry = list[place - 1];
  entry.score = score;
  entry.date = today();
  if (value < 0) {
    entry.name = context.opponentName;  // a lost network hand or match
  } else {
    if (showHighscores) {
      host_.PlaySoundEvent(5);
      // The name is asked at most once per context, so later records in the same context reuse the
      // answer. An empty answer keeps the previous name.
      if (!context.nameAsked) {
        const std::string title = kind == kHandScore ? "Hand Score in Highscore List" : "Match Score in Highscore List";
        const std::string answer = host_.InputBox(title, "Enter your name:", context.playerName);
        if (!answer.empty()) context.playerName = answer;
        context.nameAsked = true;
      }
    }
    entry.name = context.playerName;
  }
  if (showHighscores) host_.ShowHighScores(context.level, kind, place);
  WriteLevel(kind, context.level);
  return place;
}

// All three values of every place go in one WriteValues call.
void Records::WriteLevel(int kind, int level) {
  const std::string key = LevelKey(kind, level);
  const HighScoreList& list = Table(kind).levels[level];
  std::vector<std::pair<std::string, RegValue>> values;
  for (int place = 1; place <= kPlaces; ++place) {
    const std::string n = std::to_string(place);
    values.emplace_back(key + "\\Score" + n, RegValue::Dword(list[place - 1].score));
    values.emplace_back(key + "\\Name" + n, RegValue::Sz(list[place - 1].name));
    values.emplace_back(key + "\\Date" + n, RegValue::Sz(list[place - 1].date));
  }
  store_.WriteValues(values);
}

void Records::ClearHighScores(int kind, int level) {
  Table(kind).levels[level] = HighScoreList{};
  store_.DeleteKey(LevelKey(kind, level));
}

// A draw changes neither count. The counts reach the store only when the players are saved.
void Records::CountGameResult(int humanTotal, int opponentTotal) {
  if (currentPlayer < 0) return;
  TWinRatio& record = players[currentPlayer].record;
  if (humanTotal > opponentTotal) ++record.wins;
  else if (humanTotal < opponentTotal) ++record.losses;
}

void Records::AddMatchHistory(int playerTotal, int opponentTotal, const std::string& player,
                              const std::string& opponent) {
  // Equal totals name "Draw" as the winner.
  const std::string winner = playerTotal > opponentTotal ? player : playerTotal < opponentTotal ? opponent : "Draw";
  char line[1024];
  // snprintf cuts the line at 1023 characters when the names are long.
  std::snprintf(line, sizeof line, "%s: %s - %s: %d - %d, winner: %s", now().c_str(), player.c_str(),
                opponent.c_str(), playerTotal, opponentTotal, winner.c_str());
  // The lines are moved as they are stored when the line is added: another copy of the game
  // may have added its own since this one last looked. The oldest line falls off.
  store_.Update([&](TRegistryUpdate& update) {
    // Copies Match98 to Match99, then on down to Match0 to Match1, so the old Match99 is
    // overwritten. A missing value moves as an empty string.
    for (int i = kHistoryLines - 2; i >= 0; --i)
      update.Write(HistoryValue(i + 1), update.Read(HistoryValue(i)).value_or(RegValue::Sz("")));
    update.Write(HistoryValue(0), RegValue::Sz(line));
  });
}

std::vector<std::string> Records::MatchHistory() const {
  std::vector<std::string> lines;
  // Always returns all 100 lines, newest first, with empty strings for lines not yet written.
  for (int i = 0; i < kHistoryLines; ++i) lines.push_back(store_.ReadSettingString(HistoryValue(i), ""));
  return lines;
}

}  // namespace meldora
