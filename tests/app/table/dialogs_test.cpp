// The windows opened from the menu and by the end of a hand.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/dialogs/highscores_dialog.h"
#include "app/dialogs/records_dialogs.h"
#include "app/dialogs/rules_dialog.h"
#include "app/dialogs/score_windows.h"
#include "store/settings_store.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

// Keeps only the check boxes and radio buttons among the dialog's buttons, since those are the
// controls that hold a rule; qobject_cast gives null for any other button type, so push buttons
// such as the Hoyle preset are left out and get checked on their own.
std::vector<QAbstractButton*> RuleControls(const RulesDialog& dialog) {
  std::vector<QAbstractButton*> controls;
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) controls.push_back(button);
  return controls;
}

// A title bar shows its title whole when the window leaves room for the text
// in a bold font and for the buttons of the bar.
int TitleBarWidth(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  // The extra 100 pixels cover the title bar's buttons and margins on top of the bold text, so a
  // title 150 pixels wide calls for a window at least 250 wide.
  return QFontMetrics(font).horizontalAdvance(title) + 100;
}

// Shows the window and runs pending events before reading the width, so the layout and any resize
// that showing brings have taken effect.
int ShownWidth(QWidget& window) {
  window.show();
  QApplication::processEvents();
  return window.width();
}

}  // namespace

// The second constructor argument marks a game in progress: the warning is shown, every rule box
// and radio is disabled along with the preset button, and Rules() must give back exactly the
// settings passed in.
TEST(RulesDialog, DuringAGameShowsTheRulesButRefusesChanges) {
  const RuleSettings rules = HoyleRules();
  RulesDialog dialog(rules, true, RulesDialog::kCanastasPage);
  // isVisibleTo is used because the dialog itself is never shown; it asks whether the label would
  // be visible once the dialog is.
  EXPECT_TRUE(dialog.findChild<QLabel*>("lbWarning")->isVisibleTo(&dialog));
  for (QAbstractButton* control : RuleControls(dialog)) EXPECT_FALSE(control->isEnabled()) << control->text().toStdString();
  EXPECT_FALSE(dialog.findChild<QPushButton*>("bnHoyle")->isEnabled());
  // OK then stores the very same rules again.
  EXPECT_EQ(dialog.Rules(), rules);
}

// With default-built settings and no game in progress the warning stays hidden; clicking the
// preset button must make Rules() compare equal to HoyleRules() as a whole.
TEST(RulesDialog, HoyleRulesSetsTheControlsToThePreset) {
  RulesDialog dialog(RuleSettings{}, false, RulesDialog::kDiscardPilePage);
  EXPECT_FALSE(dialog.findChild<QLabel*>("lbWarning")->isVisibleTo(&dialog));
  dialog.findChild<QPushButton*>("bnHoyle")->click();
  EXPECT_EQ(dialog.Rules(), HoyleRules());
}

// Options that only mean something with another one follow it, and the
// canasta-required caption follows the number of canastas to go out.
TEST(RulesDialog, DependentControlsFollowTheirOption) {
  // Each click turns a leading option on, and the option that depends on it must then be disabled;
  // the test needs the default rules to leave ckInitFreeze and ckNaturalPair unchecked.
  RulesDialog dialog(RuleSettings{}, false, RulesDialog::kDiscardPilePage);
  auto* freeze = dialog.findChild<QCheckBox*>("ckInitFreeze");
  auto* separately = dialog.findChild<QCheckBox*>("ckInitBlock");
  auto* pair = dialog.findChild<QCheckBox*>("ckNaturalPair");
  auto* existing = dialog.findChild<QCheckBox*>("ckAddExisting");
  auto* required = dialog.findChild<QCheckBox*>("ckRequired");
  EXPECT_TRUE(separately->isEnabled());
  freeze->click();
  EXPECT_FALSE(separately->isEnabled());
  EXPECT_TRUE(existing->isEnabled());
  pair->click();
  EXPECT_FALSE(existing->isEnabled());
  EXPECT_EQ(required->text(), "At least one Canasta required for positive score");
  // The second radio button of the go-out group asks for two canastas, and the caption of
  // ckRequired is rebuilt from that count, "one" becoming "two".
  dialog.findChild<QGroupBox*>("rgGoOut")->findChildren<QRadioButton*>()[1]->click();
  EXPECT_EQ(required->text(), "At least two Canastas required for positive score");
}

TEST(RulesDialog, PagesAndTheirOptions) {
  // Opened on the last page to check that the page argument picks the current tab that Page()
  // reports.
  RulesDialog dialog(RuleSettings{}, false, RulesDialog::kOtherPage);
  auto* pages = dialog.findChild<QTabWidget*>();
  // Each name is looked up only inside its own tab's widget, so a control that sits on the wrong
  // page fails even though the dialog has it.
  const std::vector<std::pair<QString, std::vector<const char*>>> expected = {
      {"Discard Pile", {"ckAddTop", "ckTopCount", "ckInitFreeze", "ckInitBlock", "ckNaturalPair", "ckAddExisting"}},
      {"Red Threes", {"ckDrawExtra", "ckFreezeDiscard"}},
      {"Canastas", {"ckRequired", "rgGoOut", "ckBonus", "ckwildcardallowed"}},
      {"Other", {"rgDrawn"}},
  };
  // ASSERT stops the test when the count differs, before the loop indexes four entries of
  // expected.
  ASSERT_EQ(pages->count(), 4);
  EXPECT_EQ(dialog.Page(), RulesDialog::kOtherPage);
  for (int page = 0; page < 4; ++page) {
    EXPECT_EQ(pages->tabText(page), expected[page].first);
    for (const char* name : expected[page].second)
      EXPECT_NE(pages->widget(page)->findChild<QWidget*>(name), nullptr) << name << " on " << page;
  }
}

// records is built from store and host, which are declared before it and so already exist when it
// is constructed, since members are initialized in declaration order.
class RecordsWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first player has two wins and one loss, the second none; the first is made current.
    records.players = {{"Zoe", WinRatio(2, 1)}, {"Adam", WinRatio(0, 0)}};
    records.currentPlayer = 0;
  }
  TempFolders folders;
  SettingsStore store = MakeSettingsStore();
  Host host;
  Records records{store, host};
};

TEST_F(RecordsWindows, WinRatioShowsTheSelectedPlayersFigures) {
  WinRatioDialog dialog(records);
  EXPECT_EQ(dialog.findChild<QLabel*>("lbWins")->text(), "2");
  EXPECT_EQ(dialog.findChild<QLabel*>("lbLosses")->text(), "1");
  // Two wins in three games is 66.7 percent, shown as "67", so the figure is rounded rather than
  // cut off.
  EXPECT_EQ(dialog.findChild<QLabel*>("lbRatio")->text(), "67");
  auto* players = dialog.findChild<QComboBox*>("cbPlayers");
  // The combo box is sorted, so the player stored second comes first; choosing that player, with
  // no games, shows "?" as the ratio.
  EXPECT_EQ(players->itemText(0), "Adam") << "the list is sorted";
  players->setCurrentIndex(0);
  EXPECT_EQ(dialog.findChild<QLabel*>("lbRatio")->text(), "?");
}

// Without players there are no figures: the window says so instead of showing blanks and a
// lone "%".
TEST_F(RecordsWindows, WinRatioWithoutPlayersSaysThereAreNoGames) {
  // Gathers only labels that would be visible with the dialog, so captions hidden in the empty
  // case are not counted.
  const auto shownTexts = [](const QDialog& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
      if (label->isVisibleTo(&dialog)) texts << label->text();
    return texts;
  };
  records.players.clear();
  // -1 stands for no current player, matching the empty list.
  records.currentPlayer = -1;
  WinRatioDialog empty(records);
  const QStringList texts = shownTexts(empty);
  EXPECT_TRUE(texts.contains("No games yet")) << texts.join('|').toStdString();
  EXPECT_FALSE(texts.contains("%")) << texts.join('|').toStdString();
  EXPECT_FALSE(texts.contains("Wins:")) << texts.join('|').toStdString();
  EXPECT_FALSE(empty.findChild<QPushButton*>("bnReset")->isEnabled());

  // A second dialog on the same records shows that the figures and the "%" come back once there is
  // a player.
  records.players = {{"Zoe", WinRatio(2, 1)}};
  records.currentPlayer = 0;
  WinRatioDialog withPlayers(records);
  const QStringList figures = shownTexts(withPlayers);
  EXPECT_FALSE(figures.contains("No games yet"));
  EXPECT_TRUE(figures.contains("%"));
  EXPECT_TRUE(figures.contains("67"));
}

// The history lists the games played, newest first, and says when there are none, instead of
// a hundred empty rows.
TEST_F(RecordsWindows, MatchHistoryShowsOnlyThePlayedGames) {
  // Builds a new dialog on each call so it reads the records as they are then; the pair holds the
  // row texts and whether the first row has no item flags, meaning it cannot be selected.
  const auto rows = [&] {
    MatchHistoryDialog dialog(records);
    const auto* history = dialog.findChild<QListWidget*>("lbHistory");
    QStringList texts;
    for (int i = 0; i < history->count(); ++i) texts << history->item(i)->text();
    return std::make_pair(texts, history->count() > 0 && history->item(0)->flags() == Qt::NoItemFlags);
  };
  const auto [none, placeholder] = rows();
  EXPECT_EQ(none, QStringList{"No games yet"});
  EXPECT_TRUE(placeholder) << "the words are no line to select";
  // A fixed clock makes every line start with the same "now", so whole lines can be compared.
  records.now = [] { return std::string("now"); };
  records.AddMatchHistory(5100, 3000, "Zoe", "Computer");
  // The game added last is listed first; the winner follows the higher score, 5200 against 2000
  // naming the second side.
  records.AddMatchHistory(2000, 5200, "Zoe", "Computer");
  EXPECT_EQ(rows().first, (QStringList{"now: Zoe - Computer: 2000 - 5200, winner: Computer",
                                       "now: Zoe - Computer: 5100 - 3000, winner: Zoe"}));
}

// "&Player:" is the mnemonic of the list of players, shown without its ampersand.
TEST_F(RecordsWindows, WinRatioPlayerCaptionLeadsToTheList) {
  WinRatioDialog dialog(records);
  const QLabel* caption = nullptr;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (label->text() == "&Player:") caption = label;
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->buddy(), dialog.findChild<QComboBox*>("cbPlayers"));
}

// Windows with little in them are still wide enough for their whole title.
TEST_F(RecordsWindows, WindowsAreAsWideAsTheirTitles) {
  // The views hold only the captions the windows need, so little content pushes the width and the
  // title decides it.
  HandResultView hand;
  hand.opponentCaption = "Computer's Score:";
  hand.opponentColumn = "Computer";
  GameOverView over;
  over.verdict = "You won.";
  over.opponentCaption = "Computer's score:";
  ScoringWindow scoring(hand);
  DetailsWindow details(hand, "Player");
  GameOverWindow gameOver(over);
  WinRatioDialog winRatio(records);
  HighscoresDialog highscores(records, kExpert, kHandScore, 0);
  for (QDialog* window : std::initializer_list<QDialog*>{&scoring, &details, &gameOver, &winRatio, &highscores})
    EXPECT_GE(ShownWidth(*window), TitleBarWidth(window->windowTitle())) << window->windowTitle().toStdString();
}

// The name asked for a new high score, in a window titled for the hand or the match.
TEST_F(WindowTest, NameQuestionsOfHighScoresAreAsWideAsTheirTitles) {
  StartWindow();
  for (const char* title : {"Hand Score in Highscore List", "Match Score in Highscore List"}) {
    int width = 0;
    // The callback runs while the input box is open, reads its width there and rejects it;
    // InputBox must then still return the default name it was given.
    WhenModalOpens([&](QWidget& dialog) {
      width = dialog.width();
      static_cast<QDialog&>(dialog).reject();
    });
    EXPECT_EQ(window->InputBox(title, "Enter your name:", "Zoe"), "Zoe");
    EXPECT_GE(width, TitleBarWidth(title)) << title;
  }
}

TEST_F(RecordsWindows, HighscoresShowTheChosenTableWithTheNewEntryInBold) {
  // The expert hand table gets two entries and the match table one; the last constructor argument
  // 2 marks the second hand entry, whose label is drawn bold while the first is not.
  records.handScores.levels[kExpert][0] = {300, "1/2/24", "Zoe"};
  records.handScores.levels[kExpert][1] = {120, "2/2/24", "Adam"};
  records.matchScores.levels[kExpert][0] = {2500, "3/2/24", "Adam"};
  HighscoresDialog dialog(records, kExpert, kHandScore, 2);
  auto* second = dialog.findChild<QLabel*>("lbPlayer2");
  EXPECT_EQ(second->text(), "Adam");
  EXPECT_TRUE(second->font().bold());
  EXPECT_FALSE(dialog.findChild<QLabel*>("lbPlayer1")->font().bold());
  EXPECT_EQ(dialog.findChild<QLabel*>("lbScore1")->text(), "300");
  // The second radio of rgHighscoreType switches to the match table, whose first row then shows
  // its only entry, and the bold mark is not carried over.
  dialog.findChild<QGroupBox*>("rgHighscoreType")->findChildren<QRadioButton*>()[1]->click();
  EXPECT_EQ(dialog.findChild<QLabel*>("lbPlayer1")->text(), "Adam");
  EXPECT_EQ(dialog.findChild<QLabel*>("lbScore1")->text(), "2500");
  EXPECT_FALSE(dialog.findChild<QLabel*>("lbPlayer2")->font().bold()) << "choosing a table clears the bold name";
}

TEST_F(RecordsWindows, SelectPlayerMakesTheChosenOneCurrent) {
  SelectPlayerDialog dialog(records);
  // Choosing row 1 and pressing OK must leave index 1 as the current player in records.
  dialog.findChild<QListWidget*>("lbPlayers")->setCurrentRow(1);
  dialog.findChild<QPushButton*>("bnOK")->click();
  EXPECT_EQ(records.currentPlayer, 1);
}

}  // namespace meldora::testing
