#pragma once

#include <QDialog>

#include <functional>

#include "core/rules/host.h"

namespace meldora {

// "Scoring Results": both hand totals and their difference. "&Details >>"
// closes it with kDetailsResult. "&Review" opens the hand's review over it,
// when the hand has one.
class ScoringWindow : public QDialog {
 public:
  static constexpr int kDetailsResult = 1000;
  ScoringWindow(const HandResultView& view, QWidget* parent = nullptr, std::function<void()> review = {});
};

// "Detailed Scoring Results": both breakdowns, number and value per row.
class DetailsWindow : public QDialog {
 public:
  DetailsWindow(const HandResultView& view, const QString& playerColumn, QWidget* parent = nullptr);
};

// "Game Over": the verdict, both totals and the question whether to play again.
// After a network match: "&OK" and "Send &Result", which reports the result
// and leaves the window open.
class GameOverWindow : public QDialog {
 public:
  GameOverWindow(const GameOverView& view, QWidget* parent = nullptr, std::function<void()> sendResult = {});
};

}  // namespace meldora
