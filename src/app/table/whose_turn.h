#pragma once

#include <QWidget>

namespace meldora {

// The small window at a deal that says who draws first; a timer closes it.
class WhoseTurnWindow : public QWidget {
 public:
  WhoseTurnWindow(const QString& text, QWidget* parent);
};

}  // namespace meldora
