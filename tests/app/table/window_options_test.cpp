// The options, card-back and sound dialogs opened from the menu, and the
// window's sounds and music.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/dialogs/about_box.h"
#include "app/dialogs/customize_dialog.h"
#include "app/dialogs/decks_dialog.h"
#include "app/dialogs/sound_dialog.h"
#include "core/players/strategy.h"
#include "services/audio/media_fakes.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

void Trigger(MainWindow& window, QAction* MainActions::*action) {
  QAction* item = window.actions().*action;
  EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
  item->trigger();
}

TEST_F(WindowTest, TheOptionsMenuOpensItsDialogs) {
  StartWindow();
  bool opened = false;
  OnNextDialog<CustomizeDialog>([&](CustomizeDialog&) { opened = true; }, QDialog::Rejected);
  Trigger(*window, &MainActions::customize);
  EXPECT_TRUE(opened);
  opened = false;
  OnNextDialog<DecksDialog>([&](DecksDialog&) { opened = true; }, QDialog::Rejected);
  Trigger(*window, &MainActions::decks);
  EXPECT_TRUE(opened);
  opened = false;
  OnNextDialog<SoundDialog>([&](SoundDialog&) { opened = true; }, QDialog::Rejected);
  Trigger(*window, &MainActions::sound);
  EXPECT_TRUE(opened);
}

// The options dialog opens on the page it was closed on, for as long as the program runs.
TEST_F(WindowTest, TheOptionsDialogRemembersItsPage) {
  StartWindow();
  OnNextDialog<CustomizeDialog>([](CustomizeDialog& dialog) {
    EXPECT_EQ(dialog.Page(), CustomizeDialog::kScreenPage);
    dialog.findChild<QTabWidget*>()->setCurrentIndex(CustomizeDialog::kGeneralPage);
  }, QDialog::Rejected);
  Trigger(*window, &MainActions::customize);
  OnNextDialog<CustomizeDialog>([](CustomizeDialog& dialog) { EXPECT_EQ(dialog.Page(), CustomizeDialog::kGeneralPage); },
                             QDialog::Rejected);
  Trigger(*window, &MainActions::customize);
}

// After OK the table takes the new colour and size at once.
TEST_F(WindowTest, OptionsOkRecoloursAndResizesTheTable) {
  StartWindow();
  Deal({}, {"9S", "9H", "KD"}, "7C");
  ASSERT_GT(s().geometry.resolution, 0) << "the test screen allows more than the smallest table";
  OnNextDialog<CustomizeDialog>([](CustomizeDialog& dialog) {
    dialog.findChild<QRadioButton*>("rb640")->click();
    PickColour(QColor(240, 230, 140));
    dialog.findChild<QPushButton*>("bnChange")->click();
    dialog.findChild<QPushButton*>("bnOk")->click();
  });
  Trigger(*window, &MainActions::customize);
  EXPECT_EQ(s().geometry.resolution, 0);
  EXPECT_EQ(s().geometry.cardWidth, 42);
  const QImage table = window->table()->grab().toImage();
  EXPECT_EQ(table.pixelColor(table.width() - 5, s().geometry.midLine - 20), QColor(240, 230, 140));
}

// The game's events, the help sounds in turn, the about sound and the music
// all go to the sound card; at the end the music stops before the closing sound.
TEST_F(WindowTest, SoundsAndMusicOfTheWindow) {
  auto device = std::make_shared<RecordingDevice>();
  audio = device;
  Store("Settings\\Sound", 1);
  Store("Settings\\Music", 1);
  Store("Settings\\Music Type", 0);
  StartWindow();
  EXPECT_EQ(device->log, (std::vector<std::string>{"stop", "music ARCADIA.MID", "effect welcome.wav"}))
      << "the music starts with the program, then the first deal";
  device->log.clear();
  for (int i = 0; i < 4; ++i) Trigger(*window, &MainActions::helpTopics);
  OnNextDialog<AboutBox>([](AboutBox&) {}, QDialog::Accepted);
  Trigger(*window, &MainActions::about);
  EXPECT_EQ(device->log, (std::vector<std::string>{"effect help.wav", "effect manuel.wav", "effect nowwhat.wav",
                                                   "effect help.wav", "effect about.wav"}));
  device->log.clear();
  window->close();
  ASSERT_GE(device->log.size(), 2u);
  EXPECT_EQ(device->log[0], "stop");
  EXPECT_EQ(device->log[1], "effect done.wav");
  EXPECT_EQ(std::count(device->log.begin(), device->log.end(), "music ARCADIA.MID"), 0);
}

// Exit takes the window off the screen at once; the closing sound then plays to its end with no
// window left looking frozen.
TEST_F(WindowTest, ExitHidesTheWindowWhileTheClosingSoundPlays) {
  auto device = std::make_shared<RecordingDevice>();
  audio = device;
  Store("Settings\\Sound", 1);
  StartWindow();
  ASSERT_TRUE(window->isVisible());
  device->log.clear();
  device->effectPlaying = true;
  bool shownWhileSounding = true;
  bool soundEnded = false;
  QTimer::singleShot(100, [&] {
    shownWhileSounding = window->isVisible();
    device->effectPlaying = false;
    soundEnded = true;
  });
  Trigger(*window, &MainActions::exit);
  EXPECT_TRUE(soundEnded) << "the exit did not wait for the closing sound";
  EXPECT_FALSE(shownWhileSounding);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(std::count(device->log.begin(), device->log.end(), "effect done.wav"), 1);
}

TEST_F(WindowTest, WithSoundsOffNothingIsHeard) {
  auto device = std::make_shared<RecordingDevice>();
  audio = device;
  StartWindow();
  Trigger(*window, &MainActions::helpTopics);
  window->close();
  EXPECT_TRUE(device->effects.empty());
  EXPECT_TRUE(device->songs.empty());
}

// Sounds and songs have dice of their own: a seed deals the game the engine
// deals with that seed, whether the sound is on or off.
TEST_F(WindowTest, TheSoundLeavesTheSeededGameAlone) {
  Host host;
  Random random(5);
  Game reference(host, random, PlayComputerTurn);
  reference.state.humanStartsNext = random.Below(2) == 0;
  DealHand(reference, true);
  std::vector<int> dealt;
  for (const Card& card : reference.state.humanHand) dealt.push_back(card.code);
  std::sort(dealt.begin(), dealt.end());

  for (const int sound : {0, 1}) {
    Store("Settings\\Sound", sound);
    audio = std::make_shared<RecordingDevice>();
    StartWindow();
    std::vector<int> hand;
    for (const Card& card : s().humanHand) hand.push_back(card.code);
    std::sort(hand.begin(), hand.end());
    EXPECT_EQ(hand, dealt) << "sound " << sound;
    window.reset();
  }
}

}  // namespace
}  // namespace meldora::testing

namespace meldora::testing {

// Every window the menu opens closes with Esc, the help window too, which
// opens no larger than the screen.
TEST_F(WindowTest, EscClosesEveryWindowOfTheMenu) {
  StartWindow();
  Deal({}, {}, "7C");
  for (QAction* MainActions::*item : {&MainActions::highScores, &MainActions::winRatio, &MainActions::matchHistory,
                                      &MainActions::customize, &MainActions::decks, &MainActions::sound,
                                      &MainActions::rules, &MainActions::about}) {
    QAction* action = window->actions().*item;
    bool closed = false;
    WhenModalOpens([&closed](QWidget& dialog) {
      QTest::keyClick(&dialog, Qt::Key_Escape);
      closed = !dialog.isVisible();
      if (!closed) static_cast<QDialog&>(dialog).reject();
    });
    action->trigger();
    EXPECT_TRUE(closed) << action->objectName().toStdString();
  }
  window->actions().helpTopics->trigger();
  auto* help = window->findChild<QWidget*>("fmHelp");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->screen()->availableGeometry().contains(help->frameGeometry()));
  QTest::keyClick(help, Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
}

}  // namespace meldora::testing
