#pragma once

#include <QDialog>

#include <vector>

#include "store/records.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace meldora {

// "Win Ratio": a player's games won and lost; "No games yet" while there is no
// player to show.
class WinRatioDialog : public QDialog {
 public:
  WinRatioDialog(Records& records, QWidget* parent = nullptr);

 private:
  int SelectedPlayer() const;
  void ShowFigures();
  void resetStatistics();

  Records& records_;
  QComboBox* playerChoice_;
  QLabel* wins_;
  QLabel* losses_;
  QLabel* ratio_;
  QLabel* noGames_;
  std::vector<QWidget*> figures_;  // the rows of the figures, captions and "%" included
  QPushButton* resetButton_;
};

// "Select Player": who plays, asked at start-up.
class SelectPlayerDialog : public QDialog {
 public:
  SelectPlayerDialog(Records& records, QWidget* parent = nullptr);
  // "&OK" makes the selected player the current one.
  void accept() override;

 private:
  Records& records_;
  QListWidget* playerList_;
};

// "Match History": the last hundred games, newest first; "No games yet"
// before the first.
class MatchHistoryDialog : public QDialog {
 public:
  MatchHistoryDialog(const Records& records, QWidget* parent = nullptr);
};

}  // namespace meldora
