// The windows opened from the menu and by the end of a hand.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "highscores_dialog.h"
#include "records_dialogs.h"
#include "rules_dialog.h"
#include "settings/registry_meldora.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

// Collects every check box and radio button, the controls that carry rule choices; push buttons
// such as bnHoyle are left out and checked on their own.
std::vector<QAbstractButton*> RuleControls(const TfmRules& dialog) {
  std::vector<QAbstractButton*> controls;
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) controls.push_back(button);
  return controls;
}

}  // namespace

TEST(RulesDialog, DuringAGameShowsTheRulesButRefusesChanges) {
  const RuleSettings rules = HoyleRules();
  // True stands for a game in progress, which should show lbWarning and disable every rule
  // control.
  TfmRules dialog(rules, true, TfmRules::kCanastasPage);
  EXPECT_TRUE(dialog.findChild<QLabel*>("lbWarning")->isVisibleTo(&dialog));
  // The streamed caption names the control that failed.
  for (QAbstractButton* control : RuleControls(dialog)) EXPECT_FALSE(control->isEnabled()) << control->text().toStdString();
  EXPECT_FALSE(dialog.findChild<QPushButton*>("bnHoyle")->isEnabled());
  // OK then stores the very same rules again.
  EXPECT_EQ(dialog.Rules(), rules);
}

TEST(RulesDialog, HoyleRulesSetsTheControlsToThePreset) {
  // With default settings and no game in progress, the warning stays hidden and bnHoyle can be
  // clicked.
  TfmRules dialog(RuleSettings{}, false, TfmRules::kDiscardPilePage);
  EXPECT_FALSE(dialog.findChild<QLabel*>("lbWarning")->isVisibleTo(&dialog));
  dialog.findChild<QPushButton*>("bnHoyle")->click();
  EXPECT_EQ(dialog.Rules(), HoyleRules());
}

// Options that only mean something with another one follow it, and the
// canasta-required caption follows the number of canastas to go out.
TEST(RulesDialog, DependentControlsFollowTheirOption) {
  // Each click toggles an option from its default: ckInitFreeze then greys out ckInitBlock, and
  // ckNaturalPair greys out ckAddExisting.
  TfmRules dialog(RuleSettings{}, false, TfmRules::kDiscardPilePage);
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
  // The second radio button of rgGoOut asks for two canastas to go out, and the caption is
  // expected to follow with "two".
  dialog.findChild<QGroupBox*>("rgGoOut")->findChildren<QRadioButton*>()[1]->click();
  EXPECT_EQ(required->text(), "At least two Canastas required for positive score");
}

TEST(RulesDialog, PagesAndTheirOptions) {
  TfmRules dialog(RuleSettings{}, false, TfmRules::kOtherPage);
  auto* pages = dialog.findChild<QTabWidget*>();
  // Tab captions in order, each with the object names its tab must hold. The names are searched
  // only inside that tab's widget, so a control placed on the wrong tab fails.
  const std::vector<std::pair<QString, std::vector<const char*>>> expected = {
      {"Discard Pile", {"ckAddTop", "ckTopCount", "ckInitFreeze", "ckInitBlock", "ckNaturalPair", "ckAddExisting"}},
      {"Red Threes", {"ckDrawExtra", "ckFreezeDiscard"}},
      {"Canastas", {"ckRequired", "rgGoOut", "ckBonus", "ckwildcardallowed"}},
      {"Other", {"rgDrawn"}},
  };
  ASSERT_EQ(pages->count(), 4);
  // Page() reports the page the dialog was opened on, here the last of the four.
  EXPECT_EQ(dialog.Page(), TfmRules::kOtherPage);
  for (int page = 0; page < 4; ++page) {
    EXPECT_EQ(pages->tabText(page), expected[page].first);
    for (const char* name : expected[page].second)
      EXPECT_NE(pages->widget(page)->findChild<QWidget*>(name), nullptr) << name << " on " << page;
  }
}

class RecordsWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zoe has 2 wins and 1 loss, Adam has neither, and Zoe is current.
    records.players = {{"Zoe", TWinRatio(2, 1)}, {"Adam", TWinRatio(0, 0)}};
    records.currentPlayer = 0;
  }
  // Members are built in declaration order, so folders, store and host all exist before records is
  // built from store and host.
  TempFolders folders;
  TRegistryMeldora store = MakeMainRegistry();
  Host host;
  Records records{store, host};
};

TEST_F(RecordsWindows, WinRatioShowsTheSelectedPlayersFigures) {
  TfmWinRatio dialog(records);
  EXPECT_EQ(dialog.findChild<QLabel*>("lbWins")->text(), "2");
  EXPECT_EQ(dialog.findChild<QLabel*>("lbLosses")->text(), "1");
  // 2 wins out of 3 games is 66.7 percent, shown rounded as 67.
  EXPECT_EQ(dialog.findChild<QLabel*>("lbRatio")->text(), "67");
  auto* players = dialog.findChild<QComboBox*>("cbPlayers");
  EXPECT_EQ(players->itemText(0), "Adam") << "the list is sorted";
  players->setCurrentIndex(0);
  // Adam has played no games, so there is no ratio to work out and "?" is shown.
  EXPECT_EQ(dialog.findChild<QLabel*>("lbRatio")->text(), "?");
}

TEST_F(RecordsWindows, HighscoresShowTheChosenTableWithTheNewEntryInBold) {
  records.handScores.levels[kExpert][0] = {300, "1/2/24", "Zoe"};
  records.handScores.levels[kExpert][1] = {120, "2/2/24", "Adam"};
  records.matchScores.levels[kExpert][0] = {2500, "3/2/24", "Adam"};
  // The last argument 2 marks the second place as the new entry, so Adam's name in lbPlayer2 is
  // expected in bold.
  TfmHighscores dialog(records, kExpert, kHandScore, 2);
  auto* second = dialog.findChild<QLabel*>("lbPlayer2");
  EXPECT_EQ(second->text(), "Adam");
  EXPECT_TRUE(second->font().bold());
  EXPECT_FALSE(dialog.findChild<QLabel*>("lbPlayer1")->font().bold());
  EXPECT_EQ(dialog.findChild<QLabel*>("lbScore1")->text(), "300");
  // The second radio button switches to the match table, whose first entry is Adam with 2500.
  dialog.findChild<QGroupBox*>("rgHighscoreType")->findChildren<QRadioButton*>()[1]->click();
  EXPECT_EQ(dialog.findChild<QLabel*>("lbPlayer1")->text(), "Adam");
  EXPECT_EQ(dialog.findChild<QLabel*>("lbScore1")->text(), "2500");
  EXPECT_FALSE(dialog.findChild<QLabel*>("lbPlayer2")->font().bold()) << "choosing a table clears the bold name";
}

TEST_F(RecordsWindows, SelectPlayerMakesTheChosenOneCurrent) {
  TfmSelectPlayer dialog(records);
  // SetUp left currentPlayer at 0, so a value of 1 can only come from choosing row 1 and pressing
  // OK.
  dialog.findChild<QListWidget*>("lbPlayers")->setCurrentRow(1);
  dialog.findChild<QPushButton*>("bnOK")->click();
  EXPECT_EQ(records.currentPlayer, 1);
}

}  // namespace meldora::testing
