// The main window played as a person plays it: clicks, keys and the windows
// the engine opens.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <filesystem>

#include "app/dialogs/rules_dialog.h"
#include "app/dialogs/score_windows.h"
#include "app/table/status_panels.h"
#include "core/rules/texts.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

QString LabelText(const QWidget& dialog, const char* name) {
  const auto* label = dialog.findChild<QLabel*>(name);
  return label ? label->text() : QString("<no %1>").arg(name);
}

int MeldedRank(const GameState& state, int rank) {
  int count = 0;
  for (const Card& card : state.humanMelds) count += card.rank == rank ? 1 : 0;
  return count;
}

int IndexOf(const CardPile& pile, const std::string& shortName) {
  for (int i = 0; i < pile.count; ++i)
    if (pile.cards[i].code == ParseCardCode(shortName)) return i;
  return -1;
}

// The table as the window last painted it, which a move shows only once it
// asks for a repaint.
QImage Shown(const QWidget& table) {
  QWindow* window = table.window()->windowHandle();
  const QPixmap whole = window->screen()->grabWindow(window->winId());
  return whole.copy(QRect(table.mapTo(table.window(), QPoint(0, 0)), table.size()))
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The table as the game state paints it now.
QImage Painted(QWidget& table) { return table.grab().toImage().convertToFormat(QImage::Format_RGB32); }

int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return differing;
}

QLabel* Panel(const MainWindow& window, int panel) {
  return window.panels()->findChild<QLabel*>(QString("panel%1").arg(panel));
}

int TextWidth(const QLabel& label, const QString& text) { return QFontMetrics(label.font()).horizontalAdvance(text); }

}  // namespace

// The window's session: a close asked for during a match keeps the match's
// menu until it is handled, a failure overrides a waiting close, and a close
// the player cancels returns to where the session was.
TEST(GameSessionTest, MovesBetweenStates) {
  using S = SessionState;
  struct Case {
    const char* name;
    std::vector<void (GameSession::*)()> steps;
    S state;
    bool inMatch;
    bool closeWaits;
  };
  const std::vector<Case> cases = {
      {"fresh", {}, S::Starting, false, false},
      {"started", {&GameSession::StartUpFinished}, S::LocalGame, false, false},
      {"match", {&GameSession::StartUpFinished, &GameSession::MatchStarted}, S::NetworkMatch, true, false},
      {"match ended (also by a lost connection)",
       {&GameSession::StartUpFinished, &GameSession::MatchStarted, &GameSession::MatchEnded}, S::LocalGame, false,
       false},
      {"close waits in a match", {&GameSession::StartUpFinished, &GameSession::MatchStarted, &GameSession::RequestClose},
       S::ClosePending, true, true},
      {"match ends while a close waits",
       {&GameSession::StartUpFinished, &GameSession::MatchStarted, &GameSession::RequestClose,
        &GameSession::MatchEnded},
       S::ClosePending, false, true},
      {"cancelled close returns to the match",
       {&GameSession::StartUpFinished, &GameSession::MatchStarted, &GameSession::RequestClose,
        &GameSession::CloseHandled},
       S::NetworkMatch, true, false},
      {"failure while a close waits",
       {&GameSession::StartUpFinished, &GameSession::RequestClose, &GameSession::Stop}, S::Stopped, false, true},
      {"a stopped game stays stopped", {&GameSession::StartUpFinished, &GameSession::Stop, &GameSession::RequestClose,
                                        &GameSession::CloseHandled, &GameSession::MatchStarted},
       S::Stopped, true, true},
      {"closed", {&GameSession::StartUpFinished, &GameSession::Close, &GameSession::MatchStarted, &GameSession::Stop},
       S::Closed, false, false},
  };
  for (const Case& c : cases) {
    GameSession session;
    for (auto step : c.steps) (session.*step)();
    EXPECT_EQ(session.state(), c.state) << c.name;
    EXPECT_EQ(session.inMatch(), c.inMatch) << c.name;
    EXPECT_EQ(session.closeWaits(), c.closeWaits) << c.name;
  }
}

TEST_F(WindowTest, ClickOnStockDraws) {
  StartWindow();
  Deal({}, {"9S", "9H", "KD"}, "7C", {"QH"});
  Click(Qt::LeftButton, StockPoint());
  EXPECT_EQ(s().humanHand.count, 16);
  EXPECT_EQ(HandCount("QH"), 1);
  EXPECT_EQ(s().turnPhase, kPhaseMeld);
  EXPECT_EQ(window->panels()->Text(0).toStdString(), kPhaseTexts[kPhaseMeld]);
}

// One right click discards with the default mouse option; with "Double Right
// Click" the first click on a card only arms it.
TEST_F(WindowTest, RightClickDiscardsAfterTheClicksTheMouseOptionAsks) {
  for (const int clicks : {1, 2}) {
    SCOPED_TRACE(clicks);
    StartWindow();
    window->game().state.options.discardClicks = clicks;
    Deal({}, {"KD"}, "7C", {"QH"});
    Click(Qt::LeftButton, StockPoint());
    const int kingIndex = [&] {
      for (int i = 0; i < s().humanHand.count; ++i)
        if (s().humanHand.cards[i].code == ParseCardCode("KD")) return i;
      return -1;
    }();
    ASSERT_GE(kingIndex, 0);
    for (int click = 1; click < clicks; ++click) {
      Click(Qt::RightButton, HandCardPoint(kingIndex));
      EXPECT_EQ(HandCount("KD"), 1) << "discarded after " << click << " of " << clicks << " clicks";
    }
    Click(Qt::RightButton, HandCardPoint(kingIndex));
    EXPECT_EQ(HandCount("KD"), 0);
    window.reset();
  }
}

TEST_F(WindowTest, KeysDrawMeldByRankAndUndo) {
  StartWindow();
  Deal({}, {"9S", "9H", "9D", "KD"}, "7C", {"QH"});
  Key(Qt::Key_F6);
  ASSERT_EQ(s().humanHand.count, 16);
  Key(Qt::Key_F8);
  EXPECT_EQ(s().turnPhase, kPhaseKeyMeld);
  Key(Qt::Key_9);
  EXPECT_EQ(MeldedRank(s(), RankValueOf(ParseCardCode("9S"))), 1);
  // The selection stays open for the next rank key.
  EXPECT_EQ(s().turnPhase, kPhaseKeyMeld);
  Key(Qt::Key_9, Qt::ShiftModifier);
  EXPECT_EQ(MeldedRank(s(), RankValueOf(ParseCardCode("9S"))), 3);
  // Del takes back the last card laid, Ctrl+Del all of this turn's.
  Key(Qt::Key_Delete);
  EXPECT_EQ(MeldedRank(s(), RankValueOf(ParseCardCode("9S"))), 2);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(MeldedRank(s(), RankValueOf(ParseCardCode("9S"))), 0);
  EXPECT_FALSE(window->actions().undoMeld->isEnabled());
}

TEST_F(WindowTest, ClicksWhileTheComputerPlaysAreDropped) {
  Store("Settings\\Delay", 30);
  StartWindow();
  s().humanStartsNext = false;
  bool clickedDuringTurn = false;
  QTimer::singleShot(0, [&] {
    clickedDuringTurn = window->EngineBusy();
    Click(Qt::LeftButton, StockPoint());
  });
  window->RunEngine([&](Game& g) { DealHand(g, false); });
  QApplication::processEvents();
  ASSERT_TRUE(clickedDuringTurn);
  EXPECT_EQ(s().turnPhase, kPhaseDraw);
  EXPECT_EQ(s().humanHand.count, 15);
  EXPECT_FALSE(s().hasDrawn) << "the click reached the game after the computer's turn";
}

// The menu items that can do nothing while the computer plays are greyed meanwhile, and come
// back afterwards; those that still work stay.
TEST_F(WindowTest, MenusThatWaitForTheComputerAreGreyedDuringItsTurn) {
  Store("Settings\\Delay", 30);
  StartWindow();
  using Item = QAction* MainActions::*;
  const std::vector<Item> waiting = {&MainActions::newGame,   &MainActions::load,         &MainActions::save,
                                     &MainActions::highScores, &MainActions::winRatio,   &MainActions::matchHistory,
                                     &MainActions::hint,      &MainActions::customize,    &MainActions::decks,
                                     &MainActions::sound,     &MainActions::rules,        &MainActions::lobby};
  const std::vector<Item> working = {&MainActions::exit, &MainActions::helpTopics, &MainActions::about,
                                     &MainActions::proxySettings};
  const auto enabled = [&](const std::vector<Item>& items) {
    std::string flags;
    for (Item item : items) flags += (window->actions().*item)->isEnabled() ? '1' : '0';
    return flags;
  };
  s().humanStartsNext = false;
  std::string duringWaiting, duringWorking;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(window->EngineBusy());
    duringWaiting = enabled(waiting);
    duringWorking = enabled(working);
  });
  window->RunEngine([&](Game& g) { DealHand(g, false); });
  QApplication::processEvents();
  EXPECT_EQ(duringWaiting, std::string(waiting.size(), '0'));
  EXPECT_EQ(duringWorking, std::string(working.size(), '1'));
  EXPECT_EQ(enabled(waiting), std::string(waiting.size(), '1'));
}

// "End Hand" at an exhausted stock ends the hand: the scoring window shows the
// engine's figures, its details both breakdowns, and a total past 4999 the
// verdict.
TEST_F(WindowTest, EndOfHandWindowsShowTheEnginesFigures) {
  StartWindow();
  Deal({"KH", "KC"}, {"9S", "9H", "JD"}, "7C");
  s().stock.count = 0;
  s().stockExhausted = true;
  s().humanTotal = 6000;
  s().opponentTotal = 5000;
  s().gameInProgress = true;
  window->RunEngine([](Game& g) { SetPhase(g, kPhaseDraw); });
  const HandTotals expected = ComputeHandScores(s());
  const int human = expected.human[HandScore::kTotal];
  const int opponent = expected.opponent[HandScore::kTotal];

  QString scoring, difference, detailsOpponentTotal, detailsHandValue, verdict, gameOverPlayer;
  bool opponentHandOpenDuringDetails = false;
  OnNextDialog<ScoringWindow>([&](ScoringWindow& dialog) {
    scoring = LabelText(dialog, "lbPlayerScore") + "/" + LabelText(dialog, "lbOpponent") + "/" +
              LabelText(dialog, "lbComputerScore");
    difference = LabelText(dialog, "lbDifference");
    OnNextDialog<DetailsWindow>([&](DetailsWindow& details) {
      opponentHandOpenDuringDetails = s().showOpponentCards;
      detailsOpponentTotal = LabelText(details, "opponentValue_5");
      detailsHandValue = LabelText(details, "playerValue_1");
      OnNextDialog<GameOverWindow>([&](GameOverWindow& over) {
        verdict = LabelText(over, "lbComment");
        gameOverPlayer = LabelText(over, "lbPlayerScore");
      }, QDialog::Accepted);
    });
    dialog.findChild<QPushButton*>("bnDetails")->click();
  });
  window->table()->EndHandButton()->click();

  EXPECT_EQ(scoring, QString("%1/Computer's Score:/%2").arg(human).arg(opponent));
  EXPECT_EQ(difference, QString::number(human - opponent));
  EXPECT_TRUE(opponentHandOpenDuringDetails);
  EXPECT_FALSE(s().showOpponentCards) << "the opponent's hand is closed again after the details";
  EXPECT_EQ(detailsOpponentTotal, QString::number(opponent));
  EXPECT_EQ(detailsHandValue, QString::number(expected.human[HandScore::kHandValue]));
  EXPECT_EQ(verdict.toStdString(), GameVerdict(1000 + human - opponent, "Player", "the computer"));
  EXPECT_EQ(gameOverPlayer, QString::number(6000 + human));
}

TEST_F(WindowTest, ClosingMidGameSavesAndTheNextStartResumes) {
  StartWindow();
  Deal({}, {"9S", "9H", "KD"}, "7C", {"QH"});
  Click(Qt::LeftButton, StockPoint());
  Click(Qt::RightButton, HandCardPoint(0));  // a discard: the computer plays, then it is our turn again
  ASSERT_TRUE(s().gameInProgress);
  const CardPile hand = s().humanHand;
  const int stock = s().stock.count;
  window->close();
  const std::filesystem::path autosave = std::filesystem::path(std::getenv("MELDORA_DATA_DIR")) / "autosave.mel";
  ASSERT_TRUE(std::filesystem::exists(autosave));

  window.reset();
  StartWindow();
  EXPECT_EQ(s().stock.count, stock);
  ASSERT_EQ(s().humanHand.count, hand.count);
  for (int i = 0; i < hand.count; ++i)
    EXPECT_TRUE(s().humanHand.cards[i].SameCard(hand.cards[i]))
        << i << ": " << CardShortName(s().humanHand.cards[i].code) << "/" << int(s().humanHand.cards[i].deck) << " was "
        << CardShortName(hand.cards[i].code) << "/" << int(hand.cards[i].deck);

  // Closing between games forgets it.
  s().gameInProgress = false;
  window->close();
  EXPECT_FALSE(std::filesystem::exists(autosave));
}

// 640x480 to 1024x768: every card of the hand and the melds keeps its column
// and its place in it.
TEST_F(WindowTest, LargerTableKeepsEveryCardInItsColumnAndPlace) {
  Store("Settings\\Resolution", "0,0,640x480");
  StartWindow();
  Deal({}, {"9S", "9H", "9D", "KD", "KH", "JC", "2C"}, "7C", {"QH"});
  Click(Qt::LeftButton, StockPoint());
  Key(Qt::Key_F8);
  Key(Qt::Key_9, Qt::ShiftModifier);
  ASSERT_GT(s().humanMelds.count, 2);
  const GameState before = s();
  window->ApplyResolution(2);
  const TableGeometry& was = before.geometry;
  const TableGeometry& now = s().geometry;
  ASSERT_EQ(now.windowWidth, 1024);
  EXPECT_EQ(window->table()->sizeHint(), QSize(1024, 768));
  const auto samePlaces = [&](const CardPile& old, const CardPile& moved, int oldRow, int newRow) {
    ASSERT_EQ(old.count, moved.count);
    for (int i = 0; i < old.count; ++i) {
      EXPECT_EQ(was.ColumnOf(old.cards[i].x), now.ColumnOf(moved.cards[i].x)) << i;
      EXPECT_EQ(moved.cards[i].x, now.ColumnX(now.ColumnOf(moved.cards[i].x))) << i;
      EXPECT_EQ(old.cards[i].y - oldRow, moved.cards[i].y - newRow) << i;
    }
  };
  samePlaces(before.humanHand, s().humanHand, was.humanHandY, now.humanHandY);
  samePlaces(before.humanMelds, s().humanMelds, was.humanMeldY, now.humanMeldY);
  for (const Card& card : s().discardPile) EXPECT_EQ(card.y, now.discardY);
}

// Whatever the table size, the window stays shown and on the screen, and
// the whole table shows in it: at its own size where the screen has room,
// scaled down where it has not.
TEST_F(WindowTest, ChangingTheTableSizeKeepsTheWholeWindowOnTheScreen) {
  StartWindow();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  for (const int size : {0, 1, 3, 1, 0}) {
    window->ApplyResolution(size);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << size;
    EXPECT_TRUE(available.contains(window->frameGeometry())) << size;
    const QRectF table = window->table()->tableTransform().mapRect(
        QRectF(0, 0, kTableSizes[size].windowWidth, kTableSizes[size].windowHeight));
    EXPECT_TRUE(QRectF(window->table()->rect()).adjusted(-0.01, -0.01, 0.01, 0.01).contains(table)) << size;
    if (size < 2) {
      EXPECT_DOUBLE_EQ(window->table()->TableScale(), 1.0) << size;
    }
  }
}

// A menu hint stays in the status bar until the mouse moves over the table.
TEST_F(WindowTest, MenuHintGivesWayToThePhaseOnTheNextMouseMove) {
  StartWindow();
  Deal({}, {}, "7C");
  QStatusTipEvent tip(window->actions().newGame->statusTip());
  QApplication::sendEvent(window.get(), &tip);
  EXPECT_EQ(window->panels()->Text(0).toStdString(), "Start a new Meldora game");
  QTest::mouseMove(window->table(), {300, 300});
  EXPECT_EQ(window->panels()->Text(0).toStdString(), kPhaseTexts[kPhaseDraw]);
}

TEST_F(WindowTest, RulesMenuHintFollowsTheLockOfTheRules) {
  StartWindow();
  Deal({}, {}, "7C", {"QH"});
  EXPECT_EQ(window->actions().rules->statusTip().toStdString(), std::string(kRulesHintFree).substr(1));
  Click(Qt::LeftButton, StockPoint());
  EXPECT_EQ(window->actions().rules->statusTip().toStdString(), kRulesHintLocked);
}

TEST_F(WindowTest, StatusErrorIsRedAndBold) {
  StartWindow();
  Deal({}, {}, "7C", {"QH"});
  Click(Qt::LeftButton, StockPoint());
  Click(Qt::LeftButton, StockPoint());
  auto* panel = window->panels()->findChild<QLabel*>("panel0");
  EXPECT_EQ(panel->text().toStdString(), kStatusErrorTexts[kErrAlreadyDrawn]);
  EXPECT_TRUE(panel->font().bold());
  EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// With "Card Movement" off no flight repaints the table: every card laid, by
// the player or the computer, shows as soon as the move is made.
TEST_F(WindowTest, WithoutFlightsEveryLaidCardShowsAtOnce) {
  StartWindow();
  Deal({"QH", "QC", "QD"}, {"9S", "9H", "9D", "KD", "KH", "2C"}, "7C", {"4H"});
  Click(Qt::LeftButton, StockPoint());
  const auto expectShownAsPainted = [&](const char* move) {
    QApplication::processEvents();
    EXPECT_EQ(DifferingPixels(Shown(*window->table()), Painted(*window->table())), 0) << "after " << move;
  };
  expectShownAsPainted("the draw");
  Click(Qt::LeftButton, HandCardPoint(IndexOf(s().humanHand, "KD")));
  expectShownAsPainted("one card laid");
  QTest::mouseClick(window->table(), Qt::LeftButton, Qt::ShiftModifier, HandCardPoint(IndexOf(s().humanHand, "9S")));
  ASSERT_EQ(MeldedRank(s(), RankValueOf(ParseCardCode("9S"))), 3);
  expectShownAsPainted("a rank laid with Shift");
  const Card& nine = s().humanMelds.cards[IndexOf(s().humanMelds, "9S")];
  Click(Qt::LeftButton, {nine.x + 5, nine.y + 5});
  ASSERT_EQ(HandCount("2C"), 0);
  expectShownAsPainted("a wild card added");
  window->RunEngine([&](Game& g) { LayFromComputerHand(g, IndexOf(s().opponentHand, "QH")); });
  ASSERT_EQ(s().opponentMelds.count, 1);
  expectShownAsPainted("the computer lays a card");
}

// The widest figures the game can show (totals may be negative and run to
// five digits) fit their panels with room to spare, and the panels lie side by
// side inside the status bar, at every table size.
TEST_F(WindowTest, StatusFiguresFitTheirPanelsAtEveryTableSize) {
  StartWindow();
  Deal({}, {}, "7C");
  const std::vector<std::pair<int, QString>> widest = {
      {2, "-12345 (120)"}, {3, "-12345"}, {4, "-12345"}, {5, "-12345"}};
  for (int size = 0; size < 4; ++size) {
    SCOPED_TRACE(size);
    window->ApplyResolution(size);
    QApplication::processEvents();
    for (const auto& [panel, text] : widest) {
      window->panels()->SetText(panel, text);
      const QLabel& label = *Panel(*window, panel);
      EXPECT_GE(label.contentsRect().width() - TextWidth(label, text), 6) << text.toStdString() << " in panel " << panel;
    }
    QWidget* bar = window->statusBar();
    int right = -1;
    for (const int panel : {0, 2, 3, 4, 5}) {
      const QRect at(Panel(*window, panel)->mapTo(bar, QPoint(0, 0)), Panel(*window, panel)->size());
      EXPECT_GT(at.left(), right) << "panel " << panel << " overlaps the one before";
      right = at.right();
    }
    EXPECT_LT(right, bar->width()) << "the last panel runs past the status bar";
    EXPECT_GT(Panel(*window, 0)->width(), bar->width() / 2) << "the phase message has most of the room";
  }
}

TEST_F(WindowTest, EachStatusFigureNamesItselfInItsTooltip) {
  StartWindow();
  const std::vector<std::pair<int, std::string>> tooltips = {
      {2, "Your meld points this hand (in brackets: the minimum your first meld must reach)"},
      {3, "Your opponent's meld points this hand"},
      {4, "Your total score"},
      {5, "Your opponent's total score"},
  };
  for (const auto& [panel, tooltip] : tooltips) EXPECT_EQ(Panel(*window, panel)->toolTip().toStdString(), tooltip) << panel;
}

// A phase text or an error too long for panel 0 ends in "…" inside the panel,
// and the panel's tooltip holds the whole text.
TEST_F(WindowTest, LongStatusTextsAreElidedAndWholeInTheTooltip) {
  StartWindow();
  Deal({}, {}, "7C", {"QH"});
  for (int size = 0; size < 2; ++size) {
    SCOPED_TRACE(size);
    window->ApplyResolution(size);
    QApplication::processEvents();
    const QLabel& panel = *Panel(*window, 0);
    const auto expectElided = [&](const std::string_view text) {
      const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
      EXPECT_EQ(window->panels()->Text(0).toStdString(), text);
      EXPECT_TRUE(panel.text().endsWith(QChar(0x2026))) << panel.text().toStdString();
      EXPECT_TRUE(whole.startsWith(panel.text().chopped(1))) << panel.text().toStdString();
      EXPECT_LE(TextWidth(panel, panel.text()), panel.contentsRect().width()) << panel.text().toStdString();
      EXPECT_EQ(panel.toolTip().toStdString(), text);
    };
    window->RunEngine([](Game& g) { SetPhase(g, kPhaseKeyMeld); });
    expectElided(kPhaseTexts[kPhaseKeyMeld]);
    // An error is bold, so wider.
    window->RunEngine([](Game& g) { ShowStatusError(g, kErrMeldBeforeDraw); });
    expectElided(kStatusErrorTexts[kErrMeldBeforeDraw]);
    // A text that fits is shown whole, with no tooltip.
    window->RunEngine([](Game& g) { SetPhase(g, kPhaseDraw); });
    EXPECT_EQ(panel.text().toStdString(), kPhaseTexts[kPhaseDraw]);
    EXPECT_TRUE(panel.toolTip().isEmpty());
  }
}

// The next deal after a finished hand says who draws first, although the
// scoring window has only just closed and the main window is not yet active
// again.
TEST_F(WindowTest, WhoseTurnWindowShowsAtTheDealAfterAFinishedHand) {
  Store("Settings\\Show Turns", 1);
  StartWindow();
  Deal({"KH", "KC"}, {"9S", "9H", "JD"}, "7C");
  s().stock.count = 0;
  s().stockExhausted = true;
  s().gameInProgress = true;
  window->RunEngine([](Game& g) { SetPhase(g, kPhaseDraw); });
  const int hand = s().handSerial;
  OnNextDialog<ScoringWindow>([](ScoringWindow&) {});
  window->table()->EndHandButton()->click();
  ASSERT_NE(s().handSerial, hand);
  bool shown = false;
  for (const QWidget* whoseTurn : window->findChildren<QWidget*>("fmWhoseTurn")) shown = shown || whoseTurn->isVisible();
  EXPECT_TRUE(shown);
}

// Without a window manager nothing activates the window or clicks into it:
// the keys of the game work from the start all the same.
TEST_F(WindowTest, TheTableHasTheKeyboardFocusFromTheStart) {
  StartOptions options;
  options.seed = 5;
  window = std::make_unique<MainWindow>(options);
  window->setAttribute(Qt::WA_DontShowOnScreen);
  window->show();
  window->FinishStartUp();
  Deal({}, {}, "7C", {"QH"});
  EXPECT_EQ(window->focusWidget(), window->table());
  QTest::keyClick(window->windowHandle(), Qt::Key_F6);
  EXPECT_EQ(HandCount("QH"), 1) << "F6 did not draw";
}

}  // namespace meldora::testing

namespace meldora::testing {

namespace {

// Keys of the ranks four to ace, in the order the keyboard names them.
constexpr std::pair<Qt::Key, int> kRankKeys[] = {
    {Qt::Key_4, 3}, {Qt::Key_5, 4}, {Qt::Key_6, 5}, {Qt::Key_7, 6},  {Qt::Key_8, 7},  {Qt::Key_9, 8},
    {Qt::Key_0, 9}, {Qt::Key_J, 10}, {Qt::Key_Q, 11}, {Qt::Key_K, 12}, {Qt::Key_A, 13},
};

// Accepts every window the game opens (scoring, messages, game over) and
// notes whether the game was over.
struct DialogAnswerer {
  bool gameOver = false;
  QTimer timer;
  DialogAnswerer() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (dynamic_cast<GameOverWindow*>(dialog)) gameOver = true;
      dialog->done(QDialog::Accepted);
    });
    timer.start(2);
  }
};

}  // namespace

// A whole game to 5000 against each computer level, with the keyboard alone:
// F6 draws, F8 and a rank key with Shift lay the rank, F10 and a rank key
// discard, Ctrl+Del takes back what cannot stay, Ctrl+E ends a hand whose
// stock is used up (the menu item enabled exactly when the button is).
TEST_F(WindowTest, AWholeGameByKeyboardAgainstEachLevel) {
  for (const char* level : {"Beginner", "Advanced", "Expert"}) {
    SCOPED_TRACE(level);
    Store("Settings\\Level", std::string(level));
    StartWindow();
    window->tableSettings().blinkMs = 0;
    DialogAnswerer answerer;
    int hands = 0;
    for (int turn = 0; turn < 4000 && !answerer.gameOver; ++turn) {
      QApplication::processEvents();
      // The closed score windows leave no window manager to hand the focus back.
      QApplication::setActiveWindow(window.get());
      GameState& g = s();
      ASSERT_FALSE(g.opponentsTurn) << "the computer's turn ends inside the key that passed the turn";
      const int serial = g.handSerial;
      if (g.stockExhausted) {
        Key(Qt::Key_F7);
        const QPushButton* button = window->table()->EndHandButton();
        ASSERT_EQ(window->actions().endHand->isEnabled(), button->isVisible() && button->isEnabled());
        if (g.turnPhase == kPhaseDraw) Key(Qt::Key_E, Qt::ControlModifier);
      } else {
        Key(Qt::Key_F6);
      }
      if (g.handSerial != serial || !g.hasDrawn || g.opponentsTurn) {
        hands += g.handSerial != serial ? 1 : 0;
        continue;
      }
      Recount(g);
      for (const auto& [key, rank] : kRankKeys) {
        if (g.handCount[kHuman][rank] < 3 || g.humanHand.count <= 4) continue;
        Key(Qt::Key_F8);
        Key(key, Qt::ShiftModifier);
        Recount(g);
      }
      Key(Qt::Key_Escape);
      if (!CanDiscard(g, 0)) Key(Qt::Key_Delete, Qt::ControlModifier);
      // Throw the rank held fewest times.
      Recount(g);
      Qt::Key discardKey = Qt::Key_unknown;
      int fewest = 99;
      for (const auto& [key, rank] : kRankKeys)
        if (g.handCount[kHuman][rank] > 0 && g.handCount[kHuman][rank] < fewest) {
          fewest = g.handCount[kHuman][rank];
          discardKey = key;
        }
      if (discardKey == Qt::Key_unknown) discardKey = g.handCount[kHuman][kRankDeuce] > 0 ? Qt::Key_2 : Qt::Key_W;
      Key(Qt::Key_F10);
      Key(discardKey);
      if (g.handSerial != serial) ++hands;
    }
    EXPECT_TRUE(answerer.gameOver) << "after " << hands << " hands, in phase " << s().turnPhase;
    EXPECT_GT(hands, 1);
    window.reset();
  }
}

}  // namespace meldora::testing
