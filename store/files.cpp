#include "store/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <array>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {
constexpr char TypeAttribute[] = "user.pinafile.type";
constexpr char CreatorAttribute[] = "user.pinafile.creator";
constexpr qsizetype SniffBytes = 64 * 1024;
// No other program names a file so, and the dot keeps it out of sight in a
// file manager while it exists.
constexpr char TemporaryMark[] = ".pinafile-save-";
constexpr int TemporaryLetters = 6;
constexpr char AccessListAttribute[] = "system.posix_acl_access";

QString tr(const char *text)
{
    return QCoreApplication::translate("files", text);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray attribute(const QByteArray &path, const char *name)
{
    char value[16];
    const ssize_t size = ::getxattr(path.constData(), name, value, sizeof value);
    return size == 4 ? QByteArray(value, 4) : QByteArray();
}

FileCodes attributes(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return {attribute(name, TypeAttribute), attribute(name, CreatorAttribute)};
}

bool isComplete(const FileCodes &codes)
{
    return codes.type.size() == 4 && codes.creator.size() == 4;
}

// Both codes or neither: a reader must never take half of them as final.
Result<> markWithCodes(int fd, const FileCodes &codes)
{
    if (::fsetxattr(fd, TypeAttribute, codes.type.constData(), size_t(codes.type.size()), 0) != 0)
        return Result<>::failure(systemReason(errno));
    if (::fsetxattr(fd, CreatorAttribute, codes.creator.constData(), size_t(codes.creator.size()), 0) == 0)
        return Result<>::success();
    const int creatorError = errno;
    // A type left alone would be half a pair, which readers take as no
    // codes at all (see isComplete): taking it away again only tidies.
    if (::fremovexattr(fd, TypeAttribute) != 0 && errno != ENODATA)
        return Result<>::failure(systemReason(creatorError), OldState::Changed);
    return Result<>::failure(systemReason(creatorError));
}

// `done` counts the bytes that reached the file, also on failure: a
// writer in place tells from it whether the old bytes are still whole.
Result<> writeFully(int fd, QByteArrayView bytes, qsizetype *done = nullptr)
{
    // Written here rather than through QIODevice, which turns a short write
    // followed by a full disk into "Unknown error".
    qsizetype local = 0;
    qsizetype &written = done ? *done : local;
    written = 0;
    while (written < bytes.size()) {
        const ssize_t now = ::write(fd, bytes.data() + written, size_t(bytes.size() - written));
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0)
            return Result<>::failure(systemReason(now < 0 ? errno : ENOSPC));
        written += now;
    }
    return Result<>::success();
}

// A failure after the step that changed what was there: the change stays.
Result<> leftChanged(const Result<> &result)
{
    return result ? result : Result<>::failure(result.error(), OldState::Changed);
}

// A failure before anything that was there changed, whatever a step that
// failed says of its own files (a version kept, say).
Result<> leftIntact(const Result<> &result)
{
    return result ? result : Result<>::failure(result.error(), OldState::Intact);
}

QString randomLetters()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name;
    for (int i = 0; i < TemporaryLetters; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

// The new file of a save. Written unnamed where the file system allows, so
// a kill while it is written leaves nothing; named only once it is whole.
class Temporary
{
public:
    Temporary() = default;
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;
    ~Temporary()
    {
        // Only a save that failed gets here with either: that failure is
        // what the caller hears, and a close or unlink of our own new file
        // failing too changes nothing of the old one. A name left behind
        // is a whole temporary, which the next open takes in.
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    int fd() const { return m_fd; }

    Result<> create(const QString &folder, const QString &prefix)
    {
        m_prefix = prefix;
        m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return Result<>::success();
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return Result<>::failure(systemReason(errno));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = QFile::encodeName(prefix + randomLetters());
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_name = name;
                return Result<>::success();
            }
            if (errno != EEXIST)
                break;
        }
        return Result<>::failure(systemReason(errno));
    }

    // Gives a whole, synced file its name and closes it.
    Result<> finish()
    {
        if (m_name.isEmpty()) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
            for (int attempt = 0; attempt < 100 && m_name.isEmpty(); ++attempt) {
                const QByteArray name = QFile::encodeName(m_prefix + randomLetters());
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                    m_name = name;
                else if (errno != EEXIST)
                    return Result<>::failure(systemReason(errno));
            }
            if (m_name.isEmpty())
                return Result<>::failure(systemReason(EEXIST));
        }
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            return Result<>::failure(systemReason(errno));
        return Result<>::success();
    }

    Result<> replace(const QByteArray &target)
    {
        if (::rename(m_name.constData(), target.constData()) != 0)
            return Result<>::failure(systemReason(errno));
        m_name.clear();
        return Result<>::success();
    }

private:
    int m_fd = -1;
    QString m_prefix;
    QByteArray m_name;
};

Result<> takeMode(int fd, mode_t mode)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return Result<>::failure(systemReason(errno));
    // Only a real change is asked for: some file systems refuse any.
    if ((now.st_mode & 07777) != (mode & 07777) && ::fchmod(fd, mode & 07777) != 0)
        return Result<>::failure(systemReason(errno));
    return Result<>::success();
}

bool isForeignAttribute(const QByteArray &name)
{
    if (name == TypeAttribute || name == CreatorAttribute)
        return false;
    return name.startsWith("user.") || name == AccessListAttribute;
}

// Attributes other programs or the user set on the old file, and its access
// list, go with the new one: the rename would drop them.
Result<> copyForeignAttributes(const QByteArray &from, int fd)
{
    const ssize_t listSize = ::listxattr(from.constData(), nullptr, 0);
    if (listSize < 0)
        return errno == ENOTSUP ? Result<>::success() : Result<>::failure(systemReason(errno));
    QByteArray names(listSize, Qt::Uninitialized);
    const ssize_t listed = ::listxattr(from.constData(), names.data(), size_t(names.size()));
    if (listed < 0)
        return Result<>::failure(systemReason(errno));
    names.truncate(listed);
    for (const QByteArray &name : names.split('\0')) {
        if (!isForeignAttribute(name))
            continue;
        const ssize_t size = ::getxattr(from.constData(), name.constData(), nullptr, 0);
        QByteArray value(qMax<ssize_t>(size, 0), Qt::Uninitialized);
        const ssize_t read = size < 0 ? -1 : ::getxattr(from.constData(), name.constData(), value.data(), size_t(value.size()));
        if (read < 0 || ::fsetxattr(fd, name.constData(), value.constData(), size_t(read), 0) != 0)
            return Result<>::failure(tr("The file's extended attribute “%1” could not be carried over to the "
                                          "new file: %2")
                                           .arg(QString::fromUtf8(name), systemReason(errno)));
    }
    return Result<>::success();
}

} // namespace

namespace files {

Result<> syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Result<>::failure(systemReason(errno));
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    if (::close(fd) != 0 && synced)
        return Result<>::failure(systemReason(errno));
    return synced ? Result<>::success() : Result<>::failure(systemReason(syncError));
}

} // namespace files

namespace {

Result<> prepareFolder(const QString &folder, MissingFolder missingFolder)
{
    if (QFileInfo(folder).isDir())
        return Result<>::success();
    if (missingFolder == MissingFolder::Fail)
        return Result<>::failure(
            tr("The folder “%1” is no longer there; the drive it was on may have been removed.").arg(folder));
    if (!QDir().mkpath(folder))
        return Result<>::failure(tr("The folder “%1” could not be created.").arg(folder));
    return Result<>::success();
}
} // namespace

namespace files {

Result<> saveAtomically(const QString &path, const QByteArray &bytes, const FileCodes &codes,
                        MissingFolder missingFolder, const ReplaceSteps &steps)
{
    // Every failure up to the rename leaves the old file as it was.
    const QString target = resolved(path);
    const QString folder = QFileInfo(target).absolutePath();
    if (Result<> prepared = prepareFolder(folder, missingFolder); !prepared)
        return prepared;

    Temporary temporary;
    if (Result<> made = temporary.create(folder, temporaryPrefix(target)); !made)
        return made;
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool existing = ::stat(targetName.constData(), &old) == 0 && S_ISREG(old.st_mode);
    Result<> result = writeFully(temporary.fd(), bytes);
    if (result && existing)
        result = takeMode(temporary.fd(), old.st_mode);
    // Marked before the rename, so the file appears with both codes at once.
    // A file system without attributes leaves the content to tell them.
    if (result && isComplete(codes)) {
        // Not a failure of the save: a file system that keeps no attributes
        // refuses them, and the content tells the codes then; half of them
        // never stays (markWithCodes).
        (void)markWithCodes(temporary.fd(), codes);
    }
    if (result && existing)
        result = copyForeignAttributes(targetName, temporary.fd());
    if (result && ::fsync(temporary.fd()) != 0)
        result = Result<>::failure(systemReason(errno));
    if (result)
        result = temporary.finish();
    if (!result)
        return leftIntact(result);
    if (steps.beforeReplacing) {
        if (Result<> ready = steps.beforeReplacing(); !ready)
            return leftIntact(ready);
    }
    if (Result<> renamed = temporary.replace(targetName); !renamed)
        return renamed;
    // The new bytes have the name: a failure now leaves them there, not
    // yet safe from a power cut.
    return leftChanged(syncFolder(folder));
}

QString resolved(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // As many links as the kernel itself follows.
    for (int hops = 0; hops < 40; ++hops) {
        char real[PATH_MAX];
        if (::realpath(QFile::encodeName(current).constData(), real))
            return QFile::decodeName(real);
        const QFileInfo link(current);
        if (!link.isSymLink())
            break;
        current = link.symLinkTarget();
    }
    return current;
}

bool hasOtherNames(const QString &path)
{
    const QByteArray file = QFile::encodeName(resolved(path));
    struct stat info {};
    return ::stat(file.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1
           && ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0;
}

QString shortenedName(const QString &fileName, qsizetype maxBytes)
{
    const QByteArray name = QFile::encodeName(fileName);
    if (name.size() <= maxBytes)
        return fileName;
    // Cut at a character's start; the digest keeps cut names apart.
    const QByteArray digest = QByteArray::number(quint64(XXH3_64bits(name.constData(), size_t(name.size()))), 16);
    qsizetype cut = maxBytes - 9;
    while (cut > 0 && (quint8(name.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QFile::decodeName(name.left(cut)) + QLatin1Char('~') + QString::fromLatin1(digest.left(8));
}

QString temporaryPrefix(const QString &path)
{
    const QFileInfo file(path);
    // Room for the mark and the random letters within a name's 255 bytes.
    return QDir(file.absolutePath())
        .filePath(QLatin1Char('.') + shortenedName(file.fileName(), 200) + QLatin1String(TemporaryMark));
}

QStringList leftTemporaries(const QString &path)
{
    const QString target = resolved(path);
    const QFileInfo prefix(temporaryPrefix(target));
    struct stat file {};
    const bool fileThere = ::stat(QFile::encodeName(target).constData(), &file) == 0;
    QStringList found;
    const QStringList names = prefix.dir().entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!name.startsWith(prefix.fileName()) || name.size() != prefix.fileName().size() + TemporaryLetters)
            continue;
        const QString candidate = prefix.dir().filePath(name);
        struct stat left {};
        if (::lstat(QFile::encodeName(candidate).constData(), &left) != 0 || !S_ISREG(left.st_mode) || left.st_size == 0
            || !isComplete(attributes(candidate)))
            continue;
        const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
        if (!fileThere || ns(left.st_mtim) > ns(file.st_mtim))
            found.append(candidate);
    }
    return found;
}

FileCodes readCodes(const QString &path, bool *readable)
{
    const FileCodes codes = attributes(path);
    const Result<Head> head = readHead(path, SniffBytes);
    if (readable)
        *readable = head.ok();
    // Half a pair of codes is no marking at all: the content decides.
    if (isComplete(codes) || !head)
        return isComplete(codes) ? codes : FileCodes{};
    return filecodes::fromContent(head->bytes, head->whole);
}

FileCodes readCodes(const QString &path, QByteArrayView content)
{
    const FileCodes codes = attributes(path);
    return isComplete(codes) ? codes : filecodes::fromContent(content, true);
}

Result<> writeCodes(const QString &path, const FileCodes &codes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Result<>::failure(systemReason(errno));
    Result<> marked = markWithCodes(fd, codes);
    // Opened for reading only: closing it cannot lose what was set.
    ::close(fd);
    return marked;
}

} // namespace files

namespace {
DiskStamp stampOf(const struct stat &info)
{
    return {true,
            qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
            quint64(info.st_dev),
            quint64(info.st_ino)};
}
} // namespace

namespace files {

DiskStamp stamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return stampOf(info);
}

bool onlyWritableInPlace(const QString &path)
{
    const QFileInfo target(resolved(path));
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray file = QFile::encodeName(target.absoluteFilePath());
    // As the program is now, not as it was started (the effective user).
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0
           && ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0;
}

Result<> writeInPlace(const QString &path, QByteArrayView bytes, const DiskStamp *expected, bool *changed)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Result<>::failure(systemReason(errno));
    // Checked on the descriptor written through: no rename can come between.
    struct stat opened {};
    if (expected && (::fstat(fd, &opened) != 0 || stampOf(opened) != *expected)) {
        // Nothing was written through it: its close has nothing to lose.
        ::close(fd);
        if (changed)
            *changed = true;
        return Result<>::failure(tr("Another program changed the file just before it was to be rewritten."));
    }
    qsizetype written = 0;
    Result<> result = writeFully(fd, bytes, &written);
    // Not a byte reached the file: it holds what it held.
    if (!result && written == 0) {
        ::close(fd);
        return result;
    }
    if (result && ::ftruncate(fd, off_t(bytes.size())) != 0)
        result = Result<>::failure(systemReason(errno));
    if (result && ::fsync(fd) != 0)
        result = Result<>::failure(systemReason(errno));
    if (::close(fd) != 0 && result)
        result = Result<>::failure(systemReason(errno));
    return leftChanged(result);
}

Result<> writeNew(const QString &path, QByteArrayView bytes)
{
    // Written under a name of its own first and given its real name only
    // when whole, so a kill part way never leaves a short file that looks
    // finished.
    const QByteArray finalName = QFile::encodeName(path);
    const QByteArray partial = finalName + ".partial-" + QByteArray::number(::getpid());
    const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result<>::failure(systemReason(errno));
    Result<> result = writeFully(fd, bytes);
    if (result && ::fsync(fd) != 0)
        result = Result<>::failure(systemReason(errno));
    if (::close(fd) != 0 && result)
        result = Result<>::failure(systemReason(errno));
    // link, not rename: it refuses to replace a file that appeared meanwhile.
    if (result && ::link(partial.constData(), finalName.constData()) != 0)
        result = Result<>::failure(systemReason(errno));
    // The file has its name, or the failure is reported; a partial name
    // that stays is a second name of ours, and a versions folder's thinning
    // clears such names once a day old.
    ::unlink(partial.constData());
    return result;
}

Result<> writeNewFile(const QString &path, QByteArrayView bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result<>::failure(systemReason(errno));
    Result<> result = writeFully(fd, bytes);
    if (result && ::fsync(fd) != 0)
        result = Result<>::failure(systemReason(errno));
    if (::close(fd) != 0 && result)
        result = Result<>::failure(systemReason(errno));
    // The file this call made, removed after the failure it reports: left
    // behind, it names no register and is never taken for one.
    if (!result)
        ::unlink(name.constData());
    return result;
}

Result<> hardLink(const QString &existing, const QString &newName)
{
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) != 0)
        return Result<>::failure(systemReason(errno));
    return Result<>::success();
}

QByteArray digest(QByteArrayView bytes)
{
    // Tells this program's own writes from other programs' changes within
    // one run, never stored: a fast 128-bit hash and the length are enough,
    // and cost a fraction of a cryptographic hash on every save.
    const XXH128_hash_t hash = XXH3_128bits(bytes.data(), size_t(bytes.size()));
    const std::array<quint64, 3> parts{quint64(bytes.size()), quint64(hash.low64), quint64(hash.high64)};
    return QByteArray(reinterpret_cast<const char *>(parts.data()), sizeof parts);
}

Result<> saveAtomically(const QString &path, const std::function<Result<>(QIODevice *)> &write)
{
    const QFileInfo target(path);
    if (Result<> folder = prepareFolder(target.absolutePath(), MissingFolder::Fail); !folder)
        return folder;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result<>::failure(file.errorString());
    Result<> result = write(&file);
    // A device reports a failed write only in its error, and QSaveFile's
    // commit ignores a failing sync.
    if (result && (!file.flush() || file.error() != QFileDevice::NoError))
        result = Result<>::failure(file.errorString());
    if (result && ::fsync(file.handle()) != 0)
        result = Result<>::failure(systemReason(errno));
    if (!result) {
        file.cancelWriting();
        return result;
    }
    // A failed commit leaves the old file: QSaveFile renames last.
    if (!file.commit())
        return Result<>::failure(file.errorString());
    return leftChanged(syncFolder(target.absolutePath()));
}

} // namespace files
