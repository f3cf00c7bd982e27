/*
 * Small builders shared by the dialogs: a save wrapper that turns a store error into a warning,
 * readable names taken from captions, numbered radio groups and the row of buttons at the bottom.
 */
#include "app/dialogs/dialog_helpers.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "store/key_value_tree.h"

namespace meldora {

bool SavedOrWarned(QWidget* parent, const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const StoreError& error) {
    QMessageBox::warning(parent, "Meldora",
                         QCoreApplication::translate("Meldora", "The settings could not be saved: %1").arg(QString::fromUtf8(error.what())));
    return false;
  }
}

// Every '&' is removed, so "&Level" is read out as "Level".
void NameAfter(QWidget* control, const QString& caption) { control->setAccessibleName(QString(caption).remove('&')); }

QGroupBox* RadioGroup(const char* name, const QString& title, const QStringList& items, QButtonGroup* buttons) {
  auto* box = Named(new QGroupBox(title), name);
  auto* layout = new QVBoxLayout(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(items[i], box);
    // Ids follow the order of items, so checkedId gives the index of the chosen item.
    buttons->addButton(radio, i);
    layout->addWidget(radio);
  }
  return box;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The stretch goes first, so the buttons keep their given order at the right edge.
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

}  // namespace meldora
