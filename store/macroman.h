#pragma once

#include <QByteArray>
#include <QString>

// Text files of the program are in the Mac OS Roman character set.
namespace macroman {

// False when this Qt build lacks the codec; the program cannot run then.
bool available();

QString decode(QByteArrayView bytes);

// Encodes text; characters the set cannot hold become "?" and, when
// `unmappable` is given, are appended to it once each.
QByteArray encode(QStringView text, QString *unmappable = nullptr);
// The same, appended to `bytes`; reserve room first to avoid reallocating.
void appendEncoded(QByteArray &bytes, QStringView text, QString *unmappable = nullptr);

} // namespace macroman
