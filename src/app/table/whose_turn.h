#pragma once

#include <QWidget>

namespace meldora {

// The small window at a deal that says who draws first; tmWhoseTurn closes it.
class TfmWhoseTurn : public QWidget {
 public:
  TfmWhoseTurn(const QString& text, QWidget* parent);
};

}  // namespace meldora
