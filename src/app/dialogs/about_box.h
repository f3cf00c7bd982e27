#pragma once

#include <QDialog>

namespace meldora {

// "Version 5.0" and "Build " with the version the program was built as.
class TfmAbout : public QDialog {
 public:
  explicit TfmAbout(QWidget* parent = nullptr);
};

}  // namespace meldora
