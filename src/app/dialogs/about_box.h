#pragma once

#include <QDialog>

namespace meldora {

// "Version 5.0" and "Build " with the version the program was built as.
class AboutBox : public QDialog {
 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace meldora
