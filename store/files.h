#pragma once

#include "store/filecodes.h"
#include "store/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <functional>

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
    // Any change to the inode moves this, and no program can set it back,
    // unlike the modification time that `cp -p` or `rsync -t` keep.
    qint64 changedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const DiskStamp &) const = default;
};

namespace files {

// Replaces a file atomically and durably, marked with its codes: a crash, a
// kill or a full disk leaves either the old file or the new one, never a
// mix, and a failing sync fails the save. A path that is a symbolic link is
// written through: the file it leads to is replaced. The new file takes the
// old one's mode, extended attributes other than the codes, and access
// list. It is written unnamed where the file system allows, and named
// `temporaryName` (recognisably ours) only once whole and synced; a kill
// after that leaves it beside the file for the next open to find (see
// leftTemporaries). Nothing else beside the file is touched.
// `steps` run on the way; a failure either returns stops the save there.
// A failure before the rename leaves the old file intact; one with the old
// state Changed is the folder's sync after it: the file holds the new
// bytes, but they may not survive a power cut.
struct ReplaceSteps {
    // Once the new bytes are safe on disk, the last step before the rename.
    std::function<Result<>()> beforeReplacing;
};
Result<> saveAtomically(const QString &path, const QByteArray &bytes, const FileCodes &codes,
                        MissingFolder missingFolder = MissingFolder::Fail, const ReplaceSteps &steps = {});

// The file a path leads to once every symbolic link is followed, absolute;
// for a link whose target is missing, the path the last link names. Any
// other path comes back absolute and unchanged.
QString resolved(const QString &path);
// Whether another name (a hard link) shares the file's inode, and the file
// may be rewritten in place.
bool hasOtherNames(const QString &path);
// A file name cut to at most `maxBytes` once encoded, at a character's
// start, with a digest of the whole name: names made from it stay within the
// file system's limit, and two long names stay apart.
QString shortenedName(const QString &fileName, qsizetype maxBytes);
// The start of the names of this program's temporaries for `path`: hidden,
// named after the file, and marked as a save of this program.
QString temporaryPrefix(const QString &path);
// Temporaries a killed save left beside the file: whole (marked with both
// codes, which are set once every byte is written), not empty, and newer
// than the file, so the save they belonged to never finished.
QStringList leftTemporaries(const QString &path);

// A folder that takes no new files, holding a file that may be written:
// the one case where only an in-place write can save.
bool onlyWritableInPlace(const QString &path);
// Rewrites the existing file's bytes in place, then syncs them. Not atomic:
// a failure or a kill part way leaves a mix, which the caller must guard
// against by keeping the old bytes elsewhere first: a failure is Intact
// only when not a byte was written, else Changed. With `expected`, the
// file opened must still be the one stamped so, or nothing is written and
// `changed` is set: another program changed it since the caller looked.
Result<> writeInPlace(const QString &path, QByteArrayView bytes, const DiskStamp *expected = nullptr,
                      bool *changed = nullptr);
// Writes a new file durably (no replacing): for copies kept aside.
Result<> writeNew(const QString &path, QByteArrayView bytes);
// Creates a file that must not exist yet, writes and syncs it; removes it
// again on failure.
Result<> writeNewFile(const QString &path, QByteArrayView bytes);
// A second name for the file's inode; fails where the file system refuses
// (another device, no hard links).
Result<> hardLink(const QString &existing, const QString &newName);
// Syncs a folder, so that names made or removed in it survive a power cut.
Result<> syncFolder(const QString &folder);

// Identifies content: equal digests mean equal bytes.
QByteArray digest(QByteArrayView bytes);

// The largest file read as a register: 999 cards of a million characters,
// the most an imported document puts on one, with 26 KB each to spare for
// headline and line ends. Refused unread, as anything that large is no
// register and would only fill the memory.
inline constexpr qint64 RegisterLimit = qint64(1) << 30;

// Reads a whole file of at most `limit` bytes into a buffer of its size.
// Only ordinary files are read: a named pipe, a device, a socket or a
// folder is refused before any read, as is a file over the limit.
Result<QByteArray> readAll(const QString &path, qint64 limit = RegisterLimit);
// The first bytes of a file, and whether they are all of it.
struct Head {
    QByteArray bytes;
    bool whole = false;
};
// The first `count` bytes of an ordinary file, refused as readAll refuses.
Result<Head> readHead(const QString &path, qsizetype count);

// The codes in the file's attributes when both are there, else the codes
// its content implies; empty when neither. `readable` tells whether the
// content could be looked at.
FileCodes readCodes(const QString &path, bool *readable = nullptr);
// The same for a file whose whole content has been read already.
FileCodes readCodes(const QString &path, QByteArrayView content);
// Sets both attributes, or neither; fails where the file system keeps none.
Result<> writeCodes(const QString &path, const FileCodes &codes);

DiskStamp stamp(const QString &path);

// Replaces a file as saveAtomically does, with content too large to hold in
// memory first: `write` puts it into the new file, and a failure it returns
// leaves the old file as it was.
// A failure of the folder's sync after the file is in place is Changed.
Result<> saveAtomically(const QString &path, const std::function<Result<>(QIODevice *)> &write);

} // namespace files
