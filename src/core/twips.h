#pragma once
// The windows' designed measures are in twips: 15 to a pixel.

#include <QWidget>
#include <cmath>

namespace zel {

inline constexpr int kTwipsPerPixel = 15;

// Twips to whole pixels, rounded to the nearest.
inline int px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline int twips(int pixels) { return pixels * kTwipsPerPixel; }

// Places a control at its designed position and size, given in twips.
inline void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

}  // namespace zel
