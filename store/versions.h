#pragma once

#include "store/files.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <future>
#include <memory>

// Earlier contents of registers, kept in the user's data folder before
// anything replaces or rewrites a register on disk. Each register has a
// folder of its own there; each version is a plain register file named by
// the order in which it was kept, then the time, which is for display only:
// clocks go back, the order does not.
class PreviousVersions
{
public:
    struct Version {
        QString path;
        QDateTime kept; // in UTC; toLocalTime() to show it
        qint64 size = 0;
        // The bytes an in-place write was about to put on disk; left only
        // when that write never finished.
        bool unfinished = false;
        // Later versions have higher numbers; 0 for those named by time alone.
        qint64 sequence = 0;
    };

    // What versions may take in all: the larger of this and eight times the
    // register. Only the versions that stay count.
    static constexpr qint64 SizeCap = 64 * 1024 * 1024;
    static constexpr int SizeCapRegisters = 8;
    // The newest versions stay whatever they hold, for a whole register
    // to be brought back.
    static constexpr int NewestKept = 2;
    // Which versions stay, in one sentence a window can show.
    static QString keepingRule();

    // Versions under `root`; the user's data folder when empty.
    explicit PreviousVersions(QString root = QString());
    // The time versions are named with; the system's clock by default.
    void setClock(std::function<QDateTime()> clock);
    // Another cap than SizeCap, for tests.
    void setSizeCap(qint64 bytes);

    // Keeps the file the path leads to (following symbolic links) as it is
    // now. A second name for the same bytes costs one call; a copy is made
    // where that is impossible or when `copy` says the file is about to be
    // rewritten in place. The path of the version comes back, empty when
    // there was nothing to keep (a missing file). A failure never touches
    // the register's file.
    enum class How { LinkOrCopy, Copy };
    // The version's name is synced before keepFile returns.
    Result<QString> keepFile(const QString &registerPath, How how) const;
    // What keepFileBeside did, with the register's file as it was just
    // before and just after: a keep that met another program's change
    // shows it there.
    struct Kept {
        Result<QString> version = QString();
        DiskStamp before;
        DiskStamp after;
    };
    // Keeps the file on another thread, while the caller writes and syncs
    // the bytes that will replace it.
    std::future<Kept> keepFileBeside(const QString &registerPath) const;
    // Keeps bytes that were never in the file (cards held only in memory),
    // or, marked unfinished, the bytes of an in-place write under way. The
    // path of the version comes back.
    Result<QString> keepBytes(const QString &registerPath, QByteArrayView bytes, bool unfinished = false) const;
    // Newest first, in the order they were kept.
    QList<Version> list(const QString &registerPath) const;
    // The newest unfinished version an interrupted in-place write left, if
    // any. Each later interrupted write held the cards of the one before.
    QString unfinished(const QString &registerPath) const;
    // Once the register's file holds what the unfinished versions held,
    // they become ordinary versions, listed and thinned like any other.
    Result<> settleUnfinished(const QString &registerPath) const;
    // Whole temporaries a killed save left beside the register become
    // unfinished versions, offered as any interrupted save.
    Result<> takeInTemporaries(const QString &registerPath) const;
    // Drops every version whose cards (headline and text) are all in the
    // register or in a version that stays, never an unfinished one, never
    // the newest two; then, over the cap, the oldest of the rest. Also
    // clears copies a kill left part written. `registerBytes`: what the
    // register's file holds now.
    Result<> thinOut(const QString &registerPath, const QByteArray &registerBytes) const;
    // The same, reading the register's file.
    Result<> thinOut(const QString &registerPath) const;
    // Thins out on another thread after a save that has just kept a
    // version, with what the folder held then. Waits for the thinning the
    // call before handed over, and tells its problems.
    Result<> thinOutBeside(const QString &registerPath, const QByteArray &registerBytes) const;
    // Returns once the thinning handed to another thread is done.
    static void finishTidying();

    // The folder that holds this register's versions.
    QString folderFor(const QString &registerPath) const;
    QString root() const;
    // Whether the file lies among the versions, whatever links lead there.
    bool holds(const QString &path) const;
    // The register a version was kept for, as its folder records it; empty
    // when the folder does not say.
    QString registerOf(const QString &versionPath) const;

private:
    struct Memory;
    enum class Kind { Finished, Unfinished };
    // The register's versions folder, made when missing.
    Result<QString> prepareFolder(const QString &registerPath) const;
    // The path of the version made; `linkError`, when the link itself was
    // refused, says why (another device, no hard links).
    Result<QString> linkAsVersion(const QByteArray &source, const QString &folder, Kind kind,
                                  int *linkError = nullptr) const;
    Result<QString> writeVersion(const QString &folder, QByteArrayView bytes, Kind kind) const;
    Result<> syncKept(const QString &versionPath) const;
    Result<> settle(const QString &unfinishedPath) const;
    void removeLeftOverPartials(const QString &folder, const QStringList &partials) const;
    // What a listing of the folder found, taken before the register's
    // file held `registerBytes`, or null to list it now.
    struct Listing;
    Result<> thinFolder(const QString &folder, const QByteArray &registerBytes, Listing *listed) const;
    QString m_root; // empty: the user's data folder, as it is at each call
    std::function<QDateTime()> m_clock;
    qint64 m_sizeCap = SizeCap;
    // What one save learns of the folder and its cards, for the next steps
    // of the same save and the next save: never a reason to keep or drop a
    // version on its own, only a way not to read or list again.
    std::shared_ptr<Memory> m_memory;
};
