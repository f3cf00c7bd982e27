#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <string>

#include "motion.h"

namespace meldora {

class TRegistryMeldora;

// Colours are stored as 0x00BBGGRR.
QColor ColorFromStored(int bgr);

// Where the window goes and which table size it shows, from "Settings\Resolution":
// left "," top "," size name.
struct WindowPlacement {
  QPoint topLeft;
  int resolution = 0;
};
WindowPlacement ParseResolutionSetting(const std::string& text, QSize screen, int maxResolution);
std::string FormatResolutionSetting(QPoint topLeft, int resolution);
std::string DefaultResolutionSetting(int maxResolution);

// The back of one pack.
struct CardBack {
  enum Kind : int { kColor = 0, kPattern = 1, kBitmapFile = 2 };
  int kind = kColor;
  int color = 128;  // 0x00BBGGRR
  int pattern = 0;
  QString fileName;
};
using CardBacks = std::array<CardBack, 2>;
inline constexpr std::array<const char*, 10> kBackPatternNames = {
    "beach", "fish1", "fish2", "leaves1", "leaves2", "pattern1", "pattern2", "robot", "rose", "shell"};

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
TableSettings LoadTableSettings(const TRegistryMeldora& store);

}  // namespace meldora
