#pragma once

class QAction;
class QMenuBar;

namespace meldora {

// The items of the main menu. Each keeps the object name the program has
// always given it ("miNew", "miRules", ...): the window tests' remote control
// finds items by those names.
struct MainActions {
  // Game
  QAction* newGame = nullptr;
  QAction* load = nullptr;
  QAction* save = nullptr;
  QAction* highScores = nullptr;
  QAction* winRatio = nullptr;
  QAction* matchHistory = nullptr;
  QAction* hint = nullptr;
  QAction* reviewHand = nullptr;
  QAction* undoMeld = nullptr;
  QAction* undoAll = nullptr;
  QAction* endHand = nullptr;
  QAction* exit = nullptr;
  // Options
  QAction* customize = nullptr;
  QAction* decks = nullptr;
  QAction* sound = nullptr;
  QAction* rules = nullptr;
  // Network
  QAction* lobby = nullptr;
  QAction* ruleDifferences = nullptr;
  QAction* disconnect = nullptr;
  QAction* chatOnTop = nullptr;
  QAction* proxySettings = nullptr;
  // Help
  QAction* helpTopics = nullptr;
  QAction* homePage = nullptr;
  QAction* checkUpgrade = nullptr;
  QAction* about = nullptr;
};

// Every item with its caption, shortcut and status-bar hint. Items that
// need a network match are disabled until one starts.
MainActions BuildMainMenu(QMenuBar* bar);

}  // namespace meldora
