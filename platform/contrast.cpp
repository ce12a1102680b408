/*
 * Computes the sRGB relative luminance and the contrast ratio built on it, and falls back to black
 * or white when a preferred colour falls short.
 */
#include "platform/contrast.h"

#include <QtMath>

namespace contrast {

namespace {
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : qPow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ratio(const QColor &a, const QColor &b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    // The 0.05 keeps the ratio finite: black on white gives 1.05 / 0.05 = 21.
    return (qMax(first, second) + 0.05) / (qMin(first, second) + 0.05);
}

QColor legibleOn(const QColor &background, const QColor &preferred, double minimum)
{
    if (ratio(preferred, background) >= minimum)
        return preferred;
    const QColor black(Qt::black), white(Qt::white);
    // On a tie black is chosen.
    return ratio(black, background) >= ratio(white, background) ? black : white;
}

} // namespace contrast
