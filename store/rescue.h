#pragma once

#include "store/files.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Files written where nobody needs to be asked, when no other file takes
// the cards: always new files, under names that no other file holds at the
// moment they are made, so that two programs rescuing at once both keep
// theirs.
namespace rescue {

// "Recipes 2026-12-14 11.09.58": the register's name and the moment.
QString stampedName(const QString &registerName, const QDateTime &when);

// Creates `folder`/`name` with the bytes and codes, durably, or, when that
// name is taken, "`name` 2", "`name` 3"… with `extension` after each; the
// path made comes back in `madeAt`. Never replaces a file. A failure of the
// folder's sync leaves the file made, not yet safe from a power cut: the
// old state Changed, and `madeAt` set. It stays an out-parameter for that:
// the file's path is a fact of that failure too.
Result<> writeFresh(const QString &folder, const QString &name, const QString &extension, QByteArrayView bytes,
                    const FileCodes &codes, QString *madeAt);

// The exact text of cards as UTF-8, for a person to read: each card's
// headline on a line, its text below, a blank line after.
QByteArray exactText(const QList<QString> &cardStrings);

} // namespace rescue
