#pragma once

#include "store/files.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Earlier contents of registers, kept in the user's data folder before
// anything replaces or rewrites a register on disk. Each register has a
// folder of its own there; each version is a plain register file named by
// the time it was kept.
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
    };

    // How many versions of a register are always kept, however old, and
    // how much older ones may take in all.
    static constexpr int NewestKept = 10;
    static constexpr int DaysKept = 90;
    static constexpr qint64 SizeCap = 64 * 1024 * 1024;

    // Versions under `root`; the user's data folder when empty.
    explicit PreviousVersions(QString root = QString());

    // Keeps the file as it is now. A second name for the same bytes costs
    // one call; a copy is made where that is impossible or when `copy` says
    // the file is about to be rewritten in place. The path of the version
    // comes back in `keptAt`. A missing file is nothing to keep.
    enum class How { LinkOrCopy, Copy };
    FileResult keepFile(const QString &registerPath, How how, QString *keptAt = nullptr) const;
    // Keeps bytes that were never in the file (cards held only in memory),
    // or, marked unfinished, the bytes of an in-place write under way.
    FileResult keepBytes(const QString &registerPath, QByteArrayView bytes, QString *keptAt = nullptr,
                         bool unfinished = false) const;
    // Newest first.
    QList<Version> list(const QString &registerPath) const;
    // The newest unfinished version an interrupted in-place write left, if
    // any. Each later interrupted write held the cards of the one before.
    QString unfinished(const QString &registerPath) const;
    // Once the register's file holds what the unfinished versions held,
    // they become ordinary versions, listed and thinned like any other.
    void settleUnfinished(const QString &registerPath) const;
    // Drops versions beyond what is kept; never an unfinished one, never
    // the newest two. Also clears copies a kill left part written.
    void thinOut(const QString &registerPath) const;

    // The folder that holds this register's versions.
    QString folderFor(const QString &registerPath) const;
    QString root() const;
    // Whether the file lies among the versions, whatever links lead there.
    bool holds(const QString &path) const;
    // The register a version was kept for, as its folder records it; empty
    // when the folder does not say.
    QString registerOf(const QString &versionPath) const;

private:
    FileResult prepareFolder(const QString &registerPath, QString *folder) const;
    QString freshName(const QString &folder, const QString &suffix) const;
    void removeLeftOverPartials(const QString &registerPath) const;
    QString m_root; // empty: the user's data folder, as it is at each call
};
