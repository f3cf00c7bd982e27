/*
 * Keeps the player list with win and loss counts, the hand and match high-score tables of each
 * level, and a hundred-line match history in the settings store. Load fills the public fields.
 * Each later change runs inside store_.Update, which reads the stored figures, applies this copy's
 * change and writes the result back, so running copies add to each other's records. Games counted
 * by CountGameResult wait in uncounted_ until SavePlayers adds them.
 */
#include "store/records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "store/settings_store.h"

namespace meldora {

namespace {

constexpr int kHistoryLines = 100;
constexpr const char* kPlayerNamesKey = "Player Names";

// Uses localtime_r so no shared static tm is touched. today uses the locale's date (%x), and now
// uses date and time (%x %X).
std::string LocalTime(const char* format) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

// True only when the whole text is a decimal int. "12" gives 12. "12a", "" or a number beyond int
// range give false, and value must not be used then.
bool ParseInt(const std::string& text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string PlayerValue(int n) { return std::string(kPlayerNamesKey) + "\\PlayerName" + std::to_string(n); }

std::string HistoryValue(int n) { return "MatchHistory\\Match" + std::to_string(n); }

}  // namespace

// Walks up from the last place while the entry above is strictly lower. With 50,40,30 on top, 35
// stops at place 3, since 40 is not lower. 30 goes to place 4, below the older 30.
int HighScorePlace(const HighScoreList& list, int score) {
  if (list[kPlaces - 1].score >= score) return 0;
  int place = kPlaces;
  while (place > 1 && list[place - 2].score < score) --place;
  return place;
}

std::string WinRatio::RatioText() const {
  const int games = wins + losses;
  if (games == 0) return "?";
  // nearbyint rounds halves to even in the default rounding mode, so 1 win in 8 games is 12.5 and
  // shows "12".
  return std::to_string(static_cast<long>(std::nearbyint(wins * 100.0 / games)));
}

// "Ann,3,2" gives 3 wins and 2 losses, and "Ann" keeps 0 and 0. A bad wins field, as in "Ann,x,2",
// drops the losses too, while a bad or missing losses field only zeroes the losses.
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
  player.record = WinRatio(wins, losses);
  return player;
}

std::string FormatPlayer(const Player& player) {
  return player.name + "," + std::to_string(player.record.wins) + "," + std::to_string(player.record.losses);
}

Records::Records(SettingsStore& store, Host& host)
    : today([] { return LocalTime("%x"); }), now([] { return LocalTime("%x %X"); }), store_(store), host_(host) {}

std::string Records::LevelKey(int kind, int level) {
  // level must be 0..kRecordLevels-1, as it indexes kRecordLevelNames. The level-2 match table
  // lives under ExpertMatch.
  return std::string(kRecordLevelNames[level]) + (kind == kMatchScore ? "Match" : "");
}

void Records::Load() {
  players.clear();
  // Reads PlayerName1 upward until the first empty or missing value, so a gap ends the list.
  for (int n = 1;; ++n) {
    const std::string text = store_.ReadSettingString(PlayerValue(n));
    if (text.empty()) break;
    players.push_back(ParsePlayer(text));
  }
  // WriteStoredPlayers stores the current player first, so the first player read is the current
  // one.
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

std::vector<Player> ReadStoredPlayers(const TreeUpdate& update) {
  std::vector<Player> stored;
  for (int n = 1;; ++n) {
    const std::string text = AsString(update.Read(PlayerValue(n)).value_or(RegValue{})).value_or("");
    if (text.empty()) return stored;
    stored.push_back(ParsePlayer(text));
  }
}

void WriteStoredPlayers(TreeUpdate& update, const std::vector<Player>& players, int currentPlayer) {
  // The whole key is deleted first, so no value from a longer earlier list stays past the new end,
  // where Load would read it as a player.
  update.DeleteKey(kPlayerNamesKey);
  int n = 1;
  const auto add = [&](const Player& player) { update.Write(PlayerValue(n++), RegValue::Sz(FormatPlayer(player))); };
  if (currentPlayer >= 0) add(players[currentPlayer]);
  for (size_t i = 0; i < players.size(); ++i)
    if (static_cast<int>(i) != currentPlayer) add(players[i]);
}

bool Records::ChangePlayers(const std::function<void(std::vector<Player>& players)>& change) {
  // The current player is kept by name, since change may reorder, add or remove entries. -1 is
  // passed when that name is gone.
  const std::string current = currentPlayer >= 0 ? players[currentPlayer].name : std::string();
  std::vector<Player> merged;
  const bool stored = store_.Update([&](TreeUpdate& update) {
    merged = ReadStoredPlayers(update);
    // Nothing stored yet (or only machine-wide defaults): this copy's list is the list.
    if (merged.empty()) merged = ListAsStored();
    change(merged);
    const auto found = std::find_if(merged.begin(), merged.end(), [&](const Player& p) { return p.name == current; });
    WriteStoredPlayers(update, merged, found == merged.end() ? -1 : static_cast<int>(found - merged.begin()));
  });
  if (!stored) return false;
  // Each player keeps its place in this copy's list, which open windows point into; players
  // another copy added come last.
  for (const Player& player : merged) {
    const auto known = std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.name == player.name; });
    if (known != players.end()) known->record = player.record;
    else players.push_back(player);
  }
  return true;
}

// A player shown with 5 wins, 2 of them in uncounted_, appears here with 3. SavePlayers then adds
// the 2 back and stores 5, not 7.
std::vector<Player> Records::ListAsStored() const {
  std::vector<Player> list = players;
  for (Player& player : list) {
    if (const auto counted = uncounted_.find(player.name); counted != uncounted_.end()) {
      player.record.wins -= counted->second.first;
      player.record.losses -= counted->second.second;
    }
  }
  return list;
}

void Records::SavePlayers() {
  if (currentPlayer < 0) return;
  // Another copy may have counted games of its own since this one read the list: this copy's
  // games are added to the stored figures, not written over them.
  const Player me = players[currentPlayer];
  const bool stored = ChangePlayers([&](std::vector<Player>& list) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const Player& p) { return p.name == me.name; });
    if (found == list.end()) {
      list.push_back(me);  // gone from the store meanwhile: back with this copy's record
      return;
    }
    if (const auto counted = uncounted_.find(me.name); counted != uncounted_.end()) {
      found->record.wins += counted->second.first;
      found->record.losses += counted->second.second;
    }
  });
  // On failure the counts stay in uncounted_ for the next save.
  if (stored) uncounted_.clear();
}

void Records::ResetPlayer(int index) {
  const std::string name = players[index].name;
  players[index].record = WinRatio();
  // Dropping the unsaved counts keeps a later SavePlayers from adding games played before the
  // reset.
  uncounted_.erase(name);
  ChangePlayers([&](std::vector<Player>& list) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const Player& p) { return p.name == name; });
    if (found != list.end()) found->record = WinRatio();
    else list.push_back({name, WinRatio()});
  });
}

int Records::RecordHighScore(int kind, int value, RecordsContext& context) {
  // A negative value is the opponent's score in a network game and is entered under the opponent's
  // name.
  if (!context.network && value <= 0) return 0;  // outside network games only wins count
  if (value == 0 || context.level < 0 || context.level >= kRecordLevels) return 0;
  const int score = value < 0 ? -value : value;
  // This copy's table decides whether to go on. StoreEntry checks again against the stored list.
  if (HighScorePlace(Table(kind).levels[context.level], score) == 0) return 0;
  HighScoreEntry entry{score, today(), ""};
  if (value < 0) {
    entry.name = context.opponentName;  // a lost network hand or match
  } else {
    if (showHighscores) {
      host_.PlaySoundEvent(Sound::Highscore);
      // nameAsked limits asking to once per context, and an empty answer keeps the name already
      // there.
      if (!context.nameAsked) {
        const std::string title = kind == kHandScore ? "Hand Score in Highscore List" : "Match Score in Highscore List";
        const std::string answer = host_.InputBox(title, "Enter your name:", context.playerName);
        if (!answer.empty()) context.playerName = answer;
        context.nameAsked = true;
      }
    }
    entry.name = context.playerName;
  }
  const int place = StoreEntry(kind, context.level, entry);
  // This also runs when place is 0 because the stored list rejected the entry.
  if (showHighscores) host_.ShowHighScores(context.level, kind, place);
  return place;
}

int Records::StoreEntry(int kind, int level, const HighScoreEntry& entry) {
  const std::string key = LevelKey(kind, level);
  // For place 3, list[9] takes list[8] and so on down to list[3] taking list[2]. Then list[2]
  // takes the entry, and the old tenth entry is lost.
  const auto enter = [&entry](HighScoreList& list) {
    const int place = HighScorePlace(list, entry.score);
    if (place == 0) return 0;
    for (int i = kPlaces - 1; i > place - 1; --i) list[i] = list[i - 1];
    list[place - 1] = entry;
    return place;
  };
  // Another copy may have entered scores of its own since this one read the list: the entry
  // goes into the list as stored, which is then written back whole.
  HighScoreList merged{};
  int place = 0;
  const bool stored = store_.Update([&](TreeUpdate& update) {
    merged = Table(kind).levels[level];
    // Without a stored Score1 for this level, this copy's list is the base and is written back
    // whole with the entry.
    if (update.Read(key + "\\Score1")) {
      for (int n = 1; n <= kPlaces; ++n) {
        const std::string at = std::to_string(n);
        HighScoreEntry& read = merged[n - 1];
        read.score = AsInt(update.Read(key + "\\Score" + at).value_or(RegValue{})).value_or(0);
        read.name = AsString(update.Read(key + "\\Name" + at).value_or(RegValue{})).value_or("");
        read.date = AsString(update.Read(key + "\\Date" + at).value_or(RegValue{})).value_or("");
      }
    }
    place = enter(merged);
    // Nothing is written when the entry does not make the stored list, and place stays 0.
    if (place == 0) return;
    for (int n = 1; n <= kPlaces; ++n) {
      const std::string at = std::to_string(n);
      update.Write(key + "\\Score" + at, RegValue::Dword(merged[n - 1].score));
      update.Write(key + "\\Name" + at, RegValue::Sz(merged[n - 1].name));
      update.Write(key + "\\Date" + at, RegValue::Sz(merged[n - 1].date));
    }
  });
  HighScoreList& list = Table(kind).levels[level];
  if (stored) {
    list = merged;
    return place;
  }
  // Not stored: this run still shows it.
  return enter(list);
}

void Records::ClearHighScores(int kind, int level) {
  // Deletes the level's key outright, without reading what another copy stored.
  Table(kind).levels[level] = HighScoreList{};
  store_.DeleteKey(LevelKey(kind, level));
}

void Records::CountGameResult(int humanTotal, int opponentTotal) {
  if (currentPlayer < 0 || humanTotal == opponentTotal) return;
  Player& player = players[currentPlayer];
  // operator[] creates a 0,0 pair on first use. The game goes into both the shown record and the
  // pair, so SavePlayers adds only the pair.
  auto& [wins, losses] = uncounted_[player.name];
  if (humanTotal > opponentTotal) {
    ++player.record.wins;
    ++wins;
  } else {
    ++player.record.losses;
    ++losses;
  }
}

void Records::AddMatchHistory(int playerTotal, int opponentTotal, const std::string& player,
                              const std::string& opponent) {
  const std::string winner = playerTotal > opponentTotal ? player : playerTotal < opponentTotal ? opponent : "Draw";
  char line[1024];
  std::snprintf(line, sizeof line, "%s: %s - %s: %d - %d, winner: %s", now().c_str(), player.c_str(),
                opponent.c_str(), playerTotal, opponentTotal, winner.c_str());
  // The lines are moved as they are stored when the line is added: another copy of the game
  // may have added its own since this one last looked. The oldest line falls off.
  store_.Update([&](TreeUpdate& update) {
    // Runs from Match98 down to Match0, so each value is read before it is overwritten. Match99's
    // old line is lost, and a missing value moves on as an empty string.
    for (int i = kHistoryLines - 2; i >= 0; --i)
      update.Write(HistoryValue(i + 1), update.Read(HistoryValue(i)).value_or(RegValue::Sz("")));
    update.Write(HistoryValue(0), RegValue::Sz(line));
  });
}

std::vector<std::string> Records::MatchHistory() const {
  std::vector<std::string> lines;
  // Missing lines read as empty, so there are always 100 entries.
  for (int i = 0; i < kHistoryLines; ++i) lines.push_back(store_.ReadSettingString(HistoryValue(i), ""));
  return lines;
}

}  // namespace meldora
