#pragma once

#include "store/filecodes.h"

#include <QByteArrayView>
#include <QString>

// Turning the bytes of a Word document into a card, without reading the
// document's structure: the rule the program has always applied to files
// it cannot parse.
namespace wordfilter {

// The longest text a card imported from a document may have; longer text
// is cut there.
inline constexpr qsizetype CardLimit = 1 << 20;
// The longest headline an imported card is given; a longer first paragraph
// goes on in the text.
inline constexpr qsizetype HeadlineLimit = 255;

// The text of the first run of 22 text bytes up to the first end byte (or
// the end of the file), each byte read as Mac OS Roman, with the Windows
// letters that the table repairs and every 0x1F removed. Empty when the
// bytes hold no such run.
QString byteFilter(QByteArrayView bytes);

struct Card {
    QString headline;
    QString text;
    // False when the extract held no line break: the editor keeps its
    // (blank) fields.
    bool filled = false;
    // The text was longer than a card may be and was cut.
    bool cut = false;
};

// Tabs become ten spaces, line and paragraph separators CR; the first CR
// splits the headline from the text.
// A first paragraph longer than a headline holds goes on in the text.
Card toCard(QStringView extract);

// How a document's first bytes say it is read: as a compound file (a .doc),
// as a ZIP archive (a .docx, if it holds a Word document), or, for anything
// else, by the byte filter alone.
enum class Container { None, Compound, Zip };
Container containerOf(QByteArrayView firstBytes);

// A name that Word gives its documents and templates: such a file is never
// taken for a register, whatever its content.
bool hasWordName(const QString &path);

// What a dropped file is, by its type and creator codes.
enum class DropKind { Refused, Register, WordDocument };
DropKind dropKind(const FileCodes &codes);

} // namespace wordfilter
