#pragma once

#include <functional>

class QWidget;

namespace meldora {

// Runs the writes of a dialog's OK or Apply; when the settings store refuses
// them (a full disk, a store that is not writable) the player is told, and
// false comes back so the dialog stays open with nothing lost.
bool SavedOrWarned(QWidget* parent, const std::function<void()>& write);

}  // namespace meldora
