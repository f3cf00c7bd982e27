// Every control of the dialogs has a name a screen reader can say: its own
// text, its label's, or one given for it.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTabWidget>

#include "app/dialogs/pattern_dialog.h"
#include "app/dialogs/records_dialogs.h"
#include "app/netwindows/chat_window.h"
#include "app/netwindows/rule_differences_window.h"
#include "store/settings_store.h"
#include "table_fixture.h"

namespace meldora::testing {

namespace {

// The controls that take the keyboard's focus and have no name, as "class objectName".
std::string UnnamedControls(QWidget& window) {
  QStringList unnamed;
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if (control->focusPolicy() == Qt::NoFocus || qobject_cast<QTabWidget*>(control) != nullptr) continue;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    if (iface != nullptr && iface->text(QAccessible::Name).trimmed().isEmpty())
      unnamed << QString("%1 %2").arg(control->metaObject()->className(), control->objectName());
  }
  return unnamed.join(", ").toStdString();
}

}  // namespace

TEST_F(WindowTest, EveryDialogControlHasAName) {
  StartWindow();
  const std::vector<QAction* MainActions::*> dialogs = {
      &MainActions::customize, &MainActions::decks, &MainActions::sound, &MainActions::rules,
      &MainActions::proxySettings, &MainActions::highScores, &MainActions::winRatio, &MainActions::matchHistory,
      &MainActions::about, &MainActions::lobby};
  for (QAction* MainActions::*action : dialogs) {
    QAction* item = window->actions().*action;
    std::string unnamed = "<not opened>";
    WhenModalOpens([&](QWidget& dialog) {
      unnamed = UnnamedControls(dialog);
      if (auto* modal = qobject_cast<QDialog*>(&dialog)) modal->reject();
      else dialog.close();
    });
    item->trigger();
    EXPECT_EQ(unnamed, "") << item->objectName().toStdString();
  }
}

// The windows opened from other dialogs, at start or by a match.
TEST(DialogNames, InnerDialogsNameTheirControls) {
  PatternDialog patterns(0);
  EXPECT_EQ(UnnamedControls(patterns), "");
  TempFolders folders;
  SettingsStore store = MakeSettingsStore();
  Host host;
  Records records{store, host};
  SelectPlayerDialog players(records);
  EXPECT_EQ(UnnamedControls(players), "");
  QWidget table;
  ChatWindow chat(store, &table, &table, false, [](const std::string&) {});
  EXPECT_EQ(UnnamedControls(chat), "");
  RuleDifferencesWindow differences(&table, [] {});
  EXPECT_EQ(UnnamedControls(differences), "");
}

}  // namespace meldora::testing
