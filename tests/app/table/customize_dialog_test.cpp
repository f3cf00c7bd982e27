// The options dialog: what each control shows and allows, and what OK and
// "&Apply" take over and store.
#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <fstream>

#include "app/dialogs/customize_dialog.h"
#include "app/dialogs/form_helpers.h"
#include "store/settings_store.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

namespace fs = std::filesystem;

// The fields hold everything the dialog reads and edits. Tests change them before Open and read
// them after OK or Apply to see what was taken over and stored.
class CustomizeTest : public ::testing::Test {
 protected:
  // Builds a new target from the current fields each time. Every resolution the dialog applies is
  // passed to the callback and appended to applied.
  std::unique_ptr<CustomizeDialog> Open(int page = CustomizeDialog::kScreenPage) {
    CustomizeTarget target{.settings = settings,
                           .options = options,
                           .records = records,
                           .store = store,
                           .resolution = resolution,
                           .maxResolution = maxResolution,
                           .gameInProgress = gameInProgress,
                           .networkGameActive = networkGameActive,
                           .autosaveFile = folders.data() / "autosave.mel",
                           .applied = [this](int r) { applied.push_back(r); }};
    return std::make_unique<CustomizeDialog>(std::move(target), page);
  }

  // Replaces the list and the index of the current player before Open.
  void Players(std::vector<Player> list, int current) {
    records.players = std::move(list);
    records.currentPlayer = current;
  }

  template <typename T>
  static T* Child(const QWidget& dialog, const char* name) {
    // A missing widget fails the test and reports its object name.
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  static QPushButton* Button(const QWidget& dialog, const char* name) { return Child<QPushButton>(dialog, name); }
  static QString Label(const QWidget& dialog, const char* name) { return Child<QLabel>(dialog, name)->text(); }
  // A click on a player of the list, as the mouse makes it.
  static void ClickPlayer(QWidget& dialog, int row) {
    // The dialog is shown first so the list's items have on-screen rectangles for the click to
    // hit.
    dialog.show();
    auto* list = Child<QListWidget>(dialog, "lbPlayers");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  static QStringList ListItems(const QWidget& dialog) {
    QStringList items;
    auto* list = Child<QListWidget>(dialog, "lbPlayers");
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
  }

  // Answers the next input box with text.
  static void AnswerName(const QString& text) {
    OnNextDialog<QInputDialog>([text](QInputDialog& box) {
      // The answer is set up before the click that opens the box.
      box.setTextValue(text);
      box.accept();
    });
  }
  // Answers the next message box, and keeps its text.
  static void AnswerMessage(QMessageBox::StandardButton answer, QString* text = nullptr) {
    OnNextDialog<QMessageBox>([answer, text](QMessageBox& box) {
      // The text is copied before the button is clicked, because the click closes the box.
      if (text) *text = box.text();
      box.button(answer)->click();
    });
  }

  TempFolders folders;
  SettingsStore store = MakeSettingsStore();
  Host host;
  Records records{store, host};
  TableSettings settings;
  PlayOptions options;
  // Index 0 to 3 stands for rb640, rb800, rb1024 and rb1280. A maximum of 3 allows all four.
  int resolution = 1;
  int maxResolution = 3;
  bool gameInProgress = false;
  bool networkGameActive = false;
  std::vector<int> applied;
};

// Only the sizes the screen allows can be chosen: on a screen 1024 pixels wide
// "1&280 x 1024" is disabled.
TEST_F(CustomizeTest, WindowSizesWiderThanTheScreenAreDisabled) {
  const std::array<const char*, 4> buttons = {"rb640", "rb800", "rb1024", "rb1280"};
  // Each pass also makes the largest allowed size the current one, so the checked button is the
  // last one enabled.
  for (maxResolution = 0; maxResolution < 4; ++maxResolution) {
    resolution = maxResolution;
    const auto dialog = Open();
    for (int size = 0; size < 4; ++size) {
      auto* radio = Child<QRadioButton>(*dialog, buttons[size]);
      EXPECT_EQ(radio->isEnabled(), size <= maxResolution) << buttons[size] << " at " << maxResolution;
      EXPECT_EQ(radio->isChecked(), size == resolution);
    }
  }
  // After the loop maxResolution is 4 and resolution is 3. The '&' in the expected text marks the
  // mnemonic.
  const auto dialog = Open();
  EXPECT_EQ(Child<QRadioButton>(*dialog, "rb1280")->text(), "1&280 x 1024");
}

TEST_F(CustomizeTest, LevelAndAggressivenessFollowTheGameAndTheChoice) {
  struct Case {
    bool inGame;
    bool network;
    int level;
    bool levelEnabled;
    bool aggressionEnabled;
    bool warning;
  };
  // An unfinished game locks the levels and the slider and shows the warning. A network match
  // locks only the levels. At Advanced the slider is disabled even when nothing is locked.
  const std::vector<Case> cases = {
      {false, false, kExpert, true, true, false},
      {false, false, kAdvanced, true, false, false},
      {true, false, kExpert, false, false, true},  // even the Expert's slider is locked
      {false, true, kExpert, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "in game " << c.inGame << ", network " << c.network << ", level " << c.level);
    gameInProgress = c.inGame;
    networkGameActive = c.network;
    options.level = options.localLevel = c.level;
    const auto dialog = Open(CustomizeDialog::kLevelPage);
    const QList<QRadioButton*> levels = Child<QWidget>(*dialog, "rgLevel")->findChildren<QRadioButton*>();
    ASSERT_EQ(levels.size(), 3);
    // The level constants serve as indices into the three buttons of the group.
    EXPECT_TRUE(levels[c.level]->isChecked());
    for (QRadioButton* level : levels) EXPECT_EQ(level->isEnabled(), c.levelEnabled);
    EXPECT_EQ(Child<QSlider>(*dialog, "tbAggressive")->isEnabled(), c.aggressionEnabled);
    // isVisibleTo works while the dialog is hidden, which plain isVisible would not.
    EXPECT_EQ(Child<QLabel>(*dialog, "lbWarning")->isVisibleTo(dialog.get()), c.warning);
  }
  // With nothing locked, a click on a level enables or disables the slider at once.
  gameInProgress = networkGameActive = false;
  options.level = options.localLevel = kBeginner;
  const auto dialog = Open(CustomizeDialog::kLevelPage);
  const QList<QRadioButton*> levels = Child<QWidget>(*dialog, "rgLevel")->findChildren<QRadioButton*>();
  levels[kExpert]->click();
  EXPECT_TRUE(Child<QSlider>(*dialog, "tbAggressive")->isEnabled());
  levels[kAdvanced]->click();
  EXPECT_FALSE(Child<QSlider>(*dialog, "tbAggressive")->isEnabled());
}

// In a network match the level stays what the match set; the rest is taken over.
TEST_F(CustomizeTest, ANetworkMatchKeepsItsLevel) {
  // The level carries the match's value and localLevel the player's own. OK must change neither,
  // and must not write Settings\Level, but still takes over the aggression of 80.
  networkGameActive = true;
  options.level = kNetworkLevel;
  options.localLevel = kAdvanced;
  const auto dialog = Open();
  Child<QSlider>(*dialog, "tbAggressive")->setValue(80);
  Button(*dialog, "bnOk")->click();
  EXPECT_EQ(options.level, kNetworkLevel);
  EXPECT_EQ(options.localLevel, kAdvanced);
  EXPECT_EQ(options.aggression, 80);
  EXPECT_FALSE(store.ValueExists("Settings\\Level"));
}

TEST_F(CustomizeTest, TheFirstPlayerAddedBecomesCurrent) {
  // With no players the label shows "Player" and nothing about a player, including Apply, is
  // enabled.
  const auto dialog = Open(CustomizeDialog::kPlayersPage);
  EXPECT_EQ(Label(*dialog, "lbCurrentPlayer"), "Player");
  EXPECT_FALSE(Button(*dialog, "bnPlayerRename")->isEnabled());
  EXPECT_FALSE(Button(*dialog, "bnPlayerDelete")->isEnabled());
  EXPECT_FALSE(Button(*dialog, "bnApply")->isEnabled());
  AnswerName("Ann");
  Button(*dialog, "bnPlayerNew")->click();
  EXPECT_EQ(Label(*dialog, "lbCurrentPlayer"), "Ann");
  for (const char* name : {"bnPlayerRename", "bnPlayerDelete", "bnResetStats", "bnSetCurrent", "bnApply"})
    EXPECT_TRUE(Button(*dialog, name)->isEnabled()) << name;
  // Choosing a player at start only makes sense with at least two, so the box stays disabled for
  // one.
  EXPECT_FALSE(Child<QCheckBox>(*dialog, "ckSelectPlayer")->isEnabled());
  AnswerName("Bob");
  Button(*dialog, "bnPlayerNew")->click();
  EXPECT_EQ(Label(*dialog, "lbCurrentPlayer"), "Ann") << "only the first player is made current";
  EXPECT_TRUE(Child<QCheckBox>(*dialog, "ckSelectPlayer")->isEnabled());
  EXPECT_EQ(ListItems(*dialog), (QStringList{"Ann", "Bob"}));
  EXPECT_TRUE(records.players.empty()) << "nothing is taken over before OK";
}

// Names are stored with their wins and losses after commas.
TEST_F(CustomizeTest, ANameWithACommaIsRefused) {
  // Ann's record is stored as "Ann,1,2".
  Players({{"Ann", WinRatio(1, 2)}}, 0);
  const auto dialog = Open(CustomizeDialog::kPlayersPage);
  QString warning;
  AnswerName("Smith, Bob");
  // The refusal is one message box answered with OK, and the list stays unchanged.
  AnswerMessage(QMessageBox::Ok, &warning);
  Button(*dialog, "bnPlayerNew")->click();
  EXPECT_EQ(warning, "Please do not use commas in the name.");
  EXPECT_EQ(ListItems(*dialog), QStringList{"Ann"});
  AnswerName("Ann, again");
  AnswerMessage(QMessageBox::Ok);
  // A rename with a comma is refused in the same way and leaves Apply disabled, because nothing
  // changed.
  Button(*dialog, "bnPlayerRename")->click();
  EXPECT_EQ(ListItems(*dialog), QStringList{"Ann"});
  EXPECT_FALSE(Button(*dialog, "bnApply")->isEnabled());
  // Empty and repeated names are accepted.
  AnswerName("Ann");
  Button(*dialog, "bnPlayerNew")->click();
  AnswerName("");
  Button(*dialog, "bnPlayerNew")->click();
  EXPECT_EQ(ListItems(*dialog), (QStringList{"Ann", "Ann", ""}));
}

TEST_F(CustomizeTest, RenameMakesThePlayerCurrentAndKeepsTheRecord) {
  // Ann (index 0) is current and selected when the dialog opens, so bnSetCurrent stays disabled
  // until another row is chosen.
  Players({{"Ann", WinRatio(1, 2)}, {"Bob", WinRatio(3, 4)}}, 0);
  const auto dialog = Open(CustomizeDialog::kPlayersPage);
  EXPECT_EQ(Child<QListWidget>(*dialog, "lbPlayers")->currentRow(), 0) << "the current player is selected";
  EXPECT_FALSE(Button(*dialog, "bnSetCurrent")->isEnabled());
  Child<QListWidget>(*dialog, "lbPlayers")->setCurrentRow(1);
  EXPECT_TRUE(Button(*dialog, "bnSetCurrent")->isEnabled());
  EXPECT_TRUE(Button(*dialog, "bnResetStats")->isEnabled());
  AnswerName("Robert");
  // Renaming Bob, who is not current, makes him current.
  Button(*dialog, "bnPlayerRename")->click();
  EXPECT_EQ(Label(*dialog, "lbCurrentPlayer"), "Robert");
  Button(*dialog, "bnOk")->click();
  // records.players keeps its order [Ann, Robert] and currentPlayer points at Robert.
  ASSERT_EQ(records.players.size(), 2u);
  EXPECT_EQ(records.currentPlayer, 1);
  EXPECT_EQ(FormatPlayer(records.players[1]), "Robert,3,4");
  // The current player is stored first, so it is current again at the next start.
  EXPECT_EQ(store.ReadSettingString("Player Names\\PlayerName1"), "Robert,3,4");
  EXPECT_EQ(store.ReadSettingString("Player Names\\PlayerName2"), "Ann,1,2");
}

TEST_F(CustomizeTest, DeletingAPlayerMakesTheFirstCurrentAndTheLastLeavesNone) {
  Players({{"Ann", WinRatio(1, 2)}, {"Bob", WinRatio(3, 4)}, {"Cid", {}}}, 1);
  // A stored third entry lets the end of the test show that stale entries are cleared.
  store.WriteValue("Player Names\\PlayerName3", "Cid,0,0");
  const auto dialog = Open(CustomizeDialog::kPlayersPage);
  auto* list = Child<QListWidget>(*dialog, "lbPlayers");
  QString question;
  // Answering No keeps all three players. The question names the selected player, Bob.
  AnswerMessage(QMessageBox::No, &question);
  Button(*dialog, "bnPlayerDelete")->click();
  EXPECT_EQ(question, "Do you want to delete the player Bob?");
  EXPECT_EQ(ListItems(*dialog).size(), 3);

  // Deleting Cid, who is not current, still makes the first player, Ann, current and selects row
  // 0. bnSetCurrent is then disabled.
  list->setCurrentRow(2);
  AnswerMessage(QMessageBox::Yes);
  Button(*dialog, "bnPlayerDelete")->click();
  EXPECT_EQ(ListItems(*dialog), (QStringList{"Ann", "Bob"}));
  EXPECT_EQ(Label(*dialog, "lbCurrentPlayer"), "Ann");
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_FALSE(Button(*dialog, "bnSetCurrent")->isEnabled());
  // Two more deletions, each answered Yes, leave 1 and then 0 players.
  for (int left : {1, 0}) {
    AnswerMessage(QMessageBox::Yes);
    Button(*dialog, "bnPlayerDelete")->click();
    EXPECT_EQ(ListItems(*dialog).size(), left);
  }
  EXPECT_EQ(Label(*dialog, "lbCurrentPlayer"), "Player");
  for (const char* name : {"bnPlayerDelete", "bnPlayerRename", "bnResetStats", "bnSetCurrent"})
    EXPECT_FALSE(Button(*dialog, name)->isEnabled()) << name;
  // OK with an empty list sets currentPlayer to -1 and leaves no PlayerName entries.
  Button(*dialog, "bnOk")->click();
  EXPECT_TRUE(records.players.empty());
  EXPECT_EQ(records.currentPlayer, -1);
  EXPECT_FALSE(store.ValueExists("Player Names\\PlayerName1"));
  EXPECT_FALSE(store.ValueExists("Player Names\\PlayerName3")) << "the whole list is written again";
}

// A reset goes to the main list at once and stays after Cancel; a player
// added in the dialog has nothing to reset.
TEST_F(CustomizeTest, ResetStatsActsAtOnceOnPlayersAlreadyKnown) {
  Players({{"Ann", WinRatio(5, 2)}}, 0);
  auto dialog = Open(CustomizeDialog::kPlayersPage);
  // The selection made when the dialog opens does not enable the reset. A mouse click on the row
  // does.
  EXPECT_FALSE(Button(*dialog, "bnResetStats")->isEnabled());
  ClickPlayer(*dialog, 0);
  QString question;
  AnswerMessage(QMessageBox::Yes, &question);
  Button(*dialog, "bnResetStats")->click();
  EXPECT_EQ(question, "Do you want to reset the win ratio statistics for player Ann?");
  // The reset has already reached records and the store, so Cancel does not undo it.
  Button(*dialog, "bnCancel")->click();
  EXPECT_EQ(FormatPlayer(records.players[0]), "Ann,0,0");
  EXPECT_EQ(store.ReadSettingString("Player Names\\PlayerName1"), "Ann,0,0");

  // The second part restores 7,7 and adds "Newcomer" at row 1. A reset of that row asks nothing
  // and touches no one.
  records.players[0].record = WinRatio(7, 7);
  store.WriteValue("Player Names\\PlayerName1", "Ann,7,7");
  dialog = Open(CustomizeDialog::kPlayersPage);
  AnswerName("Newcomer");
  Button(*dialog, "bnPlayerNew")->click();
  ClickPlayer(*dialog, 1);
  Button(*dialog, "bnResetStats")->click();  // no question: the player is not found
  Button(*dialog, "bnOk")->click();
  EXPECT_EQ(FormatPlayer(records.players[0]), "Ann,7,7");
  EXPECT_EQ(FormatPlayer(records.players[1]), "Newcomer,0,0");
}

// Another copy of the game counted a win while this one's dialog was open: OK keeps it, under
// a new name too.
TEST_F(CustomizeTest, OkKeepsTheGamesAnotherCopyCounted) {
  // Two stored players are loaded both here and in a second Records on the same store.
  store.WriteValue("Player Names\\PlayerName1", "Ann,3,1");
  store.WriteValue("Player Names\\PlayerName2", "Bob,0,2");
  records.Load();
  const auto dialog = Open(CustomizeDialog::kPlayersPage);
  SettingsStore otherStore = MakeSettingsStore();
  Records otherCopy{otherStore, host};
  otherCopy.Load();
  // The expected values show the first count adding a win to Ann (3,1 to 4,1) and the second, with
  // Bob current, adding a loss to Bob (0,2 to 0,3).
  otherCopy.CountGameResult(5000, 3000);
  otherCopy.SavePlayers();
  otherCopy.currentPlayer = 1;
  otherCopy.CountGameResult(3000, 5000);
  otherCopy.SavePlayers();
  // Renaming Bob makes him current, so Ann is made current again. Ann is then stored first as
  // PlayerName1.
  Child<QListWidget>(*dialog, "lbPlayers")->setCurrentRow(1);
  AnswerName("Robert");
  Button(*dialog, "bnPlayerRename")->click();
  Child<QListWidget>(*dialog, "lbPlayers")->setCurrentRow(0);
  Button(*dialog, "bnSetCurrent")->click();
  Button(*dialog, "bnOk")->click();
  // OK writes the counts now in the store (4,1 and 0,3), not the ones the dialog loaded, and Bob's
  // count moves to his new name.
  EXPECT_EQ(store.ReadSettingString("Player Names\\PlayerName1"), "Ann,4,1");
  EXPECT_EQ(store.ReadSettingString("Player Names\\PlayerName2"), "Robert,0,3");
  ASSERT_EQ(records.players.size(), 2u);
  EXPECT_EQ(FormatPlayer(records.players[0]), "Ann,4,1");
}

// OK takes over every setting and stores it; the computer's pause comes from
// the slider in steps of 150 ms.
TEST_F(CustomizeTest, OkTakesOverAndStoresEverySetting) {
  // Slider position p means a pause of (10 - p) * 150 ms: 300 ms gives position 8, and position 3
  // later gives 1050 ms.
  options.delayMs = 300;
  settings.cardMovement = true;
  settings.cardSpeed = 7;
  const auto dialog = Open();
  auto* delay = Child<QSlider>(*dialog, "tbDelay");
  EXPECT_EQ(delay->value(), 8) << "a pause of 300 ms";
  EXPECT_EQ(Child<QSlider>(*dialog, "tbCardMoves")->value(), 7);
  // rb1024 is index 2, which Resolution() returns after OK.
  Child<QRadioButton>(*dialog, "rb1024")->click();
  Child<QWidget>(*dialog, "rgLevel")->findChildren<QRadioButton*>()[kExpert]->click();
  Child<QSlider>(*dialog, "tbAggressive")->setValue(70);
  EXPECT_EQ(Label(*dialog, "lbAgressive"), "70");
  // The second discard button gives discardClicks 2, stored as "Double Right Click".
  Child<QWidget>(*dialog, "rgDiscard")->findChildren<QRadioButton*>()[1]->click();
  delay->setValue(3);
  // ckCardMoves means no animation. It starts unchecked because cardMovement is true, so this
  // click turns animation off.
  Child<QCheckBox>(*dialog, "ckCardMoves")->click();
  Child<QCheckBox>(*dialog, "ckShowStatusbar")->click();
  Child<QCheckBox>(*dialog, "ckShowWhoseTurn")->click();
  Child<QCheckBox>(*dialog, "ckShowHighscores")->click();
  // The colour is set up before bnChange is clicked. The frame then shows it before OK.
  PickColour(QColor(200, 180, 20));
  Button(*dialog, "bnChange")->click();
  EXPECT_EQ(Child<QFrame>(*dialog, "shBackground")->palette().color(QPalette::Window), QColor(200, 180, 20));
  Button(*dialog, "bnOk")->click();

  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->Resolution(), 2);
  EXPECT_EQ(settings.background, QColor(200, 180, 20));
  EXPECT_EQ(options.level, kExpert);
  EXPECT_EQ(options.localLevel, kExpert);
  EXPECT_EQ(options.aggression, 70);
  EXPECT_EQ(options.discardClicks, 2);
  EXPECT_EQ(options.delayMs, 1050);
  EXPECT_FALSE(settings.cardMovement);
  EXPECT_EQ(settings.cardSpeed, 7) << "the speed is kept while animation is off";
  EXPECT_FALSE(settings.showStatusbar);
  EXPECT_FALSE(options.showTurns);
  EXPECT_FALSE(records.showHighscores);
  // The colour is stored as red | green << 8 | blue << 16: 200 + 46080 + 1310720 = 1357000.
  EXPECT_EQ(store.ReadSettingInt("Settings\\Background Color"), 200 | 180 << 8 | 20 << 16);
  EXPECT_EQ(store.ReadSettingString("Settings\\Level"), "Expert");
  EXPECT_EQ(store.ReadSettingInt("Settings\\Aggression"), 70);
  EXPECT_EQ(store.ReadSettingString("Settings\\Mouse Options"), "Double Right Click");
  EXPECT_EQ(store.ReadSettingInt("Settings\\Delay"), 1050);
  EXPECT_FALSE(store.ReadSettingBool("Settings\\Card Movement"));
  EXPECT_EQ(store.ReadSettingInt("Settings\\Card Speed"), 7);
  EXPECT_FALSE(store.ReadSettingBool("Settings\\Show Statusbar"));
  EXPECT_FALSE(store.ReadSettingBool("Settings\\Show Turns"));
  EXPECT_FALSE(store.ReadSettingBool("Settings\\Show Highscores"));
  EXPECT_TRUE(applied.empty()) << "after OK the main window applies the size itself";
}

TEST_F(CustomizeTest, TheComputersPauseByTheSlider) {
  // Traced through (10 - p) * 150: position 0 gives 1500 ms, 8 gives 300 and 10 gives 0.
  for (const auto& [position, delayMs] : std::vector<std::pair<int, int>>{{0, 1500}, {8, 300}, {10, 0}}) {
    const auto dialog = Open(CustomizeDialog::kGeneralPage);
    Child<QSlider>(*dialog, "tbDelay")->setValue(position);
    Button(*dialog, "bnOk")->click();
    EXPECT_EQ(options.delayMs, delayMs) << position;
  }
}

TEST_F(CustomizeTest, AnimationSpeedFollowsNoAnimation) {
  settings.cardMovement = false;
  settings.cardSpeed = 4;
  // With animation off, the box is checked and the speed slider is disabled.
  const auto dialog = Open(CustomizeDialog::kGeneralPage);
  auto* speed = Child<QSlider>(*dialog, "tbCardMoves");
  auto* none = Child<QCheckBox>(*dialog, "ckCardMoves");
  EXPECT_TRUE(none->isChecked());
  EXPECT_FALSE(speed->isEnabled());
  none->click();
  EXPECT_TRUE(speed->isEnabled());
  EXPECT_EQ(speed->value(), 4);
  // Setting 9 and then turning animation off and on again brings back the 4 from settings, not the
  // 9 that was never taken over.
  speed->setValue(9);
  none->click();
  none->click();
  EXPECT_EQ(speed->value(), 4) << "switching animation back on shows the speed in use";
}

TEST_F(CustomizeTest, TurningAutosaveOffDeletesTheSavedGame) {
  // The saved game sits at the same path Open passes as autosaveFile.
  fs::create_directories(folders.data());
  std::ofstream(folders.data() / "autosave.mel") << "MeldoraSavedGame";
  {
    const auto dialog = Open(CustomizeDialog::kGeneralPage);
    Button(*dialog, "bnOk")->click();
  }
  EXPECT_TRUE(fs::exists(folders.data() / "autosave.mel")) << "kept while autosave stays on";
  const auto dialog = Open(CustomizeDialog::kGeneralPage);
  // Unchecking ckSaveExit and pressing Apply, not only OK, deletes the file at once.
  Child<QCheckBox>(*dialog, "ckSaveExit")->click();
  Button(*dialog, "bnApply")->click();
  EXPECT_FALSE(fs::exists(folders.data() / "autosave.mel"));
  EXPECT_FALSE(settings.autoSave);
  EXPECT_FALSE(store.ReadSettingBool("Settings\\AutoSave"));
}

TEST_F(CustomizeTest, ApplyThenCancelKeepsWhatWasApplied) {
  // Apply stays disabled until a control changes. It then passes index 0 to the callback, becomes
  // disabled again, and leaves the dialog open.
  const auto dialog = Open();
  dialog->show();
  auto* apply = Button(*dialog, "bnApply");
  EXPECT_FALSE(apply->isEnabled());
  Child<QRadioButton>(*dialog, "rb640")->click();
  EXPECT_TRUE(apply->isEnabled());
  apply->click();
  EXPECT_EQ(applied, std::vector<int>{0});
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
  Child<QCheckBox>(*dialog, "ckShowStatusbar")->click();
  // Cancel keeps the applied size 0 but drops the status bar change made after Apply.
  Button(*dialog, "bnCancel")->click();
  EXPECT_EQ(dialog->Resolution(), 0);
  EXPECT_TRUE(settings.showStatusbar) << "what was not applied is forgotten";
}

// F1 opens our help at the topic of the control in focus.
TEST_F(CustomizeTest, F1ShowsTheHelpOfTheControlInFocus) {
  const auto dialog = Open();
  dialog->show();
  // The help is looked up for the widget with focus, here bnChange, which leads to the "change"
  // anchor of customize.html.
  Button(*dialog, "bnChange")->setFocus();
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  auto* browser = dialog->findChild<QTextBrowser*>("helpBrowser");
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->source().fileName(), "customize.html");
  EXPECT_EQ(browser->source().fragment(), "change");
}

// Controls lead to their help context numbers, and every number to a section
// our help really has.
TEST_F(CustomizeTest, EveryHelpContextLeadsToASectionOfTheHelp) {
  const auto dialog = Open();
  // Expected help context numbers for a sample of controls.
  const std::vector<std::pair<const char*, int>> numbered = {
      {"gbBackground", 1024}, {"bnChange", 1025},     {"rb800", 1026},        {"ckShowHighscores", 1042},
      {"bnOk", 1019},         {"bnApply", 1021},      {"lbPlayers", 1030},    {"bnPlayerNew", 1031},
      {"bnSetCurrent", 1035}, {"tbAggressive", 1037}, {"rgDiscard", 1038},    {"tbDelay", 1039},
      {"ckCardMoves", 1040},  {"ckSaveExit", 1041},   {"lbCurrentPlayer", 1029},
  };
  for (const auto& [name, context] : numbered)
    EXPECT_EQ(CustomizeDialog::HelpContextOf(Child<QWidget>(*dialog, name)), context) << name;
  QFile page(":/help/customize.html");
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  // Every widget with a context must map to a topic "customize.html#anchor" whose anchor appears
  // as <a name="anchor"> in the bundled page.
  for (QWidget* widget : dialog->findChildren<QWidget*>()) {
    const int context = CustomizeDialog::HelpContextOf(widget);
    // A context of 0 means the widget has no help and is skipped.
    if (context == 0) continue;
    const QString topic = CustomizeDialog::HelpTopic(context);
    ASSERT_TRUE(topic.startsWith("customize.html#")) << context;
    EXPECT_TRUE(html.contains(QString("<a name=\"%1\">").arg(topic.section('#', 1)))) << topic.toStdString();
  }
}

}  // namespace
}  // namespace meldora::testing
