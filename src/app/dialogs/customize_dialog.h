#pragma once

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/table/table_settings.h"
#include "core/rules/game_state.h"
#include "store/records.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;

namespace meldora {

class SettingsStore;
class HelpWindow;

// What the options dialog shows and changes of the main window.
struct CustomizeTarget {
  TableSettings& settings;
  PlayOptions& options;
  Records& records;
  SettingsStore& store;
  int resolution = 0;
  int maxResolution = 0;
  bool gameInProgress = false;
  bool networkGameActive = false;
  std::filesystem::path autosaveFile;
  // After "&Apply": the main window takes the new settings over (ApplyResolution).
  std::function<void(int resolution)> applied;
};

// "Customize Meldora": the table's colour and size, the status bar and the
// messages, the players, the computer's level, discarding, the computer's
// pace, card animation and autosave, on four pages. OK and "&Apply" take the
// settings over and store them; Cancel forgets what was not applied, except a
// reset of a player's statistics, which is done at once.
class CustomizeDialog : public QDialog {
 public:
  enum Page : int { kScreenPage = 0, kPlayersPage = 1, kLevelPage = 2, kGeneralPage = 3 };

  CustomizeDialog(CustomizeTarget target, int page, QWidget* parent = nullptr);

  int Page() const;
  // The table size chosen, once OK or "&Apply" took it over.
  int Resolution() const { return target_.resolution; }

  // The help topic of a help context number: one of our help pages and its section.
  static QString HelpTopic(int context);
  // The help context of a control, or of the nearest control around it that has one.
  static int HelpContextOf(const QWidget* control);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A player of the list being edited; source is the player's place in the
  // main window's list, whose win record is the one this player shares, or -1
  // for a player added here.
  struct WorkingPlayer {
    std::string name;
    int source = -1;
  };

  QWidget* BuildScreenPage();
  QWidget* BuildPlayersPage();
  QWidget* BuildLevelPage();
  QWidget* BuildGeneralPage();
  void showSettings();
  void ConnectApplyEnabling();

  void changeColor();
  void newPlayer();
  void renamePlayer();
  void deletePlayer();
  void setCurrentPlayer();
  void resetStatistics();
  void levelChanged();
  void cardMovesToggled();
  void acceptChanges();
  void applyChanges();
  bool TakeOver();
  void ShowHelp();

  std::optional<std::string> AskName(const QString& title, const QString& prompt, const QString& proposal);
  bool Confirmed(const QString& question);
  void SelectRow(int row);
  void MakeCurrent(int row);
  void EnableApply();
  void ShowSwatch();
  int ChosenResolution() const;

  CustomizeTarget target_;
  std::vector<WorkingPlayer> working_;
  QColor swatch_;
  bool selecting_ = false;  // the list's selection is being set, not clicked

  QTabWidget* pages_;
  QFrame* backgroundSwatch_;
  QCheckBox* showStatusbar_;
  QCheckBox* showWhoseTurn_;
  QCheckBox* showHighscores_;
  QButtonGroup* windowSize_;
  QLabel* currentPlayer_;
  QListWidget* playerList_;
  QPushButton* setCurrentButton_;
  QPushButton* resetStatsButton_;
  QPushButton* deletePlayerButton_;
  QPushButton* renamePlayerButton_;
  QPushButton* newPlayerButton_;
  QCheckBox* selectPlayer_;
  QButtonGroup* level_;
  QSlider* aggressiveness_;
  QLabel* aggressivenessValue_;
  QLabel* warning_;
  QButtonGroup* discardClicks_;
  QSlider* delay_;
  QSlider* cardSpeed_;
  QCheckBox* noCardMoves_;
  QCheckBox* saveOnExit_;
  QPushButton* applyButton_;
  QPointer<HelpWindow> help_;
};

}  // namespace meldora
