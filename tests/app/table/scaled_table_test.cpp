// The table in a window the player sizes: one scale for the whole table,
// centred, clicks mapped back through it, and the size kept for the next start.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "app/dialogs/customize_dialog.h"
#include "app/table/status_panels.h"
#include "core/rules/texts.h"
#include "store/game_settings.h"
#include "store/settings_store.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

// Resized as a player drags the window's edge, and left to rest.
void ResizeTable(MainWindow& window, QSize table) {
  window.resize(table + (window.size() - window.table()->size()));
  QApplication::processEvents();
  QTest::qWait(200);
}

}  // namespace

// At the start the table shows at its own size: the window was sized for it.
TEST_F(WindowTest, TheTableStartsAtItsOwnSizeOnTheScreen) {
  Store("Settings\\Resolution", "3000,2000,1280x1024");
  StartWindow();
  EXPECT_EQ(s().geometry.resolution, 1) << "the largest table whose window fits 1024x768";
  EXPECT_EQ(window->table()->size(), QSize(800, 600));
  EXPECT_TRUE(window->table()->tableTransform().isIdentity());
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window->frameGeometry()));
}

// Wider or narrower, the table keeps its proportions: the smaller of the two
// scales, centred on the felt, and a click lands on the card drawn under it.
TEST_F(WindowTest, AResizedWindowScalesTheTableAndItsClicks) {
  StartWindow();
  Deal({}, {"9S", "9H", "KD"}, "7C", {"QH"});
  struct Case {
    QSize table;
    qreal scale;
    QPointF offset;
  };
  const std::vector<Case> cases = {
      {{1000, 600}, 1.0, {100, 0}},    // wider: felt left and right
      {{400, 400}, 0.5, {0, 50}},      // narrower: felt above and below
      {{960, 720}, 1.2, {0, 0}},       // the table's own proportions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    ResizeTable(*window, c.table);
    ASSERT_EQ(window->table()->size(), c.table);
    const QTransform t = window->table()->tableTransform();
    EXPECT_DOUBLE_EQ(t.m11(), c.scale);
    EXPECT_DOUBLE_EQ(t.m22(), c.scale);
    EXPECT_EQ(QPointF(t.dx(), t.dy()), c.offset);
    // The felt left of a table narrower than its window.
    if (c.offset.x() > 1) {
      const QImage shown = window->table()->grab().toImage();
      EXPECT_EQ(shown.pixelColor(1, c.table.height() / 2), QColor(0, 128, 0));
    }
  }
  // Drawing from the stock by a click on it at the last scale.
  const int before = s().humanHand.count;
  Click(Qt::LeftButton, StockPoint());
  EXPECT_EQ(s().humanHand.count, before + 1);
}

// The size the player gave the window, and whether it was maximized, come back at the next start.
TEST_F(WindowTest, TheWindowSizeAndMaximizedStateAreRemembered) {
  StartWindow();
  ResizeTable(*window, {700, 500});
  window->close();
  const WindowState stored = LoadWindowState(MakeSettingsStore());
  EXPECT_EQ(QSize(stored.width, stored.height), QSize(700, 500));
  EXPECT_FALSE(stored.maximized);
  StartWindow();
  EXPECT_EQ(window->table()->size(), QSize(700, 500));
  window->showMaximized();
  QApplication::processEvents();
  window->close();
  StartWindow();
  EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
  EXPECT_EQ(LoadWindowState(MakeSettingsStore()).width, 700) << "the size to restore to stays";
}

// The meld phase's instruction says how many right clicks discard: it follows
// the mouse option as soon as the options dialog closes, both ways.
TEST_F(WindowTest, TheMouseOptionChangesTheStatusTextAtOnce) {
  Store("Settings\\Mouse Options", std::string("Single Right Click"));
  StartWindow();
  Deal({}, {"9S", "9H", "KD"}, "7C", {"QH"});
  Click(Qt::LeftButton, StockPoint());
  for (const auto& [button, phase] : {std::pair{"&Two Right Clicks", kPhaseMeldDoubleClick},
                                      std::pair{"&One Right Click", kPhaseMeld}}) {
    OnNextDialog<CustomizeDialog>([button = QString(button)](CustomizeDialog& dialog) {
      for (QRadioButton* radio : dialog.findChildren<QRadioButton*>())
        if (radio->text() == button) radio->click();
      dialog.findChild<QPushButton*>("bnOk")->click();
    });
    window->actions().customize->trigger();
    EXPECT_EQ(window->panels()->Text(0).toStdString(), kPhaseTexts[phase]) << button;
  }
}

// While a function key waits for its rank key, a dashed frame shows where the
// rank key picks from: the hand for F8 and F10, the melds for F9; Esc ends it.
TEST_F(WindowTest, TheKeyFocusCueShowsWhereTheRankKeyActs) {
  StartWindow();
  Deal({}, {"9S", "9H", "9D", "KD"}, "7C", {"QH"});
  Key(Qt::Key_F6);
  const auto covers = [](const QRect& frame, const CardPile& pile) {
    for (const Card& card : pile)
      if (!frame.contains(QPoint(card.x, card.y))) return false;
    return pile.count > 0;
  };
  EXPECT_FALSE(window->table()->KeyFocusRect()) << "no cue after a draw";
  Key(Qt::Key_F8);
  ASSERT_TRUE(window->table()->KeyFocusRect());
  EXPECT_TRUE(covers(*window->table()->KeyFocusRect(), s().humanHand));
  const QImage withCue = window->table()->grab().toImage();
  Key(Qt::Key_Escape);
  EXPECT_FALSE(window->table()->KeyFocusRect());
  EXPECT_NE(window->table()->grab().toImage(), withCue) << "the cue is drawn";
  Key(Qt::Key_F8);
  Key(Qt::Key_9, Qt::ShiftModifier);
  Key(Qt::Key_F9);
  ASSERT_TRUE(window->table()->KeyFocusRect());
  EXPECT_TRUE(covers(*window->table()->KeyFocusRect(), s().humanMelds));
  Key(Qt::Key_F10);
  EXPECT_TRUE(covers(*window->table()->KeyFocusRect(), s().humanHand));
}

}  // namespace meldora::testing
