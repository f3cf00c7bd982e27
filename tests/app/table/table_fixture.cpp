/*
 * Helpers behind WindowTest and its dialog handlers. SetUp writes quick settings into fresh
 * program folders, StartWindow builds a MainWindow that reads them, and Deal then fixes the stock
 * through the engine, so Store calls must come before StartWindow and Deal after it. Click and Key
 * send input to the table widget, and Click maps table coordinates through the table's current
 * transform. WhenModalOpens lets a test answer a dialog that an action opens and blocks on.
 */
#include "table_fixture.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "core/rules/card.h"
#include "store/settings_store.h"

namespace meldora::testing {

namespace fs = std::filesystem;

namespace {

std::vector<StockPick> Picks(const std::vector<std::string>& names) {
  std::vector<StockPick> picks;
  // Names keep their order, so the first name is the top of the stock.
  for (const std::string& name : names) picks.push_back({ParseCardCode(name), -1});
  return picks;
}

// Fills a hand up to 15 with low cards no test lays, each at most twice.
std::vector<std::string> Filled(std::vector<std::string> hand, const std::vector<std::string>& filler) {
  // Each filler card is used twice: a 3-card hand takes 12 fillers, indices 0,0,1,1 up to 5,5; an
  // empty hand takes 15, up to index 7, so Deal passes eight fillers.
  for (size_t i = 0; hand.size() < 15; ++i) hand.push_back(filler[i / 2]);
  return hand;
}

}  // namespace

// Polls because the dialog's exec() blocks the caller; the timer still fires inside the dialog's
// event loop.
void WhenModalOpens(std::function<void(QWidget&)> handle) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, handle] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // Stopped before the handler runs, so a dialog the handler opens is not taken by this same
    // poll.
    poll->stop();
    poll->deleteLater();
    handle(*modal);
  });
  poll->start();
}

namespace {

// Runs choose on the next modal dialog, which must be a T, then takes its choice.
template <typename T>
void AcceptNext(std::function<void(T&)> choose) {
  WhenModalOpens([choose](QWidget& widget) {
    auto* dialog = qobject_cast<T*>(&widget);
    ASSERT_NE(dialog, nullptr) << "another window opened: " << widget.metaObject()->className();
    choose(*dialog);
    // Accepts after choose, so the dialog returns the choice just set.
    static_cast<QDialog*>(dialog)->accept();
  });
}

}  // namespace

void PickColour(const QColor& colour) {
  AcceptNext<QColorDialog>([colour](QColorDialog& dialog) { dialog.setCurrentColor(colour); });
}

void ChooseFile(const fs::path& file) {
  AcceptNext<QFileDialog>([file](QFileDialog& dialog) { dialog.selectFile(QString::fromStdString(file.string())); });
}

void WindowTest::SetUp() {
  // The folders must exist before Store writes the settings the window reads at start.
  folders = std::make_unique<TempFolders>();
  Store("Settings\\Show Turns", 0);
  Store("Settings\\Card Movement", 0);
  Store("Settings\\Delay", 0);
  Store("Settings\\Show Highscores", 0);
  Store("Settings\\Sound", 0);
}

void WindowTest::TearDown() {
  // The window goes first, while the folders it saves into still exist.
  window.reset();
  folders.reset();
}

void WindowTest::Store(const std::string& path, int value) {
  SettingsStore store = MakeSettingsStore();
  store.WriteValue(path, value);
}

void WindowTest::Store(const std::string& path, const std::string& text) {
  SettingsStore store = MakeSettingsStore();
  store.WriteValue(path, text);
}

void WindowTest::StartWindow(const QString& parameter, std::uint64_t seed) {
  StartOptions options;
  options.parameter = parameter;
  options.seed = seed;
  // Null unless the test set a device before starting.
  options.audio = audio;
  window = std::make_unique<MainWindow>(options);
  window->show();
  window->activateWindow();
  window->FinishStartUp();
}

void WindowTest::Deal(const std::vector<std::string>& opponent, const std::vector<std::string>& human,
                      const std::string& pile, const std::vector<std::string>& next) {
  std::vector<std::string> names = Filled(opponent, {"4C", "5C", "6C", "8C", "10C", "QC", "KC", "AC"});
  for (const std::string& name : Filled(human, {"4S", "5S", "6S", "7S", "8S", "10S", "JS", "QS"})) names.push_back(name);
  names.push_back(pile);
  names.insert(names.end(), next.begin(), next.end());
  // The human draws first, and the deal starts from no game in progress.
  s().humanStartsNext = true;
  s().gameInProgress = false;
  window->RunEngine([&](Game& g) { DealHand(g, false, Picks(names)); });
  QApplication::processEvents();
}

// `at` in table coordinates, wherever the scaled table lies in its widget.
void WindowTest::Click(Qt::MouseButton button, QPoint at) {
  // Adding half a pixel aims at the pixel's centre, so the mapped and rounded point stays on that
  // pixel at any scale.
  QTest::mouseClick(window->table(), button, {}, window->table()->tableTransform().map(QPointF(at) + QPointF(0.5, 0.5)).toPoint());
}

void WindowTest::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(window->table(), key, modifiers);
}

// Five pixels inside the stock's top-left corner.
QPoint WindowTest::StockPoint() { return {s().geometry.leftMargin + 5, s().geometry.stockY + 5}; }

// The top strip of a hand card is never covered.
QPoint WindowTest::HandCardPoint(int handIndex) {
  const Card& card = s().humanHand.cards[handIndex];
  return {card.x + 5, card.y + 5};
}

int WindowTest::HandCount(const std::string& shortName) {
  const int code = ParseCardCode(shortName);
  int count = 0;
  for (const Card& card : s().humanHand) count += card.code == code ? 1 : 0;
  return count;
}

}  // namespace meldora::testing
