/*
 * Builds the main menu bar from one fixed table of menus and items. Each item ties a pointer to a
 * MainActions field to its object name, caption, shortcut, status-bar hint, starting enabled state
 * and a separator flag. BuildMainMenu walks the table in order, makes a menu per entry and an
 * action per item with texts translated in the main window's context, and stores each action
 * through its member pointer. The table is built once, on first use, and every MainActions field
 * has an entry, so none is left null.
 */
#include "app/main_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace meldora {

namespace {

// Most table rows omit the last two fields and take these defaults: enabled, with no separator
// after the item.
struct ItemDef {
  // A pointer to member, so one loop can fill any field of the returned MainActions.
  QAction* MainActions::*member;
  const char* name;
  const char* caption;
  // An empty string yields an empty key sequence, meaning the item has no shortcut.
  const char* shortcut;
  const char* hint;
  bool enabled = true;
  bool separatorAfter = false;
};

// One top-level menu; items appear in vector order.
struct MenuDef {
  const char* caption;
  std::vector<ItemDef> items;
};

// A function-local static: built on the first call, initialised once, and alive until the program
// exits, so the returned reference stays valid.
const std::vector<MenuDef>& MainMenu() {
  static const std::vector<MenuDef> menus = {
      {"&Game",
       {
           {&MainActions::newGame, "miNew", "&New", "F2", "Start a new Meldora game"},
           {&MainActions::load, "miLoad", "&Load...", "F3", "Load a saved Meldora game from disk"},
           {&MainActions::save, "miSave", "&Save...", "F4", "Save the current Meldora game to disk", true, true},
           {&MainActions::highScores, "miHiscores", "&Hiscores...", "", "Show the Top Ten highscores"},
           {&MainActions::winRatio, "miWinRatio", "&Win Ratio...", "", "Show the player's win/loss ratio "},
           {&MainActions::matchHistory, "miMatchHistory", "&Match History...", "", "Show the result of the last hundred matches", true, true},
           // "H&int": the H is the high scores'.
           {&MainActions::hint, "miHint", "H&int", "F12", "Suggest your next move: the card or pile to click is outlined"},
           {&MainActions::reviewHand, "miReviewHand", "&Review Hand...", "",
            "Weigh each of your decisions in this hand: where your chance to win was won and lost", false},
           {&MainActions::undoMeld, "miUndoMeld", "&Undo Meld", "Del", "Undo the last meld, if any", false},
           {&MainActions::undoAll, "miUndoAll", "Undo &All", "Ctrl+Del",
            "Undo all melds since your last discard or taking of the discard pile, if any", false},
           // The End Hand button's twin, enabled exactly when the button is.
           {&MainActions::endHand, "miEndHand", "&End Hand", "Ctrl+E", "End the hand now that the stock is used up", false,
            true},
           {&MainActions::exit, "miExit", "E&xit", "", "Exit Meldora"},
       }},
      {"&Options",
       {
           {&MainActions::customize, "miCustomize", "&Customize...", "",
            "Create players, set the computer level and change the window size and color"},
           {&MainActions::decks, "miDecks", "&Decks...", "", "Select a color or image for the backside of the cards"},
           {&MainActions::sound, "miSound", "&Sound...", "", "Enable or disable sound and music, and select sound effects and melodies"},
           {&MainActions::rules, "miRules", "&Rules...", "",
            "Adjust the rules of Canasta to your local variant (only possible when starting a new game)"},
       }},
      {"&Network",
       {
           {&MainActions::lobby, "miLobby", "Lobby...", "F5", "Open the gaming lobby to play network games"},
           {&MainActions::ruleDifferences, "miRuleDifferences", "&Rule Differences...", "",
            "Shows the differences in rule settings between you and your opponent, if there are any", false},
           {&MainActions::disconnect, "miDisconnect", "&Disconnect", "", "Cancel network connection", false},
           {&MainActions::chatOnTop, "miChatOnTop", "&Chat window always on top", "", "Check this to keep the chat window visible at all times",
            false},
           {&MainActions::proxySettings, "miProxySettings", "Proxy Settings...", "", "Configure the proxy settings for your internet connection"},
       }},
      {"&Help",
       {
           {&MainActions::helpTopics, "miHelpTopics", "&Help Topics", "F1", "Opens the index of the Help file"},
           {&MainActions::homePage, "miHomePage", "&Meldora Home Page", "", "Opens the Meldora website in your browser"},
           {&MainActions::checkUpgrade, "miCheckUpgrade", "Check for &Upgrade...", "", "Checks online whether a newer version of Meldora is available",
            true, true},
           {&MainActions::about, "miAbout", "&About...", "", ""},
       }},
  };
  return menus;
}

// The menu is the main window's; its texts are translated as the window's.
QString Tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

}  // namespace

// Each call adds a complete set of menus to the bar, so it is meant to run once per bar; the bar
// must not be null.
MainActions BuildMainMenu(QMenuBar* bar) {
  MainActions actions;
  for (const MenuDef& menuDef : MainMenu()) {
    QMenu* menu = bar->addMenu(Tr(menuDef.caption));
    for (const ItemDef& item : menuDef.items) {
      QAction* action = menu->addAction(Tr(item.caption));
      action->setObjectName(item.name);
      // The text is parsed as a portable key sequence, e.g. "Ctrl+Del" becomes Control plus
      // Delete.
      action->setShortcut(QKeySequence(item.shortcut));
      // About's empty hint gives an empty tip, which the main window's status-tip handler leaves
      // unshown.
      action->setStatusTip(Tr(item.hint));
      action->setEnabled(item.enabled);
      // The separator goes below the flagged item: Save's flag draws the line between Save and
      // Hiscores.
      if (item.separatorAfter) menu->addSeparator();
      // For the Save row this sets actions.save to the action just created.
      actions.*item.member = action;
    }
  }
  // A check item; the window checks it from "Network\\Chat on Top".
  actions.chatOnTop->setCheckable(true);
  // The actions are children of their menus; the struct only holds pointers to them.
  return actions;
}

}  // namespace meldora
