/*
 * Runs a dialog's settings writes and turns an ERegistryEnhanced failure into a warning box and a
 * false result; other exceptions pass through.
 */
#include "media/dialog_helpers.h"

#include <QMessageBox>

#include "settings/registry_enhanced.h"

namespace meldora {

bool SavedOrWarned(QWidget* parent, const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const ERegistryEnhanced& error) {
    QMessageBox::warning(parent, "Meldora",
                         QString("The settings could not be saved: %1").arg(QString::fromUtf8(error.what())));
    return false;
  }
}

}  // namespace meldora
