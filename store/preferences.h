#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

// What the program remembers between runs.
struct Preferences {
    // What a first run starts with.
    static constexpr int DefaultWidth = 592;
    static constexpr int DefaultHeight = 633;
    static constexpr int DefaultTxtSize = 10;
    static constexpr int DefaultLeftMarg = 65;
    static constexpr int DefaultUpperMarg = 45;

    QRect window{0, 0, DefaultWidth, DefaultHeight};
    bool hasWindow = false; // false: the toolkit places the window
    int Lastindex = 0;
    int LastRubrik = 0;
    QString LastFile;
    int TxtSize = DefaultTxtSize;
    QString TxtStil = QStringLiteral("Geneva");
    int LeftMarg = DefaultLeftMarg;
    int UpperMarg = DefaultUpperMarg;
    QByteArray Psetting;
};

namespace preferences {

inline constexpr char FileName[] = "Pinafile Preferences";
// Window edges and sizes beyond this are no screen's and are not applied.
inline constexpr int MaxCoordinate = 1 << 15;

// Eleven fixed lines, then one line per byte of the printer setup.
QByteArray serialize(const Preferences &prefs, QString *unmappable = nullptr);

// Missing lines read as empty (0 or empty text); what cannot be read
// as a number reads as 0; a window geometry out of range is dropped
// (hasWindow false). Never fails.
Preferences parse(QByteArrayView bytes);

// The number at the start of a text; 0 for an empty or non-numeric one.
int leadingNumber(QStringView text);

} // namespace preferences
