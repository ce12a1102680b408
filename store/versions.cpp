#include "store/versions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace {
// Names sort by time: UTC, so a change of clocks cannot reorder them.
constexpr char NameFormat[] = "yyyyMMdd'T'HHmmss.zzz";
constexpr int NameLength = 19;
const QString UnfinishedSuffix = QStringLiteral(".unfinished");
const QString VersionSuffix = QStringLiteral(".register");
const QString OriginFile = QStringLiteral("origin.txt");

QString tr(const char *text)
{
    return QCoreApplication::translate("PreviousVersions", text);
}

QString defaultRoot()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(data).filePath(QStringLiteral("Previous versions"));
}

// Read by hand: parsing with a format, and converting each time to local
// time, cost more than the save they follow.
QDateTime timeFromName(const QString &fileName)
{
    const auto number = [&](int from, int length) { return QStringView(fileName).mid(from, length).toInt(); };
    if (fileName.size() < NameLength || fileName.at(8) != QLatin1Char('T'))
        return {};
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(9, 2), number(11, 2), number(13, 2), number(16, 3));
    return QDateTime(date, time, Qt::UTC);
}

bool isVersionName(const QString &fileName)
{
    return fileName.endsWith(VersionSuffix) || fileName.endsWith(UnfinishedSuffix);
}
} // namespace

PreviousVersions::PreviousVersions(QString root)
    : m_root(std::move(root))
{
}

QString PreviousVersions::root() const
{
    return m_root.isEmpty() ? defaultRoot() : m_root;
}

QString PreviousVersions::folderFor(const QString &registerPath) const
{
    const QString absolute = QFileInfo(registerPath).absoluteFilePath();
    // The name helps a person find the folder; the digest of the whole path
    // keeps registers of the same name apart.
    const QByteArray id =
        QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha1).toHex().left(12);
    QString name = QFileInfo(absolute).fileName();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(root()).filePath(name + QLatin1Char(' ') + QString::fromLatin1(id));
}

FileResult PreviousVersions::prepareFolder(const QString &registerPath, QString *folder) const
{
    *folder = folderFor(registerPath);
    if (!QDir().mkpath(*folder))
        return FileResult::failure(tr("The folder “%1” for previous versions could not be made.").arg(*folder));
    // Says which register the versions belong to, for a person looking.
    const QString origin = QDir(*folder).filePath(OriginFile);
    if (!QFileInfo::exists(origin))
        (void)files::writeNew(origin, QFileInfo(registerPath).absoluteFilePath().toUtf8() + '\n');
    return FileResult::success();
}

QString PreviousVersions::freshName(const QString &folder, const QString &suffix) const
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QLatin1String(NameFormat));
    QString path = QDir(folder).filePath(stamp + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2%3").arg(stamp).arg(n).arg(suffix));
    return path;
}

FileResult PreviousVersions::keepFile(const QString &registerPath, How how, QString *keptAt) const
{
    if (!QFileInfo(registerPath).isFile())
        return FileResult::success();
    QString folder;
    if (FileResult prepared = prepareFolder(registerPath, &folder); !prepared)
        return prepared;
    const QString version = freshName(folder, VersionSuffix);
    if (how == How::LinkOrCopy && files::hardLink(registerPath, version)) {
        if (keptAt)
            *keptAt = version;
        return FileResult::success();
    }
    QByteArray bytes;
    if (FileResult read = files::readAll(registerPath, &bytes); !read)
        return read;
    if (FileResult written = files::writeNew(version, bytes); !written)
        return FileResult::failure(tr("The previous version could not be kept in “%1”: %2")
                                       .arg(folder, written.error()));
    if (keptAt)
        *keptAt = version;
    return files::syncFolder(folder);
}

FileResult PreviousVersions::keepBytes(const QString &registerPath, QByteArrayView bytes, QString *keptAt,
                                       bool unfinished) const
{
    QString folder;
    if (FileResult prepared = prepareFolder(registerPath, &folder); !prepared)
        return prepared;
    const QString version = freshName(folder, unfinished ? UnfinishedSuffix : VersionSuffix);
    if (FileResult written = files::writeNew(version, bytes); !written)
        return FileResult::failure(tr("A copy could not be kept in “%1”: %2").arg(folder, written.error()));
    if (keptAt)
        *keptAt = version;
    return files::syncFolder(folder);
}

QList<PreviousVersions::Version> PreviousVersions::list(const QString &registerPath) const
{
    const QDir folder(folderFor(registerPath));
    QList<Version> versions;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files, QDir::Name | QDir::Reversed);
    for (const QFileInfo &entry : entries) {
        if (isVersionName(entry.fileName()))
            versions.append({entry.filePath(), timeFromName(entry.fileName()), entry.size(),
                             entry.fileName().endsWith(UnfinishedSuffix)});
    }
    return versions;
}

QString PreviousVersions::unfinished(const QString &registerPath) const
{
    const QList<Version> versions = list(registerPath);
    for (const Version &version : versions) {
        if (version.unfinished)
            return version.path;
    }
    return {};
}

void PreviousVersions::settleUnfinished(const QString &registerPath) const
{
    const QList<Version> versions = list(registerPath);
    for (const Version &version : versions) {
        if (!version.unfinished)
            continue;
        QString settled = version.path;
        settled.chop(UnfinishedSuffix.size());
        QFile::rename(version.path, settled + VersionSuffix);
    }
}

void PreviousVersions::removeLeftOverPartials(const QString &registerPath) const
{
    // Copies are written as "<version>.partial-<process>" and renamed when
    // whole; one a day old was cut short by a kill, in a folder only this
    // program writes to.
    const QDir folder(folderFor(registerPath));
    const QFileInfoList partials =
        folder.entryInfoList({QStringLiteral("*.partial-*")}, QDir::Files | QDir::Hidden);
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo &partial : partials) {
        if (partial.lastModified() < dayAgo)
            QFile::remove(partial.filePath());
    }
}

void PreviousVersions::thinOut(const QString &registerPath) const
{
    removeLeftOverPartials(registerPath);
    const QList<Version> versions = list(registerPath);
    const QDateTime now = QDateTime::currentDateTime();
    // Calendar days in the user's time, from one offset: looking up the
    // zone for each version would cost more than the save.
    const int offset = now.offsetFromUtc();
    QSet<QDate> daysKept;
    qint64 sizeKept = 0;
    int finishedSeen = 0;
    for (const Version &version : versions) {
        if (version.unfinished)
            continue;
        ++finishedSeen;
        sizeKept += version.size;
        const QDate day = version.kept.addSecs(offset).date();
        // Recent saves are each kept; older ones, one a day, for a while,
        // and only as long as they fit in the cap.
        const bool recent = finishedSeen <= NewestKept;
        const bool dayFirstSeen = !daysKept.contains(day);
        daysKept.insert(day);
        const bool withinDays = version.kept.daysTo(now) <= DaysKept;
        const bool keep = finishedSeen <= 2 || (sizeKept <= SizeCap && (recent || (dayFirstSeen && withinDays)));
        if (!keep)
            QFile::remove(version.path);
    }
}

bool PreviousVersions::holds(const QString &path) const
{
    // Both resolved: a link into the folder, or the folder reached through
    // a link, is still the folder.
    const QString folder = QFileInfo(root()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

QString PreviousVersions::registerOf(const QString &versionPath) const
{
    const QString folder = QFileInfo(QFileInfo(versionPath).canonicalFilePath()).absolutePath();
    QByteArray origin;
    if (!files::readAll(QDir(folder).filePath(OriginFile), &origin))
        return {};
    if (origin.endsWith('\n'))
        origin.chop(1);
    const QString registerPath = QString::fromUtf8(origin);
    // Only the register whose versions the folder holds: a moved or edited
    // record names some other file.
    if (QFileInfo(folderFor(registerPath)).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
        return {};
    return registerPath;
}
