#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace meldora {

// Deals a hand at a table size, lets the computer move if it draws first, and
// writes the whole window (menu bar, table, status bar) as a PNG. 0 on success.
int WriteScreenshot(const QString& file, int size, std::optional<std::uint64_t> seed);

}  // namespace meldora
