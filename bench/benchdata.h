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

// A register of 999 cards of about 100 KB each, about 100 MB in all, made
// the same way; the same bytes every run.
QByteArray largeRegisterBytes();

// A folder on the disk of the build, not /tmp, which may live in memory.
QTemporaryDir &scratch();
// The register written once into the scratch folder.
QString registerPath();
// The large register, written once into the scratch folder when first asked for.
QString largeRegisterPath();
QByteArray readFile(const QString &path);

} // namespace benchdata
