#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

namespace benchdata {

// A deterministic register of 999 cards, about 400 KB: mixed-case
// headlines over all letters, texts of several lines, some characters
// above 0x7F. The same bytes every run.
QStringList cardStrings();
QByteArray registerBytes();

// The line ends of the large register: the program's own, or LF
// throughout, as in a register written by other programs on this system.
enum class LineEnds { CR, LF };

// A folder on the disk of the build, not /tmp, which may live in memory.
QTemporaryDir &scratch();
// The register written once into the scratch folder.
QString registerPath();
// A register of 999 cards of about 100 KB each, about 100 MB in all, made
// the same way and written once into the scratch folder when first asked
// for; the same bytes every run.
QString largeRegisterPath(LineEnds ends = LineEnds::CR);
QByteArray readFile(const QString &path);

} // namespace benchdata
