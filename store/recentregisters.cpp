#include "store/recentregisters.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
// Ten paths of the longest length Linux allows, percent-encoded, fit many
// times over; anything larger is not this list.
constexpr qint64 MaxFileSize = 1024 * 1024;

// One file URI a line: a name may hold any byte but NUL and "/", a newline
// included, and the URI form keeps each name on its line.
QByteArray lineFor(const QString &path)
{
    return QUrl::fromLocalFile(path).toEncoded() + '\n';
}

bool parseLine(const QByteArray &line, QString *path)
{
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.hasQuery() || url.hasFragment())
        return false;
    *path = url.toLocalFile();
    return QDir::isAbsolutePath(*path);
}
} // namespace

RecentRegisters::RecentRegisters(const QString &filePath)
    : m_filePath(filePath)
{
}

RecentRegisters RecentRegisters::inFolder(const QString &folder)
{
    return RecentRegisters(QDir(folder).filePath(QString::fromLatin1(FileName)));
}

QStringList RecentRegisters::paths() const
{
    // No list, or one that cannot be read: no recent registers to offer.
    const Result<QByteArray> bytes = files::readAll(m_filePath, MaxFileSize);
    if (!bytes)
        return {};
    QStringList paths;
    for (const QByteArray &line : bytes->split('\n')) {
        if (line.isEmpty())
            continue;
        QString path;
        // A list that is not all ours is not trusted in part.
        if (!parseLine(line, &path))
            return {};
        if (paths.size() < Limit)
            paths.append(path);
    }
    return paths;
}

QStringList RecentRegisters::existingPaths() const
{
    QStringList existing = paths();
    existing.removeIf([](const QString &path) { return !QFileInfo(path).isFile(); });
    return existing;
}

Result<> RecentRegisters::add(const QString &path) const
{
    const QString added = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString same = files::resolved(added);
    QStringList list = paths();
    list.removeIf([&same](const QString &entry) { return files::resolved(entry) == same; });
    list.prepend(added);
    return write(list.mid(0, Limit));
}

Result<> RecentRegisters::clear() const
{
    return write({});
}

Result<> RecentRegisters::write(const QStringList &paths) const
{
    QByteArray bytes;
    for (const QString &path : paths)
        bytes += lineFor(path);
    return files::saveAtomically(m_filePath, bytes, FileCodes{}, MissingFolder::Create);
}
