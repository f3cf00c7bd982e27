#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/players/search/hint.h"

namespace meldora {

class MainWindow;

// The "Hint" command of the window. The search player works out the human's
// next move on a copy of the game, off the GUI thread, so the window stays
// responsive; the card or pile to click is then outlined on the table and
// the move named in the status bar. A hint never plays the move, is not
// given while the computer or the peer moves, and is dropped as soon as the
// game no longer lies as it did when it was asked for.
class HintControl : public QObject {
 public:
  explicit HintControl(MainWindow& window);
  ~HintControl() override;

  // Game > Hint.
  void Ask();
  // After the engine ran: a hint that no longer fits the game is dropped.
  void GameChanged();
  // Where the hint points while it still fits the game: the first click, and
  // every click its words name.
  std::optional<ClickTarget> Target() const;
  std::vector<ClickTarget> Outline() const;
  std::optional<QString> Text() const;
  bool Working() const { return job_ != nullptr; }
  // How long the search thinks about each decision (tests shorten it).
  SearchBudget& budget() { return budget_; }

 private:
  struct Job {
    GameState asked;
    std::atomic<bool> cancel{false};
    std::optional<Hint> result;
  };
  struct Shown {
    GameState asked;
    Hint hint;
  };
  void Arrived();
  bool Fits(const GameState& asked) const;
  void StopWorking();

  MainWindow& window_;
  SearchBudget budget_;
  std::shared_ptr<Job> job_;
  QFutureWatcher<void> watcher_;
  std::unique_ptr<Shown> shown_;
  std::uint64_t asked_ = 0;
};

}  // namespace meldora
