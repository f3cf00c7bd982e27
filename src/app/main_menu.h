#pragma once

#include <QHash>
#include <QString>

class QAction;
class QMenuBar;

namespace meldora {

// The main menu: every item with its caption, shortcut and status-bar hint,
// named as the program names it ("miNew", "miRules", ...). Items whose
// windows come with later work are there and disabled.
QHash<QString, QAction*> BuildMainMenu(QMenuBar* bar);

}  // namespace meldora
