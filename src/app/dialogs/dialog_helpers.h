#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace meldora {

// Runs the writes of a dialog's OK or Apply; when the settings store refuses
// them (a full disk, a store that is not writable) the player is told, and
// false comes back so the dialog stays open with nothing lost.
bool SavedOrWarned(QWidget* parent, const std::function<void()>& write);

// A control named as the program names it ("bnOK", "ckSound"), so tests find it.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// A control whose caption is not a label of its own (a group's title, the
// window's title) is read out by that caption, without its mnemonic.
void NameAfter(QWidget* control, const QString& caption);

// A group of radio buttons under a title, numbered from 0 in buttons.
QGroupBox* RadioGroup(const char* name, const QString& title, const QStringList& items, QButtonGroup* buttons);

// The buttons at the bottom of a dialog, to the right.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

}  // namespace meldora
