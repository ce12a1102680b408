#pragma once

#include <QColor>

// How far apart two colours are to the eye, as accessibility guidelines
// measure it: from 1 (the same) to 21 (black on white).
namespace contrast {

// Text must stand out this much from what it stands on.
inline constexpr double ForText = 4.5;
// Shapes that carry meaning (indicators, arrows) this much.
inline constexpr double ForShapes = 3.0;

double relativeLuminance(const QColor &color);
double ratio(const QColor &a, const QColor &b);

// `preferred` if it stands out enough from the background; otherwise black
// or white, whichever stands out more.
QColor legibleOn(const QColor &background, const QColor &preferred, double minimum);

} // namespace contrast
