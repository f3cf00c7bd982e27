/*
 * Turns each line of a script into calls on one Game. RunLine cuts off the comment, splits the
 * rest into blank-separated words and hands them to Dispatch, which routes by the first word to a
 * handler. Handlers that play a move send the same mouse clicks and key presses the table would
 * receive, at places taken from the table geometry or from the card's own coordinates, so the
 * rules code runs as in interactive play. Rule and option changes are checked in full on copies
 * before anything is stored. A rejected line comes back as BadInput and leaves the game unchanged.
 */
#include "script_runner.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include "core/input/input.h"
#include "core/players/search/hint.h"
#include "core/players/strategy.h"
#include "core/savegame/saved_game.h"
#include "state_view.h"

namespace meldora {

namespace {

// Bad carries the message of a rejected line; Done is the default result, status Done with an
// empty message.
LineResult Bad(const std::string& message) { return {LineStatus::BadInput, message}; }
LineResult Done() { return {}; }

// Accepts only when the whole text is a decimal number: from_chars must succeed and consume every
// character, so "12x", "" and " 12" fail while "-3" passes. value may be written even when the
// check fails, so callers read it only on true.
bool ParseInt(const std::string& text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "9S" or "9S/1"; deck is -1 when the pack is not named.
bool ParseCardRef(const std::string& text, StockPick& pick) {
  std::string name = text;
  pick.deck = -1;
  // With a slash, the pack after it must be exactly "0" or "1": "9S/1" gives pack 1, while "9S/2"
  // and "9S/" fail. Without one, either pack matches.
  if (const size_t slash = text.find('/'); slash != std::string::npos) {
    const std::string pack = text.substr(slash + 1);
    if (pack != "0" && pack != "1") return false;
    pick.deck = pack[0] - '0';
    name = text.substr(0, slash);
  }
  // A code of 0 marks a name ParseCardCode did not recognise.
  pick.code = ParseCardCode(name);
  return pick.code != 0;
}

// Returns the index of the first card in pile order whose code matches, and whose pack matches
// when the pick names one. With a column of 0 or more, the card must also lie in that meld column,
// and s must then be given. Returns -1 when nothing matches.
int FindCard(const CardPile& pile, const StockPick& pick, int column = -1, const GameState* s = nullptr) {
  for (int i = 0; i < pile.count; ++i) {
    const Card& c = pile.cards[i];
    if (c.code != pick.code || (pick.deck >= 0 && c.deck != pick.deck)) continue;
    if (column >= 0 && MeldColumnOf(*s, c) != column) continue;
    return i;
  }
  return -1;
}

// Meld columns by their rank key: 4..9, 10, J, Q, K, A, and W for the wild cards.
int ColumnFromKey(const std::string& key) {
  // "4" gives column 3 and "A" gives 13. "3" is accepted as well and gives 2. Any other key,
  // lower-case letters included, gives -1.
  static const std::map<std::string, int> columns = {
      {"4", 3}, {"5", 4}, {"6", 5},  {"7", 6},  {"8", 7},  {"9", 8},  {"10", 9},
      {"J", 10}, {"Q", 11}, {"K", 12}, {"A", 13}, {"W", 1}, {"3", 2},
  };
  const auto it = columns.find(key);
  return it == columns.end() ? -1 : it->second;
}

// Every word from index from on must be "shift" or "ctrl"; one unknown word rejects the whole
// line. With from past the end the result is true and mods is left unchanged.
bool ParseModifiers(const std::vector<std::string>& words, size_t from, Modifiers& mods) {
  for (size_t i = from; i < words.size(); ++i) {
    if (words[i] == "shift") mods.shift = true;
    else if (words[i] == "ctrl") mods.ctrl = true;
    else return false;
  }
  return true;
}

// The file dialog answered with the file the script names.
ChooseFile ChosenFile(const std::string& word) {
  // The name is unescaped once, when the command is read. The returned chooser ignores the
  // dialog's argument and answers every call with that file, so the save or load runs without a
  // question.
  return [file = Unescape(word)](const std::string&) { return std::optional<std::string>(file); };
}

// The budget of `hint` and `review`: nodes=N, else about 200 ms on one core.
bool ParseNodes(const std::vector<std::string>& w, int& nodes) {
  // A bare command gets 2000 nodes, and "nodes=500" gives 500. "nodes=0", "nodes=", a second word
  // of any other form, and three or more words all fail.
  constexpr int kDefaultNodes = 2000;
  nodes = kDefaultNodes;
  if (w.size() == 1) return true;
  return w.size() == 2 && w[1].rfind("nodes=", 0) == 0 && ParseInt(w[1].substr(6), nodes) && nodes >= 1;
}

// Splits on any run of whitespace, so repeated blanks or tabs never give empty words.
std::vector<std::string> SplitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

// Members are built in declaration order. log_ takes the caller's stream buffer and out_ writes
// through log_. host_, random_ and game_ come after the members they refer to. The seed makes the
// same script deal the same hands.
ScriptRunner::ScriptRunner(std::ostream& out, std::uint64_t seed, const NetworkParts* network)
    : log_(out.rdbuf()), out_(&log_), seed_(seed), host_(out_), random_(seed), game_(host_, random_, PlayComputerTurn) {
  // Who draws first in the first hand is a coin toss.
  game_.state.humanStartsNext = random_.Below(2) == 1;
  // The game reports the human's decisions to record_, which `review` reads later.
  game_.watch = &record_;
  SetColumnOrigins(game_.state);
  // Without network parts the runner plays offline: network_ stays null, and Rules sends no
  // announcement.
  if (!network) return;
  parts_ = *network;
  networkLines_ = std::make_unique<NetworkLines>(out_);
  const LobbyServices lobby{*parts_.server,      *parts_.loop,         *networkLines_,
                            host_,               *parts_.http,         parts_.webServer,
                            parts_.proxy,        parts_.accountPassword, parts_.saveNickname};
  MatchServices match;
  // The match reads the rules the script last set, not the rules of the current state. A stop
  // reported by the match is kept in stopped_, and RunLine returns it after the current line.
  match.storedRules = [this] { return scriptRules_; };
  match.dataFolder = parts_.dataFolder;
  match.stopped = [this](const std::string& text) { stopped_ = text; };
  network_ = std::make_unique<NetworkPlay>(game_, lobby, match);
  host_.ConnectNetwork(network_.get());
}

// Clears the host's pointer before any member is destroyed. Anything the host does while network_
// and the other members are torn down then no longer goes to NetworkPlay.
ScriptRunner::~ScriptRunner() { host_.ConnectNetwork(nullptr); }

LineResult ScriptRunner::RunLine(const std::string& line) {
  // Everything from the first '#' is comment, so a '#' inside a word must be written escaped. A
  // blank or comment-only line gives no words and is Done.
  const std::string text = line.substr(0, line.find('#'));
  const Words words = SplitWords(text);
  if (words.empty()) return Done();
  try {
    LineResult result = Dispatch(words, text);
    // A stop recorded by network play during the line overrides the handler's result. A quit
    // requested through the host changes only a successful result to Quit, so errors are kept. A
    // GameStopped thrown inside the game becomes the same Stopped result.
    if (!stopped_.empty()) return {LineStatus::Stopped, stopped_};
    if (result.status == LineStatus::Done && host_.quitRequested()) result.status = LineStatus::Quit;
    return result;
  } catch (const GameStopped& stopped) {
    return {LineStatus::Stopped, stopped.text};
  }
}

LineResult ScriptRunner::Dispatch(const Words& w, const std::string& text) {
  Game& g = game_;
  GameState& s = g.state;
  const std::string& command = w[0];
  const bool bare = w.size() == 1;
  const TableGeometry& geo = s.geometry;
  // Commands that take arguments are routed first, and each checks its own words. The network
  // commands also get the text with only the comment removed.
  if (command == "rules") return Rules(w);
  if (command == "option") return Option(w);
  if (command == "opponent") return Opponent(w);
  if (command == "deal") return Deal(w);
  if (command == "meld") return Meld(w);
  if (command == "add") return Add(w);
  if (command == "discard") return DiscardCard(w);
  if (command == "discard-red-three") return DiscardRedThreeCard(w);
  if (command == "key") return Key(w);
  if (command == "peer") return Peer(w);
  if (command == "answer") return Answer(w);
  if (command == "save") return SaveTo(w);
  if (command == "load") return LoadFrom(w);
  if (command == "hint") return HintLine(w);
  if (command == "review") return ReviewLines(w);
  if (command == "lobby" || command == "chat" || command == "disconnect" || command == "wait" || command == "run" ||
      command == "autoplay" || command == "play-until" || command == "net-stats")
    return NetworkCommand(w, text);
  // Every command from here on takes no argument.
  if (!bare) return Bad("'" + command + "' takes no arguments, or is not a command");
  if (command == "new") NewGame(g);
  else if (command == "draw") MouseUp(g, MouseButton::Left, geo.leftMargin, geo.stockY, {});
  else if (command == "take") MouseUp(g, MouseButton::Left, geo.leftMargin, geo.discardY, {});
  else if (command == "end-hand") EndHandButton(g);
  else if (command == "undo") UndoMeld(g);
  else if (command == "undo-all") UndoAll(g);
  else if (command == "state") out_ << StateJson(s) << '\n';
  else if (command == "show") out_ << TableText(s);
  else return Bad("unknown command '" + command + "'");
  return Done();
}

LineResult ScriptRunner::Rules(const Words& w) {
  // Each word is NAME=VALUE. Counts take 1 or 2 and switches take 0 or 1. Changes go into a copy,
  // so one bad word leaves every rule unchanged.
  RuleSettings rules = game_.state.rules;
  for (size_t i = 1; i < w.size(); ++i) {
    const size_t eq = w[i].find('=');
    const RuleField* field = eq == std::string::npos ? nullptr : FindRuleField(w[i].substr(0, eq));
    int value = 0;
    if (!field) return Bad("unknown rule in '" + w[i] + "'");
    const bool valid = ParseInt(w[i].substr(eq + 1), value) &&
                       (field->isCount ? (value == 1 || value == 2) : (value == 0 || value == 1));
    if (!valid) return Bad("rule " + std::string(field->name) + (field->isCount ? " takes 1 or 2" : " takes 0 or 1"));
    SetRule(rules, *field, value);
  }
  game_.state.rules = rules;
  // Kept apart from the state so that a match can end with the script's rules.
  scriptRules_ = rules;
  // During a match the peer learns the new rules, as after the rules dialog.
  if (network_) network_->AnnounceRules();
  return Done();
}

LineResult ScriptRunner::Option(const Words& w) {
  GameState& s = game_.state;
  // Options and resolution are collected first and stored only after every word has passed. The
  // accepted ranges are discardClicks 1..2, showTurns 0..1, delayMs 0..1500, aggression 0..100 and
  // resolution 0..3.
  PlayOptions options = s.options;
  int resolution = s.geometry.resolution;
  for (size_t i = 1; i < w.size(); ++i) {
    const size_t eq = w[i].find('=');
    const std::string name = w[i].substr(0, eq);
    int value = 0;
    if (eq == std::string::npos || !ParseInt(w[i].substr(eq + 1), value)) return Bad("option needs NAME=NUMBER");
    if (name == "discardClicks" && (value == 1 || value == 2)) options.discardClicks = value;
    else if (name == "showTurns" && (value == 0 || value == 1)) options.showTurns = value == 1;
    else if (name == "delayMs" && value >= 0 && value <= 1500) options.delayMs = value;
    else if (name == "aggression" && value >= 0 && value <= 100) options.aggression = value;
    else if (name == "resolution" && value >= 0 && value <= 3) resolution = value;
    else return Bad("unknown option or value out of range: '" + w[i] + "'");
  }
  s.options = options;
  // A new resolution recomputes the geometry and moves the cards to it. The same resolution leaves
  // the cards where they are.
  if (resolution != s.geometry.resolution) MoveCardsToGeometry(s, s.geometry, ComputeTableGeometry(resolution));
  return Done();
}

LineResult ScriptRunner::Opponent(const Words& w) {
  static const std::map<std::string, int> levels = {
      {"script", kScriptedLevel}, {"beginner", kBeginner}, {"advanced", kAdvanced}, {"expert", kExpert}};
  // Exactly one word must follow the command. Both the level and the local level are set to it.
  const auto it = w.size() == 2 ? levels.find(w[1]) : levels.end();
  if (it == levels.end()) return Bad("opponent takes script, beginner, advanced or expert");
  game_.state.options.level = it->second;
  game_.state.options.localLevel = it->second;
  return Done();
}

LineResult ScriptRunner::Deal(const Words& w) {
  GameState& s = game_.state;
  std::vector<StockPick> picks;
  // Without first=, the coin toss or an earlier deal setting decides who starts. Words are read in
  // order: a later first= overrides an earlier one, and several stock= words add to one list, the
  // count check running on the list so far.
  bool humanFirst = s.humanStartsNext;
  for (size_t i = 1; i < w.size(); ++i) {
    if (w[i] == "first=human" || w[i] == "first=computer") {
      humanFirst = w[i] == "first=human";
    } else if (w[i].rfind("stock=", 0) == 0) {
      std::istringstream list(w[i].substr(6));
      for (std::string item; std::getline(list, item, ',');) {
        StockPick pick;
        if (!ParseCardRef(item, pick)) return Bad("'" + item + "' is not a card");
        picks.push_back(pick);
      }
      if (const int code = CardNamedTooOften(picks))
        return Bad("stock= names " + CardShortName(code) + " more often than the deck holds it");
    } else {
      return Bad("deal takes first=human|computer and stock=CARD,...");
    }
  }
  s.humanStartsNext = humanFirst;
  DealHand(game_, true, picks);
  return Done();
}

void ScriptRunner::ClickAt(MouseButton button, const Card& card, Modifiers mods) {
  // The click lands one pixel inside the card's top-left corner, so it falls within the card and
  // not on its edge.
  MouseUp(game_, button, card.x + 1, card.y + 1, mods);
}

LineResult ScriptRunner::Meld(const Words& w) {
  StockPick pick;
  Modifiers mods;
  if (w.size() < 2 || !ParseCardRef(w[1], pick) || !ParseModifiers(w, 2, mods))
    return Bad("meld takes CARD [shift|ctrl]");
  // With two equal cards in hand and no pack named, the first in hand order is clicked.
  const int i = FindCard(game_.state.humanHand, pick);
  if (i < 0) return Bad(w[1] + " is not in your hand");
  ClickAt(MouseButton::Left, game_.state.humanHand.cards[i], mods);
  return Done();
}

LineResult ScriptRunner::Add(const Words& w) {
  GameState& s = game_.state;
  Modifiers mods;
  const int column = w.size() >= 2 ? ColumnFromKey(w[1]) : -1;
  // The threes column is refused here; melded threes are reached through discard-red-three.
  if (column < 0 || column == kThreesColumn || !ParseModifiers(w, 2, mods))
    return Bad("add takes a column 4..9, 10, J, Q, K, A or W, and [shift]");
  const Card* top = nullptr;
  // The last card of that column in pile order is kept, so the click goes to that one.
  for (const Card& c : s.humanMelds)
    if (MeldColumnOf(s, c) == column) top = &c;
  if (!top) return Bad("you have no meld in column " + w[1]);
  ClickAt(MouseButton::Left, *top, mods);
  return Done();
}

LineResult ScriptRunner::DiscardCard(const Words& w) {
  StockPick pick;
  if (w.size() != 2 || !ParseCardRef(w[1], pick)) return Bad("discard takes CARD");
  GameState& s = game_.state;
  const int i = FindCard(s.humanHand, pick);
  if (i < 0) return Bad(w[1] + " is not in your hand");
  // The card is copied before clicking because the clicks may change the hand. The number of right
  // clicks follows the discardClicks option, so with the option at 2 one discard sends two clicks.
  const Card card = s.humanHand.cards[i];
  for (int click = 0; click < s.options.discardClicks; ++click) ClickAt(MouseButton::Right, card, {});
  return Done();
}

LineResult ScriptRunner::DiscardRedThreeCard(const Words& w) {
  StockPick pick;
  if (w.size() != 2 || !ParseCardRef(w[1], pick)) return Bad("discard-red-three takes CARD");
  GameState& s = game_.state;
  // Only melded cards in the threes column qualify, so a three still in hand is not found.
  const int i = FindCard(s.humanMelds, pick, kThreesColumn, &s);
  if (i < 0) return Bad(w[1] + " is not among your melded threes");
  ClickAt(MouseButton::Right, s.humanMelds.cards[i], {});
  return Done();
}

LineResult ScriptRunner::Key(const Words& w) {
  static const std::vector<std::string> keys = {"F2", "F6", "F7", "F8", "F9", "F10", "Esc", "F11", "2", "3", "4",
                                                "5",  "6",  "7",  "8",  "9",  "0",   "J",   "Q",   "K", "A", "W"};
  if (w.size() < 2) return Bad("key takes KEY [shift] [ctrl]");
  Modifiers mods;
  std::string key = w[1];
  // "Ctrl+F11" is short for F11 with ctrl. F11 without ctrl is refused, and F2 starts a new game
  // directly instead of going through KeyDown.
  if (key == "Ctrl+F11") {
    key = "F11";
    mods.ctrl = true;
  }
  if (std::find(keys.begin(), keys.end(), key) == keys.end() || !ParseModifiers(w, 2, mods))
    return Bad("unknown key '" + w[1] + "'");
  if (key == "F11" && !mods.ctrl) return Bad("F11 works with ctrl");
  if (key == "F2") NewGame(game_);
  else KeyDown(game_, key, mods);
  return Done();
}

LineResult ScriptRunner::Peer(const Words& w) {
  if (w.size() < 2) return Bad("peer takes TOKEN [FIELD ...]");
  std::vector<std::string> fields;
  // The token is passed as written. Each field after it is unescaped, so a field can hold blanks
  // as \s.
  for (size_t i = 2; i < w.size(); ++i) fields.push_back(Unescape(w[i]));
  ApplyPeerCommand(game_, w[1], fields);
  return Done();
}

LineResult ScriptRunner::Answer(const Words& w) {
  if (w.size() < 2) return Bad("answer takes yes, no or a text");
  std::string text = w[1];
  // Words are joined by single blanks, so runs of blanks between them in the script become one.
  for (size_t i = 2; i < w.size(); ++i) text += ' ' + w[i];
  host_.QueueAnswer(text);
  return Done();
}

LineResult ScriptRunner::SaveTo(const Words& w) {
  if (w.size() != 2) return Bad("save takes FILE");
  SaveContext context;
  // Goes through the normal save path, with the chooser answering the file dialog.
  SaveGame(game_, context, ChosenFile(w[1]));
  return Done();
}

// The search player's suggestion for the human's next move, as one line. It
// thinks a number of nodes, not a time, so the same script prints the same
// hint; the game is left as it was.
LineResult ScriptRunner::HintLine(const Words& w) {
  SearchSettings settings;
  if (!ParseNodes(w, settings.budget.nodes)) return Bad("hint takes nodes=N (N at least 1)");
  // ComputeHint gets the runner's fixed seed, so the same position and budget print the same
  // suggestion. When there is no hint the line reads "suggestion none".
  const std::optional<Hint> hint = ComputeHint(game_.state, settings, seed_);
  out_ << "suggestion " << (hint ? hint->text : "none") << '\n';
  return Done();
}

// The human seat's decisions in the last hand, each weighed at a hint's
// budget against the search's own choice, one line each.
LineResult ScriptRunner::ReviewLines(const Words& w) {
  ReviewSettings settings;
  settings.seed = seed_;
  if (!ParseNodes(w, settings.nodes)) return Bad("review takes nodes=N (N at least 1)");
  // Formats a chance in 0..1 as a percent with one decimal; 0.4567 becomes "45.7%".
  const auto percent = [](double chance) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    text << 100 * chance << '%';
    return text.str();
  };
  // The callback's second argument is ignored, and each decision prints as one numbered line.
  const auto print = [&](int number, int, const DecisionReview& r) {
    out_ << "review " << number << " played=\"" << r.playedText << "\" best=\"" << r.bestText
         << "\" chance=" << percent(r.chance) << " best-chance=" << percent(r.bestChance)
         << " verdict=" << VerdictWord(r.verdict) << '\n';
  };
  ReviewHand(record_.decisions(), settings, print);
  return Done();
}

LineResult ScriptRunner::LoadFrom(const Words& w) {
  if (w.size() != 2) return Bad("load takes FILE");
  SaveContext context;
  // Loads through the normal load path, with the chooser answering the file dialog.
  LoadGame(game_, context, ChosenFile(w[1]));
  return Done();
}

}  // namespace meldora
