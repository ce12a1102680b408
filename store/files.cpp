#include "store/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSaveFile>

#include <array>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
constexpr char TypeAttribute[] = "user.pinafile.type";
constexpr char CreatorAttribute[] = "user.pinafile.creator";
constexpr qsizetype SniffBytes = 64 * 1024;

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
bool markWithCodes(int fd, const FileCodes &codes)
{
    if (::fsetxattr(fd, TypeAttribute, codes.type.constData(), size_t(codes.type.size()), 0) != 0)
        return false;
    if (::fsetxattr(fd, CreatorAttribute, codes.creator.constData(), size_t(codes.creator.size()), 0) == 0)
        return true;
    ::fremovexattr(fd, TypeAttribute);
    return false;
}

FileResult writeFully(int fd, QByteArrayView bytes)
{
    // Written here rather than through QIODevice, which turns a short write
    // followed by a full disk into "Unknown error".
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return FileResult::failure(systemReason(written < 0 ? errno : ENOSPC));
        done += written;
    }
    return FileResult::success();
}

} // namespace

namespace files {

FileResult syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FileResult::failure(systemReason(errno));
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    if (::close(fd) != 0 && synced)
        return FileResult::failure(systemReason(errno));
    return synced ? FileResult::success() : FileResult::failure(systemReason(syncError));
}

} // namespace files

namespace {

FileResult prepareFolder(const QString &folder, MissingFolder missingFolder)
{
    if (QFileInfo(folder).isDir())
        return FileResult::success();
    if (missingFolder == MissingFolder::Fail)
        return FileResult::failure(
            tr("The folder “%1” is no longer there; the drive it was on may have been removed.").arg(folder));
    if (!QDir().mkpath(folder))
        return FileResult::failure(tr("The folder “%1” could not be created.").arg(folder));
    return FileResult::success();
}
} // namespace

FileResult FileResult::failure(const QString &reason)
{
    FileResult result;
    result.m_failed = true;
    result.m_error = reason.isEmpty() ? tr("The system gave no reason.") : reason;
    return result;
}

namespace files {

FileResult saveAtomically(const QString &path, const QByteArray &bytes, const FileCodes &codes,
                          MissingFolder missingFolder, const std::function<void()> &beforeReplacing)
{
    const QFileInfo target(path);
    if (FileResult folder = prepareFolder(target.absolutePath(), missingFolder); !folder)
        return folder;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileResult::failure(file.errorString());
    const int fd = file.handle();
    FileResult result = writeFully(fd, bytes);
    // Marked before the rename, so the file appears with both codes at once.
    if (result && isComplete(codes))
        markWithCodes(fd, codes);
    // QSaveFile::commit ignores a failing sync; nothing unsynced may
    // replace the old file.
    if (result && ::fsync(fd) != 0)
        result = FileResult::failure(systemReason(errno));
    if (!result) {
        file.cancelWriting();
        return result;
    }
    if (beforeReplacing)
        beforeReplacing();
    if (!file.commit())
        return FileResult::failure(file.errorString());
    return syncFolder(target.absolutePath());
}

FileResult readAll(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileResult::failure(file.errorString());
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileResult::failure(file.errorString());
    *bytes = std::move(content);
    return FileResult::success();
}

FileCodes readCodes(const QString &path, bool *readable)
{
    const FileCodes codes = attributes(path);
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (readable)
        *readable = opened;
    // Half a pair of codes is no marking at all: the content decides.
    if (isComplete(codes) || !opened)
        return isComplete(codes) ? codes : FileCodes{};
    const QByteArray head = file.read(SniffBytes);
    return filecodes::fromContent(head, file.atEnd());
}

FileCodes readCodes(const QString &path, QByteArrayView content)
{
    const FileCodes codes = attributes(path);
    return isComplete(codes) ? codes : filecodes::fromContent(content, true);
}

bool writeCodes(const QString &path, const FileCodes &codes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool marked = markWithCodes(fd, codes);
    ::close(fd);
    return marked;
}

DiskStamp stamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true,
            qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec,
            quint64(info.st_dev),
            quint64(info.st_ino)};
}

bool onlyWritableInPlace(const QString &path)
{
    const QFileInfo target(path);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray file = QFile::encodeName(target.absoluteFilePath());
    // As the program is now, not as it was started (the effective user).
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0
           && ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) == 0;
}

FileResult writeInPlace(const QString &path, QByteArrayView bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return FileResult::failure(systemReason(errno));
    FileResult result = writeFully(fd, bytes);
    if (result && ::ftruncate(fd, off_t(bytes.size())) != 0)
        result = FileResult::failure(systemReason(errno));
    if (result && ::fsync(fd) != 0)
        result = FileResult::failure(systemReason(errno));
    if (::close(fd) != 0 && result)
        result = FileResult::failure(systemReason(errno));
    return result;
}

FileResult writeNew(const QString &path, QByteArrayView bytes)
{
    // Written under a name of its own first and given its real name only
    // when whole, so a kill part way never leaves a short file that looks
    // finished.
    const QByteArray finalName = QFile::encodeName(path);
    const QByteArray partial = finalName + ".partial-" + QByteArray::number(::getpid());
    const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return FileResult::failure(systemReason(errno));
    FileResult result = writeFully(fd, bytes);
    if (result && ::fsync(fd) != 0)
        result = FileResult::failure(systemReason(errno));
    if (::close(fd) != 0 && result)
        result = FileResult::failure(systemReason(errno));
    // link, not rename: it refuses to replace a file that appeared meanwhile.
    if (result && ::link(partial.constData(), finalName.constData()) != 0)
        result = FileResult::failure(systemReason(errno));
    ::unlink(partial.constData());
    return result;
}

bool hardLink(const QString &existing, const QString &newName)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0;
}

QByteArray digest(QByteArrayView bytes)
{
    // Tells this program's own writes from other programs' changes within
    // one run, never stored: two fast 64-bit hashes and the length are
    // enough, and cost a fraction of a cryptographic hash on every save.
    const qint64 length = bytes.size();
    const std::array<quint64, 3> parts{quint64(length), quint64(qHashBits(bytes.data(), bytes.size(), 0x5eed1)),
                                       quint64(qHashBits(bytes.data(), bytes.size(), 0xc0ffee2))};
    return QByteArray(reinterpret_cast<const char *>(parts.data()), sizeof parts);
}

} // namespace files
