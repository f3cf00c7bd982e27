/*
 * Builds the About dialog: the program's icon, its name, a fixed "Version 5.0" line, a "Build"
 * line with kVersion, a one-line description and an OK button, all centered in one column. The
 * version labels and the button carry object names, so automation can find them by name. The
 * layout fixes the dialog's size to its contents.
 */
#include "app/dialogs/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QIcon>
#include <QVBoxLayout>

#include "app/dialogs/form_helpers.h"
#include "version.h"

namespace meldora {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("About Meldora"));
  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(":/icons/meldora.svg").pixmap(64, 64));
  auto* name = new QLabel(tr("<b><big>Meldora</big></b>"), this);
  auto* version = new QLabel(tr("Version 5.0"), this);
  version->setObjectName("lbVersion");
  auto* build = new QLabel(QString("Build ") + kVersion, this);
  build->setObjectName("lbBuild");
  auto* text = new QLabel(tr("Two-hand canasta against the computer."), this);
  // The button closes the dialog with QDialog::Accepted; being the default, Enter presses it too.
  QPushButton* ok = AddResultButton(this, "OK", QDialog::Accepted, "bnOK");
  ok->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(icon, 0, Qt::AlignHCenter);
  for (QLabel* label : {name, version, build, text}) layout->addWidget(label, 0, Qt::AlignHCenter);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  // SetFixedSize gives the dialog its layout's size hint and keeps the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace meldora
