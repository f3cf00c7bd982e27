#pragma once

#include <QDialog>

#include <array>

#include "store/records.h"

class QButtonGroup;
class QLabel;

namespace meldora {

// "Meldora Hall of Fame": the ten best hands or matches of one level, a new
// entry's name in bold.
class HighscoresDialog : public QDialog {
 public:
  // boldPlace 1..10 marks a new entry; 0 marks none.
  HighscoresDialog(Records& records, int level, int kind, int boldPlace, QWidget* parent = nullptr);

 private:
  void Fill(int boldPlace);
  void clearHighScores();
  int Level() const;
  int Kind() const;

  Records& records_;
  QButtonGroup* levels_;
  QButtonGroup* kinds_;
  std::array<QLabel*, kPlaces> names_{};
  std::array<QLabel*, kPlaces> dates_{};
  std::array<QLabel*, kPlaces> scores_{};
};

}  // namespace meldora
