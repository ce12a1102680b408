#pragma once

// Containers written fresh in memory, so that a fuzz target's bytes reach
// the Word readers through a compound file or ZIP archive that is valid,
// whatever the bytes inside are.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace wordcontainers {

// A compound file holding these streams.
QByteArray compound(const QList<QPair<QByteArray, QByteArray>> &streams);
// A ZIP archive of these entries ("word/document.xml"), stored without
// compression.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &entries);

// The streams of a compound file or the entries of a ZIP archive, by
// path; empty when the file is neither.
QList<QPair<QByteArray, QByteArray>> entries(const QByteArray &file);

// The input cut at each `separator`: at most `count` parts, the last
// holding the rest.
QList<QByteArrayView> split(QByteArrayView input, QByteArrayView separator, qsizetype count);

} // namespace wordcontainers
