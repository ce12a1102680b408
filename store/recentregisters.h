#pragma once

#include "store/files.h"

#include <QString>
#include <QStringList>

// The registers opened last, newest first, for the Open Recent menu. Kept in
// a file of their own beside the preferences, so that the preferences file
// keeps its fixed lines. Every call reads or writes the file afresh: there is
// no copy in memory to fall out of step with it.
class RecentRegisters
{
public:
    static constexpr int Limit = 10;
    static constexpr char FileName[] = "Pinafile Recent Registers";

    explicit RecentRegisters(const QString &filePath);
    // The list kept in this folder (the preferences folder).
    static RecentRegisters inFolder(const QString &folder);

    QString filePath() const { return m_filePath; }
    // As written, newest first; empty when the file is missing, unreadable
    // or damaged, so a bad list never stands in the way of a start.
    QStringList paths() const;
    // The ones still there, for the menu.
    QStringList existingPaths() const;
    // Puts a register first; an entry for the same file (through whatever
    // links) gives way to it. The file is written whole.
    Result<> add(const QString &path) const;
    Result<> clear() const;

private:
    Result<> write(const QStringList &paths) const;

    QString m_filePath;
};
