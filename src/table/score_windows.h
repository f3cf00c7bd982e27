#pragma once

#include <QDialog>

#include "engine/host.h"

namespace meldora {

// "Scoring Results": both hand totals and their difference. "&Details >>"
// closes it with kDetailsResult.
class TfmScoring : public QDialog {
 public:
  static constexpr int kDetailsResult = 1000;
  TfmScoring(const HandResultView& view, QWidget* parent = nullptr);
};

// "Detailed Scoring Results": both breakdowns, number and value per row.
class TfmDetails : public QDialog {
 public:
  TfmDetails(const HandResultView& view, const QString& playerColumn, QWidget* parent = nullptr);
};

// "Game Over": the verdict, both totals and the question whether to play again.
class TfmGameOver : public QDialog {
 public:
  TfmGameOver(const GameOverView& view, QWidget* parent = nullptr);
};

}  // namespace meldora
