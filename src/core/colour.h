#pragma once

#include <QColor>
#include <cstdint>

namespace zel {

// Shows and settings keep colours as 0x00BBGGRR: red in the low byte.
inline QColor colourFromShow(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

inline std::int32_t colourToShow(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace zel
