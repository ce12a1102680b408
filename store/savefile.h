#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file atomically and durably: a crash, a kill or a full disk
// leaves either the old file or the new one, never a mix.
// Returns an empty text on success, otherwise what went wrong.
QString saveFileAtomically(const QString &path, const QByteArray &bytes);
