/*
 * Writes preferences as a sequence of text entries through textlines and reads them back in the
 * same fixed order: window rectangle, two indexes, last file, text size, style, margins, then the
 * Psetting bytes one per entry. parse takes entries purely by position, so serialize and parse
 * must change together.
 */
#include "store/preferences.h"
#include "store/textlines.h"

#include <limits>

namespace preferences {

QByteArray serialize(const Preferences &prefs, QString *unmappable)
{
    QByteArray out;
    // Each number goes out as decimal text; only the two strings can report characters the file
    // cannot hold.
    const auto number = [&out](int value) { textlines::writeText(out, QString::number(value)); };
    number(prefs.window.x());
    number(prefs.window.y());
    number(prefs.window.width());
    number(prefs.window.height());
    number(prefs.Lastindex);
    number(prefs.LastRubrik);
    textlines::writeText(out, prefs.LastFile, unmappable);
    number(prefs.TxtSize);
    textlines::writeText(out, prefs.TxtStil, unmappable);
    number(prefs.LeftMarg);
    number(prefs.UpperMarg);
    // Each byte goes out unsigned (0..255) and last, so parse can read bytes until the end.
    for (const char byte : prefs.Psetting)
        number(static_cast<unsigned char>(byte));
    return out;
}

// Skips spaces and an optional sign, then reads digits up to the first other character: "12px"
// gives 12, empty text gives 0, and "3000000000" gives 0 instead of wrapping.
int leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    // The check below 128 rejects digits from other scripts, which isDigit accepts.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

Preferences parse(QByteArrayView bytes)
{
    textlines::Reader reader(bytes);
    const auto number = [&reader] { return leadingNumber(reader.readText()); };
    Preferences prefs;
    const int left = number();
    const int top = number();
    const int width = number();
    const int height = number();
    // Numbers beyond any screen would overflow the rectangle's edges;
    // the toolkit then places the window as on a first run.
    const auto fits = [](int value) { return value >= -MaxCoordinate && value <= MaxCoordinate; };
    // If any value fails, the rectangle stays unset and hasWindow stays false.
    if (fits(left) && fits(top) && fits(width) && fits(height)) {
        prefs.window = QRect(left, top, width, height);
        prefs.hasWindow = true;
    }
    prefs.Lastindex = number();
    prefs.LastRubrik = number();
    prefs.LastFile = reader.readText();
    prefs.TxtSize = number();
    prefs.TxtStil = reader.readText();
    prefs.LeftMarg = number();
    prefs.UpperMarg = number();
    // Values outside 0..255 come from no writer of ours; keep the low byte.
    while (!reader.atEnd())
        prefs.Psetting.append(static_cast<char>(leadingNumber(reader.readText()) & 0xFF));
    return prefs;
}

} // namespace preferences
