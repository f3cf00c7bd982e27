#pragma once

namespace meldora {

class MainWindow;

// The Options menu of the main window: the options, card-back, sound and
// rules dialogs, each opened on the page it was left on in this run.
class OptionsMenu {
 public:
  explicit OptionsMenu(MainWindow& window);

  void ConnectMenu();
  void customize();
  void chooseDecks();
  void chooseSound();
  void changeRules();

 private:
  MainWindow& window_;
  int customizePage_ = 0;
  int rulesPage_ = 0;
};

}  // namespace meldora
