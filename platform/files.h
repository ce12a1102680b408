#pragma once

#include "store/filecodes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The outcome of a file operation: success, or the reason it failed, in
// words a user understands.
class FileResult
{
public:
    static FileResult success() { return FileResult(); }
    static FileResult failure(const QString &reason);

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};

// What a writer may do about a missing folder.
enum class MissingFolder {
    Fail,   // a folder that has gone (an unmounted drive) is a write failure
    Create, // a standard folder of the user's that may simply not exist yet
};

// Identity and state of a file when it was last read or written, to tell
// whether someone else has changed it since.
struct DiskStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const DiskStamp &) const = default;
};

namespace files {

// Replaces a file atomically and durably, marked with its codes: a crash, a
// kill or a full disk leaves either the old file or the new one, never a
// mix, and a failing sync fails the save. Leftover temporary files of
// earlier interrupted saves of the same file are removed first.
FileResult saveAtomically(const QString &path, const QByteArray &bytes, const FileCodes &codes,
                          MissingFolder missingFolder = MissingFolder::Fail);

FileResult readAll(const QString &path, QByteArray *bytes);

// The codes in the file's attributes when both are there, else the codes
// its content implies; empty when neither. `readable` tells whether the
// content could be looked at.
FileCodes readCodes(const QString &path, bool *readable = nullptr);
// The same for a file whose whole content has been read already.
FileCodes readCodes(const QString &path, QByteArrayView content);
// Sets both attributes, or neither; false where the file system keeps none.
bool writeCodes(const QString &path, const FileCodes &codes);

DiskStamp stamp(const QString &path);

} // namespace files
