#pragma once

#include <QColor>
#include <QFont>

#include "app/table/card_back.h"
#include "store/settings_store.h"

class QWidget;

namespace meldora {

// A stored font as this machine can show it: the old Windows faces map to
// their look-alikes, sizes to pixels at 96 dots per inch.
QFont FontFromStored(const StoredFont& stored);
StoredFont StoredFromFont(const QFont& font, const QColor& color);

// Gives a text control the font and its colour.
void ApplyFont(QWidget* control, const StoredFont& stored);

}  // namespace meldora
