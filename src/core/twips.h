#pragma once
// The windows' laid-out measures are in twips: 15 to a pixel.

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zel {

inline constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, rounded to the nearest.
inline int px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline int twips(int pixels) { return pixels * kTwipsPerPixel; }
// A size in pixels as the 16-bit twips field of a show or setting stores it:
// held to the field's largest value (2,184 pixels) instead of wrapping into a
// negative size that reopens the window a few pixels wide.
inline int16_t storedTwips(int pixels) {
    return static_cast<int16_t>(std::clamp(pixels, 0, 32767 / kTwipsPerPixel) * kTwipsPerPixel);
}

// Places a control at its laid-out position and size, given in twips, and
// hands it back so it can be placed where it is made.
template <class W>
W* place(W* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

}  // namespace zel
