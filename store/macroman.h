#pragma once

#include <QByteArray>
#include <QString>

// Text files of the program are in the Mac OS Roman character set.
namespace macroman {

// The character of one byte.
char16_t character(unsigned char byte);

QString decode(QByteArrayView bytes);

// Encodes text; characters the set cannot hold become "?" and, when
// `unmappable` is given, are appended to it once each.
QByteArray encode(QStringView text, QString *unmappable = nullptr);
// The same, appended to `bytes`; reserve room first to avoid reallocating.
void appendEncoded(QByteArray &bytes, QStringView text, QString *unmappable = nullptr);

// The characters of `text` the set cannot hold, each once, in the order
// they first appear.
QString unmappable(QStringView text);
// The characters as a message to the user names them: visible ones in
// quotes, those that show no mark of their own by their code ("U+200B").
QString nameCharacters(QStringView characters);

// Case folding in bytes: bytes whose characters are equal when letter case
// is ignored become one byte, so a byte search in folded bytes finds what a
// case-insensitive search finds in the decoded text.
QByteArray foldCase(QByteArrayView bytes);
// The same into a buffer that is reused from call to call.
void foldCase(QByteArrayView bytes, QByteArray *folded);
// The folded bytes of a text; false when one of its characters equals none
// of the set's characters, letter case ignored.
bool foldCase(QStringView text, QByteArray *bytes);

} // namespace macroman
