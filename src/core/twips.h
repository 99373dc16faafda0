#pragma once
// The windows' designed measures are in twips: 15 to a pixel.

#include <QWidget>
#include <cmath>

namespace zel {

inline constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, rounded to the nearest.
inline int px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline int twips(int pixels) { return pixels * kTwipsPerPixel; }

// Places a control at its designed position and size, given in twips, and
// hands it back so it can be placed where it is made.
template <class W>
W* place(W* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

}  // namespace zel
