#include "store/versions.h"
#include "store/versionindex.h"
#include "store/background.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char TimeFormat[] = "yyyyMMdd'T'HHmmss.zzz";
const QString UnfinishedSuffix = QStringLiteral(".unfinished");
const QString VersionSuffix = QStringLiteral(".register");
const QString OriginFile = QStringLiteral("origin.txt");
const QString IndexFile = QStringLiteral("cards.index");
// The index's file is rewritten once the versions it lacks reach one in
// this many of those there.
constexpr int IndexLackingShare = 8;
// Copies are written under this mark and linked to their name when whole.
const QString PartialMark = QStringLiteral(".partial-");

QString tr(const char *text)
{
    return QCoreApplication::translate("PreviousVersions", text);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString defaultRoot()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(data).filePath(QStringLiteral("Previous versions"));
}

// "00000042-20250103T102211.123.register": the order it was kept in, then
// the time. Versions of earlier releases are named by the time alone, come
// before all others, and sort among themselves by that time. A "-2" after
// the time marks a name taken twice when two programs kept one at once.
struct VersionName {
    bool valid = false;
    qint64 sequence = 0;
    QDateTime kept;
    bool unfinished = false;
};

// Digits at `at`, at least `least` and at most `most` of them; -1 when fewer.
qint64 digitsAt(QStringView name, qsizetype &at, qsizetype least, qsizetype most)
{
    qint64 value = 0;
    qsizetype count = 0;
    while (at < name.size() && count < most && name[at] >= u'0' && name[at] <= u'9') {
        value = value * 10 + (name[at++].unicode() - u'0');
        ++count;
    }
    return count >= least ? value : -1;
}

VersionName parseUncached(QStringView name)
{
    qsizetype at = 0;
    qint64 sequence = 0;
    // The number before the time, when there is one: digits, then "-".
    if (qsizetype probe = 0; digitsAt(name, probe, 1, 18) >= 0 && probe < name.size() && name[probe] == u'-') {
        sequence = digitsAt(name, at, 1, 18);
        ++at;
    }
    const qsizetype dayAt = at;
    if (digitsAt(name, at, 8, 8) < 0 || at >= name.size() || name[at++] != u'T')
        return {};
    const qsizetype timeAt = at;
    if (digitsAt(name, at, 6, 6) < 0 || at >= name.size() || name[at++] != u'.')
        return {};
    const qsizetype millisecondsAt = at;
    if (digitsAt(name, at, 3, 3) < 0)
        return {};
    if (at < name.size() && name[at] == u'-') {
        ++at;
        if (digitsAt(name, at, 1, 18) < 0)
            return {};
    }
    const QStringView suffix = name.sliced(at);
    const bool unfinished = suffix == UnfinishedSuffix;
    if (!unfinished && suffix != VersionSuffix)
        return {};
    const auto number = [&](qsizetype from, qsizetype length) { return name.sliced(from, length).toInt(); };
    const QDate date(number(dayAt, 4), number(dayAt + 4, 2), number(dayAt + 6, 2));
    const QTime time(number(timeAt, 2), number(timeAt + 2, 2), number(timeAt + 4, 2), number(millisecondsAt, 3));
    return {true, sequence, QDateTime(date, time, Qt::UTC), unfinished};
}

// A name is parsed once per run: a version never changes its name, and a
// save looks at every name in the folder.
VersionName parseName(const QString &fileName)
{
    thread_local QHash<QString, VersionName> parsed;
    if (const auto known = parsed.constFind(fileName); known != parsed.cend())
        return *known;
    if (parsed.size() > 16384)
        parsed.clear();
    const VersionName name = parseUncached(fileName);
    parsed.insert(fileName, name);
    return name;
}

QString suffixOf(bool unfinished)
{
    return unfinished ? UnfinishedSuffix : VersionSuffix;
}

// One entry of a versions folder, as a listing found it.
struct Listed {
    QString name;
    VersionName parsed;
    qint64 size = 0;
    ino_t inode = 0;
};

// What listings learnt of a folder's entries, by the bytes of their names:
// a version found again under the same name and inode is the file it was.
// Kept from one save to the next, so that a listing neither decodes, parses
// nor looks at again a name it has met: looking at every version grew with
// their number.
class SeenVersions
{
public:
    struct Entry {
        QString name;
        VersionName parsed;
        bool partial = false;
        ino_t inode = 0; // 0: not looked at yet
        qint64 size = 0;
        quint64 round = 0;
    };
    // The entry for a name, made when new; `round` marks it met.
    Entry &meet(std::string_view bytes)
    {
        auto known = m_entries.find(bytes);
        if (known == m_entries.end()) {
            Entry entry;
            entry.name = QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
            entry.parsed = parseName(entry.name);
            entry.partial = entry.name.contains(PartialMark);
            known = m_entries.emplace(std::string(bytes), std::move(entry)).first;
        }
        known->second.round = m_round;
        return known->second;
    }
    void startRound() { ++m_round; }
    // Forgets the names the round did not meet.
    void endRound()
    {
        std::erase_if(m_entries, [this](const auto &entry) { return entry.second.round != m_round; });
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> m_entries;
    quint64 m_round = 0;
};

// What a versions folder holds, in one pass over it: its versions (plain
// files only: a link or a pipe named like a version is none), the copies
// that may have been cut short, and the highest number any name carries.
struct FolderListing {
    QList<Listed> versions;
    QStringList partials;
    qint64 highest = 0;
};

FolderListing listFolder(const QString &folder, SeenVersions &seen)
{
    FolderListing listing;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return listing;
    seen.startRound();
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        SeenVersions::Entry &met = seen.meet(entry->d_name);
        listing.highest = std::max(listing.highest, met.parsed.sequence);
        if (!met.parsed.valid && !met.partial)
            continue;
        if (!met.partial && entry->d_type == DT_REG && met.inode != 0 && met.inode == entry->d_ino) {
            listing.versions.append({met.name, met.parsed, met.size, met.inode});
            continue;
        }
        struct stat info {};
        met.inode = 0;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (met.partial) {
            listing.partials.append(met.name);
            continue;
        }
        met.inode = info.st_ino;
        met.size = info.st_size;
        listing.versions.append({met.name, met.parsed, met.size, met.inode});
    }
    ::closedir(dir);
    seen.endRound();
    return listing;
}

FolderListing listFolder(const QString &folder)
{
    SeenVersions none;
    return listFolder(folder, none);
}

// Moves `from` to `to` unless `to` exists: a rename never replaces a
// version another program named meanwhile. 0, or why not; on failure the
// file has its old name only.
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: link, then drop the old name.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    // Gone meanwhile (another program settled it): the new name is its only one.
    if (::unlink(from.constData()) == 0 || errno == ENOENT)
        return 0;
    const int error = errno;
    // Both names would list the version twice, and the next try would give
    // it a third: the new name goes again. Should that fail too, the one
    // version shows twice, which loses nothing.
    (void)::unlink(to.constData());
    return error;
}
} // namespace

struct PreviousVersions::Listing {
    FolderListing found;
};

namespace {
// Thinning after a save, beside the next steps: it reads new versions and
// frees old ones, and nobody waits for either.
BackgroundWork &tidying()
{
    static BackgroundWork work;
    return work;
}

// The file a save replaces, kept while the save writes and syncs the new one.
BackgroundWork &keeping()
{
    static BackgroundWork work;
    return work;
}
} // namespace

struct PreviousVersions::Memory {
    // Held for what follows up to `thinning`: a save lists and keeps on
    // one thread while the last save's thinning goes on on another.
    std::mutex listingLock;
    // The folder as the last version kept found it, that version included:
    // the thinning that follows in the same save takes it, once.
    QString listedFolder;
    FolderListing listing;
    // The versions of `seenFolder` the last listing of it looked at.
    QString seenFolder;
    SeenVersions seen;
    // Versions this program removed from `removedFolder`: a listing taken
    // before they went still shows them.
    QString removedFolder;
    QSet<QString> removed;
    // What went wrong in the thinning on the other thread, until told.
    QString untoldProblem;
    OldState untoldState = OldState::Intact;

    // Held for the rest, by one thinning at a time.
    std::mutex thinning;
    // The register bytes last thinned against, and their cards: the next
    // save keeps those bytes as its version. Shared with the register's
    // own copy of what it wrote.
    QByteArray registerBytes;
    QSet<VersionIndex::Digest> registerCards;
    // The index as last read or written, while its file is the one read or
    // written; it may know versions taken in since the file was written.
    QString indexPath;
    DiskStamp indexStamp;
    VersionIndex index;
    int takenInUnwritten = 0;
};

QString PreviousVersions::keepingRule()
{
    return tr("A previous version is removed only when each of its cards, headline and text alike, is also in "
              "the register or in a newer version that stays; when the versions that stay pass %1 MB or eight "
              "times the size of the register, whichever is larger, the oldest of them go first.")
        .arg(SizeCap / (1024 * 1024));
}

PreviousVersions::PreviousVersions(QString root)
    : m_root(std::move(root))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_memory(std::make_shared<Memory>())
{
}

void PreviousVersions::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void PreviousVersions::setSizeCap(qint64 bytes)
{
    m_sizeCap = bytes;
}

QString PreviousVersions::root() const
{
    return m_root.isEmpty() ? defaultRoot() : m_root;
}

QString PreviousVersions::folderFor(const QString &registerPath) const
{
    const QString absolute = QFileInfo(registerPath).absoluteFilePath();
    // The name helps a person find the folder; the digest of the whole path
    // keeps registers of the same name apart, and long names short enough
    // for the folder's name to stay within the file system's limit.
    const QByteArray id =
        QCryptographicHash::hash(QFile::encodeName(absolute), QCryptographicHash::Sha1).toHex().left(12);
    QString name = files::shortenedName(QFileInfo(absolute).fileName(), 200);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(root()).filePath(name + QLatin1Char(' ') + QString::fromLatin1(id));
}

Result<QString> PreviousVersions::prepareFolder(const QString &registerPath) const
{
    const QString folder = folderFor(registerPath);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return Result<QString>::failure(tr("The folder “%1” for previous versions could not be made.").arg(folder));
    // Says which register the versions belong to, for a person looking.
    const QString origin = QDir(folder).filePath(OriginFile);
    if (QFileInfo::exists(origin))
        return folder;
    Result<> written = files::writeNew(origin, QFileInfo(registerPath).absoluteFilePath().toUtf8() + '\n');
    // Another program may have written it meanwhile.
    if (!written && !QFileInfo::exists(origin))
        return Result<QString>::failure(
            tr("Nothing can be written in the folder “%1” for previous versions: %2").arg(folder, written.error()));
    return folder;
}

Result<QString> PreviousVersions::linkAsVersion(const QByteArray &source, const QString &folder, Kind kind,
                                                int *linkError) const
{
    const QString stamp = m_clock().toUTC().toString(QLatin1String(TimeFormat));
    const QString suffix = suffixOf(kind == Kind::Unfinished);
    // The next number, whatever the kind: a name is never taken twice, and
    // a number only when two programs keep a version at the same moment.
    Memory &memory = *m_memory;
    std::unique_lock lock(memory.listingLock);
    if (memory.seenFolder != folder) {
        memory.seen = SeenVersions();
        memory.seenFolder = folder;
    }
    FolderListing listing = listFolder(folder, memory.seen);
    lock.unlock();
    qint64 sequence = listing.highest + 1;
    for (int attempt = 0; attempt < 1000; ++attempt, ++sequence) {
        const QString name = QStringLiteral("%1-%2%3").arg(sequence, 8, 10, QLatin1Char('0')).arg(stamp, suffix);
        const QString path = QDir(folder).filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        if (::link(source.constData(), encoded.constData()) == 0) {
            struct stat made {};
            if (::stat(encoded.constData(), &made) == 0) {
                listing.versions.append({name, parseName(name), qint64(made.st_size), made.st_ino});
                lock.lock();
                memory.listedFolder = folder;
                memory.listing = std::move(listing);
            }
            return path;
        }
        if (errno != EEXIST) {
            if (linkError)
                *linkError = errno;
            return Result<QString>::failure(systemReason(errno));
        }
    }
    return Result<QString>::failure(systemReason(EEXIST));
}

Result<QString> PreviousVersions::writeVersion(const QString &folder, QByteArrayView bytes, Kind kind) const
{
    const QString partial = QDir(folder).filePath(QStringLiteral("version%1%2-%3")
                                                      .arg(PartialMark)
                                                      .arg(::getpid())
                                                      .arg(QRandomGenerator::global()->generate()));
    Result<> written = files::writeNewFile(partial, bytes);
    const Result<QString> version = written ? linkAsVersion(QFile::encodeName(partial), folder, kind)
                                            : Result<QString>(written.why());
    // The version has a name of its own, or the failure is told; a partial
    // name left behind is cleared by the thinning once a day old.
    ::unlink(QFile::encodeName(partial).constData());
    if (!version)
        return Result<QString>::failure(tr("A copy could not be kept in “%1”: %2").arg(folder, version.error()));
    // The version is there, but its name may not survive a power cut.
    if (Result<> synced = files::syncFolder(folder); !synced)
        return Result<QString>::failure(synced.error(), OldState::Changed);
    return version;
}

Result<QString> PreviousVersions::keepFile(const QString &registerPath, How how) const
{
    // The bytes the register's name leads to, not a link on the way there.
    const QString target = files::resolved(registerPath);
    struct stat info {};
    if (::stat(QFile::encodeName(target).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return QString();
    const Result<QString> folder = prepareFolder(registerPath);
    if (!folder)
        return folder;
    if (how == How::LinkOrCopy) {
        int linkError = 0;
        Result<QString> linked = linkAsVersion(QFile::encodeName(target), *folder, Kind::Finished, &linkError);
        // Another file system, or one without hard links: a copy then.
        if (!linked && linkError == 0)
            return linked;
        if (linked) {
            if (Result<> synced = syncKept(*linked); !synced)
                return synced.why();
        }
        if (linked)
            return linked;
    }
    const Result<QByteArray> bytes = files::readAll(target);
    if (!bytes)
        return Result<QString>::failure(tr("The file could not be read to keep it: %1").arg(bytes.error()));
    return writeVersion(*folder, *bytes, Kind::Finished);
}

Result<QString> PreviousVersions::keepBytes(const QString &registerPath, QByteArrayView bytes, bool unfinished) const
{
    const Result<QString> folder = prepareFolder(registerPath);
    if (!folder)
        return folder;
    return writeVersion(*folder, bytes, unfinished ? Kind::Unfinished : Kind::Finished);
}

Result<> PreviousVersions::syncKept(const QString &versionPath) const
{
    // The version is there, but its name may not survive a power cut.
    if (Result<> synced = files::syncFolder(QFileInfo(versionPath).absolutePath()); !synced)
        return Result<>::failure(
            tr("The previous version “%1” could not be made safe on disk: %2").arg(versionPath, synced.error()),
            OldState::Changed);
    return Result<>::success();
}

std::future<PreviousVersions::Kept> PreviousVersions::keepFileBeside(const QString &registerPath) const
{
    // The folder is made here, once, in the caller's order of steps; the
    // other thread only links and syncs. Its failure is the keep's, below.
    if (QFileInfo::exists(registerPath))
        (void)prepareFolder(registerPath);
    auto keep = std::make_shared<std::packaged_task<Kept()>>([self = *this, registerPath] {
        Kept kept;
        kept.before = files::stamp(registerPath);
        kept.version = self.keepFile(registerPath, How::LinkOrCopy);
        // After the keep: a second name moves the file's change time.
        kept.after = files::stamp(registerPath);
        // Replaced or written meanwhile: whether before or after the keep
        // is unknown, so the file counts as unseen and is looked at again
        // before the rename. A second name moves only the change time.
        const DiskStamp &before = kept.before;
        const DiskStamp &after = kept.after;
        if (before.exists != after.exists || before.device != after.device || before.inode != after.inode
            || before.size != after.size || before.modifiedNs != after.modifiedNs)
            kept.after = DiskStamp();
        return kept;
    });
    std::future<Kept> kept = keep->get_future();
    keeping().post([keep] { (*keep)(); });
    return kept;
}

QList<PreviousVersions::Version> PreviousVersions::list(const QString &registerPath) const
{
    // Versions being thinned out on the other thread are not offered.
    tidying().finish();
    const QDir folder(folderFor(registerPath));
    QList<Version> versions;
    for (const Listed &entry : listFolder(folder.path()).versions) {
        const VersionName &name = entry.parsed;
        versions.append({folder.filePath(entry.name), name.kept, entry.size, name.unfinished, name.sequence});
    }
    std::sort(versions.begin(), versions.end(), [](const Version &a, const Version &b) {
        return a.sequence != b.sequence ? a.sequence > b.sequence : a.path > b.path;
    });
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

Result<> PreviousVersions::settle(const QString &unfinishedPath) const
{
    QString stem = unfinishedPath;
    stem.chop(UnfinishedSuffix.size());
    const QByteArray from = QFile::encodeName(unfinishedPath);
    int error = renameWithoutReplacing(from, QFile::encodeName(stem + VersionSuffix));
    // Its name is taken (two programs kept a version at the same moment):
    // the same place in the order under a name of its own.
    for (int n = 2; error == EEXIST && n < 1000; ++n)
        error = renameWithoutReplacing(from, QFile::encodeName(QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(VersionSuffix)));
    // Still under its unfinished name only: offered again, nothing lost.
    if (error != 0)
        return Result<>::failure(tr("The interrupted save kept in “%1” could not be settled: %2")
                                       .arg(unfinishedPath, systemReason(error)));
    return Result<>::success();
}

Result<> PreviousVersions::settleUnfinished(const QString &registerPath) const
{
    const QList<Version> versions = list(registerPath);
    for (const Version &version : versions) {
        if (!version.unfinished)
            continue;
        if (Result<> settled = settle(version.path); !settled)
            return settled;
    }
    return Result<>::success();
}

Result<> PreviousVersions::takeInTemporaries(const QString &registerPath) const
{
    const QStringList left = files::leftTemporaries(registerPath);
    if (left.isEmpty())
        return Result<>::success();
    const Result<QString> folder = prepareFolder(registerPath);
    if (!folder)
        return folder.why();
    for (const QString &temporary : left) {
        int linkError = 0;
        Result<QString> kept = linkAsVersion(QFile::encodeName(temporary), *folder, Kind::Unfinished, &linkError);
        if (!kept && linkError != 0) {
            const Result<QByteArray> bytes = files::readAll(temporary);
            kept = bytes ? writeVersion(*folder, *bytes, Kind::Unfinished) : Result<QString>(bytes.why());
        }
        // Kept, but still beside the register too: the next open would
        // take it in a second time.
        if (kept && ::unlink(QFile::encodeName(temporary).constData()) != 0)
            kept = Result<QString>::failure(systemReason(errno), OldState::Changed);
        if (!kept)
            return Result<>::failure(
                tr("The save left unfinished in “%1” could not be taken in: %2").arg(temporary, kept.error()),
                kept.oldState());
    }
    return Result<>::success();
}

void PreviousVersions::removeLeftOverPartials(const QString &folder, const QStringList &partials) const
{
    // A copy a day old still under its partial name was cut short by a
    // kill, in a folder only this program writes to.
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 60 * 60;
    for (const QString &partial : partials) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(partial));
        struct stat info {};
        // Left for the next save when it cannot go: nothing depends on it.
        if (::stat(path.constData(), &info) == 0 && info.st_mtim.tv_sec < dayAgo)
            (void)::unlink(path.constData());
    }
}

Result<> PreviousVersions::thinOut(const QString &registerPath) const
{
    QByteArray bytes;
    const QString target = files::resolved(registerPath);
    if (QFileInfo::exists(target)) {
        Result<QByteArray> read = files::readAll(target);
        if (!read)
            return Result<>::failure(tr("No previous version was removed: the register could not be read: %1")
                                           .arg(read.error()));
        bytes = std::move(read).value();
    }
    return thinOut(registerPath, bytes);
}

Result<> PreviousVersions::thinOut(const QString &registerPath, const QByteArray &registerBytes) const
{
    // Whatever was handed to the other thread first: its listing is older.
    tidying().finish();
    return thinFolder(folderFor(registerPath), registerBytes, nullptr);
}

Result<> PreviousVersions::thinOutBeside(const QString &registerPath, const QByteArray &registerBytes) const
{
    // The thinning of the save before has had this whole save to run: it
    // is waited for, so that thinning never falls behind the saves, and
    // what went wrong in it is told now.
    tidying().finish();
    const QString folder = folderFor(registerPath);
    Memory &memory = *m_memory;
    auto listed = std::make_shared<Listing>();
    Result<> told = Result<>::success();
    {
        const std::lock_guard lock(memory.listingLock);
        if (!memory.untoldProblem.isEmpty())
            told = Result<>::failure(std::exchange(memory.untoldProblem, QString()), memory.untoldState);
        if (memory.listedFolder != folder) {
            // Nothing kept by this save, so no listing from before its
            // bytes: one taken now may hold a version made after them.
            memory.listedFolder.clear();
            listed.reset();
        } else {
            listed->found = std::move(memory.listing);
            memory.listedFolder.clear();
        }
    }
    if (!listed) {
        const Result<> thinned = thinOut(registerPath, registerBytes);
        return thinned ? told : thinned;
    }
    const PreviousVersions self = *this;
    // The folder is named now: the user's data folder is the application's
    // to say, and the other thread's work may outlast it.
    tidying().post([self, folder, registerBytes, listed] {
        const Result<> thinned = self.thinFolder(folder, registerBytes, listed.get());
        if (thinned)
            return;
        Memory &remembered = *self.m_memory;
        const std::lock_guard lock(remembered.listingLock);
        remembered.untoldProblem = thinned.error();
        remembered.untoldState = thinned.oldState();
    });
    return told;
}

void PreviousVersions::finishTidying()
{
    tidying().finish();
}

Result<> PreviousVersions::thinFolder(const QString &folder, const QByteArray &registerBytes, Listing *listed) const
{
    Memory &memory = *m_memory;
    const std::lock_guard thinning(memory.thinning);
    FolderListing listing;
    {
        std::unique_lock lock(memory.listingLock);
        if (listed) {
            listing = std::move(listed->found);
        } else if (memory.listedFolder == folder) {
            listing = std::move(memory.listing);
            memory.listedFolder.clear();
        } else {
            if (!QFileInfo(folder).isDir())
                return Result<>::success();
            if (memory.seenFolder != folder) {
                memory.seen = SeenVersions();
                memory.seenFolder = folder;
            }
            listing = listFolder(folder, memory.seen);
        }
        // Taken before this program's last thinning removed some.
        if (memory.removedFolder == folder && !memory.removed.isEmpty())
            listing.versions.removeIf([&](const Listed &version) { return memory.removed.contains(version.name); });
    }
    removeLeftOverPartials(folder, listing.partials);
    std::sort(listing.versions.begin(), listing.versions.end(), [](const Listed &a, const Listed &b) {
        return a.parsed.sequence != b.parsed.sequence ? a.parsed.sequence < b.parsed.sequence : a.name < b.name;
    });
    QList<VersionIndex::Entry> entries;
    for (const Listed &version : std::as_const(listing.versions))
        entries.append({version.name, version.parsed.sequence, version.size, version.parsed.unfinished});

    const QString indexPath = QDir(folder).filePath(IndexFile);
    VersionIndex index;
    const bool indexRemembered =
        memory.indexPath == indexPath && memory.indexStamp.exists && files::stamp(indexPath) == memory.indexStamp;
    if (indexRemembered)
        index = std::move(memory.index);
    else
        index.read(indexPath);
    memory.indexPath.clear();
    QStringList problems;
    const QList<VersionIndex::Entry> fresh = index.update(entries);
    for (const VersionIndex::Entry &entry : fresh) {
        const QString path = QDir(folder).filePath(entry.name);
        const Result<QByteArray> read = files::readAll(path);
        if (!read) {
            // Removed meanwhile by another program's thinning: nothing to
            // take in. Otherwise it stays, as every version the index has
            // not taken in.
            if (QFileInfo::exists(path))
                problems.append(tr("“%1” could not be read: %2").arg(entry.name, read.error()));
            continue;
        }
        // Mostly the bytes the register held at its last save, whose cards
        // are known: read and compared whole, never assumed.
        const bool lastSaved = !memory.registerBytes.isNull() && *read == memory.registerBytes;
        index.add(entry, lastSaved ? memory.registerCards : VersionIndex::cardDigests(*read));
    }
    // Unequal bytes mostly differ early on: comparing costs less than a
    // digest of them.
    if (memory.registerBytes.isNull() || registerBytes != memory.registerBytes) {
        memory.registerCards = VersionIndex::cardDigests(registerBytes);
        memory.registerBytes = registerBytes;
    }
    const qint64 cap = std::max(m_sizeCap, SizeCapRegisters * qint64(registerBytes.size()));
    const QStringList removable = index.removable(memory.registerCards, cap, NewestKept);
    bool removedAny = false;
    QStringList gone;
    for (const QString &name : removable) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        if (::unlink(path.constData()) == 0) {
            removedAny = true;
            index.forget(name);
            gone.append(name);
        } else if (errno == ENOENT) {
            index.forget(name);
        } else {
            problems.append(tr("“%1” could not be removed.").arg(name));
        }
    }
    if (!gone.isEmpty()) {
        const std::lock_guard lock(memory.listingLock);
        // Names are never given twice; the set only needs to outlive the
        // listings taken before the removal, one or two saves.
        if (memory.removedFolder != folder || memory.removed.size() > 4096) {
            memory.removedFolder = folder;
            memory.removed.clear();
        }
        for (const QString &name : std::as_const(gone))
            memory.removed.insert(name);
    }
    // The file is a cache, rewritten whole at a cost that grows with the
    // versions it lists: it is rewritten once those it lacks reach a share
    // of them, which another program (or the next start) reads again.
    memory.takenInUnwritten = indexRemembered ? memory.takenInUnwritten + int(fresh.size()) : int(fresh.size());
    if (indexRemembered && qsizetype(memory.takenInUnwritten) * IndexLackingShare < listing.versions.size()) {
        memory.indexPath = indexPath;
        memory.index = std::move(index);
    } else if (Result<> written = index.write(indexPath); !written) {
        problems.append(tr("The list of the cards they hold could not be written: %1").arg(written.error()));
    } else {
        memory.indexPath = indexPath;
        memory.indexStamp = files::stamp(indexPath);
        memory.index = std::move(index);
        memory.takenInUnwritten = 0;
    }
    if (problems.isEmpty())
        return Result<>::success();
    // Versions removed before the problem stay removed; every card is still
    // in the register or a version that stays.
    return Result<>::failure(tr("The previous versions in “%1” could not all be tidied. %2")
                                   .arg(folder, problems.join(QLatin1Char(' '))),
                               removedAny ? OldState::Changed : OldState::Intact);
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
    Result<QByteArray> read = files::readAll(QDir(folder).filePath(OriginFile));
    if (!read)
        return {};
    QByteArray origin = std::move(read).value();
    if (origin.endsWith('\n'))
        origin.chop(1);
    const QString registerPath = QString::fromUtf8(origin);
    // Only the register whose versions the folder holds: a moved or edited
    // record names some other file.
    if (QFileInfo(folderFor(registerPath)).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
        return {};
    return registerPath;
}
