#pragma once

#include <QString>

#include <string>

class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace meldora {

// The icons, card backs and help pages are Qt resources of a static library:
// they are registered before the first window is made.
void RegisterResources();

inline QString Qs(const std::string& text) { return QString::fromStdString(text); }

// Adds a row "caption  value" to a grid; returns the value label, named for tests.
QLabel* AddValueRow(QGridLayout* grid, int row, const QString& caption, const QString& value,
                    const QString& valueName);

// A push button that closes the dialog with the given result.
QPushButton* AddResultButton(QDialog* dialog, const QString& caption, int result, const QString& name = {});

// A message as a window shows it: carriage returns and line feeds in any
// combination break the line once.
QString MessageLines(const std::string& text);

// The part of a hint shown in the status bar: after the bar, or the whole hint.
QString LongHint(const QString& hint);

// Widens a window with little in it so that its title bar can show the whole
// title. Call it once the window has its title and its layout.
void WidenToTitle(QWidget* window);

// Centres a window on another (the main window) before it is shown.
void CentreOn(QWidget* window, const QWidget* over);

}  // namespace meldora
