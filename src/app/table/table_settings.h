#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

#include <string>

#include "app/table/card_back.h"
#include "app/table/motion.h"

namespace meldora {

class SettingsStore;

// Where the window goes and which table size it shows, from "Settings\Resolution":
// left "," top "," size name. Whether that place and size suit the screens is
// for the window's fit to say.
struct WindowPlacement {
  QPoint topLeft;
  int resolution = 0;
};
WindowPlacement ParseResolutionSetting(const std::string& text);
std::string FormatResolutionSetting(QPoint topLeft, int resolution);
std::string DefaultResolutionSetting(int maxResolution);

// The settings the window itself reads at start, besides the rules, the play
// options and the records.
struct TableSettings {
  QColor background{0, 128, 0};
  bool selectPlayerOnStartup = true;
  bool autoSave = true;
  bool showStatusbar = true;
  bool cardMovement = true;
  int cardSpeed = 10;
  // How long a discarded card shows darkened; not stored, shortened by tests.
  int blinkMs = kBlinkMs;
  CardBacks cardBacks;
};
TableSettings LoadTableSettings(const SettingsStore& store);

}  // namespace meldora
