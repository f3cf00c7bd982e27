#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "support/program_folders.h"

namespace meldora::testing {

using TempFolders = testing_support::ProgramFolders;

// A started main window on a table whose settings keep the tests quick:
// no whose-turn window, no flights, no pauses, no high-score window.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The stored settings the next window starts with.
  void Store(const std::string& path, int value);
  void Store(const std::string& path, const std::string& text);
  // Starts the window as the program starts it with this first parameter.
  void StartWindow(const QString& parameter = {}, std::uint64_t seed = 5);
  // Deals a hand with the stock fixed from the top: the opponent's 15 cards,
  // the human's 15, the card turned up, then the next draws. Short hands are
  // filled with cards no test relies on.
  void Deal(const std::vector<std::string>& opponent, const std::vector<std::string>& human,
            const std::string& pile, const std::vector<std::string>& next = {});

  GameState& s() { return window->game().state; }
  void Click(Qt::MouseButton button, QPoint at);
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  QPoint StockPoint();
  QPoint HandCardPoint(int handIndex);
  int HandCount(const std::string& shortName);

  std::unique_ptr<TempFolders> folders;
  std::unique_ptr<MainWindow> window;
  // Where the window's sounds and music go; else the sound card.
  std::shared_ptr<AudioDevice> audio;
};

// Runs `handle` on the next modal dialog of type T that opens, then closes it
// with `result` unless the handler closed it already.
template <typename T>
void OnNextDialog(std::function<void(T&)> handle, int result = 1);
void WhenModalOpens(std::function<void(QWidget&)> handle);
// Takes this colour in the next colour dialog, this file in the next file dialog.
void PickColour(const QColor& colour);
void ChooseFile(const std::filesystem::path& file);

template <typename T>
void OnNextDialog(std::function<void(T&)> handle, int result) {
  WhenModalOpens([handle, result](QWidget& widget) {
    auto* dialog = dynamic_cast<T*>(&widget);
    ASSERT_NE(dialog, nullptr) << "another window opened: " << widget.metaObject()->className();
    handle(*dialog);
    if (dialog->isVisible()) dialog->done(result);
  });
}

}  // namespace meldora::testing
