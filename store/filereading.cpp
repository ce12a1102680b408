// Reading files whole or in part: only ordinary files, up to a bound.
#include "store/files.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("files", text);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

namespace {

// Why a file is not one to read, in words a user knows.
QString notOrdinary(mode_t mode)
{
    if (S_ISDIR(mode))
        return tr("It is a folder, not a file.");
    if (S_ISFIFO(mode))
        return tr("It is a named pipe (FIFO), not a file: Pinafile reads only ordinary files.");
    if (S_ISSOCK(mode))
        return tr("It is a socket, not a file: Pinafile reads only ordinary files.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return tr("It is a device, not a file: Pinafile reads only ordinary files.");
    return tr("It is not an ordinary file: Pinafile reads only ordinary files.");
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', bytes < 10 * 1024 * 1024 ? 1 : 0);
}

// Why a file could not be opened. A socket cannot be opened at all, so it
// is named for what it is.
Result<> failedOpen(const QByteArray &name, int error)
{
    struct stat info;
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return Result<>::failure(notOrdinary(info.st_mode));
    return Result<>::failure(systemReason(error));
}

// An ordinary file of at most a given size, open for reading. Opened
// without waiting for a writer, as open() on a named pipe would, and
// checked on the descriptor, so that the file read is the file checked.
class OrdinaryFile
{
public:
    OrdinaryFile(const QString &path, qint64 limit)
    {
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
            m_result = failedOpen(name, errno);
        else if (!S_ISREG(info.st_mode))
            m_result = Result<>::failure(notOrdinary(info.st_mode));
        else if (info.st_size > limit)
            m_result = Result<>::failure(tooLarge(info.st_size, limit));
        else
            m_size = info.st_size;
    }
    ~OrdinaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OrdinaryFile(const OrdinaryFile &) = delete;
    OrdinaryFile &operator=(const OrdinaryFile &) = delete;

    const Result<> &result() const { return m_result; }
    qint64 size() const { return m_size; }

    // Reads up to `count` bytes, fewer only at the end of the file.
    Result<> readInto(char *buffer, qsizetype count, qsizetype *done) const
    {
        *done = 0;
        while (*done < count) {
            const ssize_t got = ::read(m_fd, buffer + *done, size_t(count - *done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Result<>::failure(systemReason(errno));
            if (got == 0)
                break;
            *done += got;
        }
        return Result<>::success();
    }

    // Appends what was added to the file while it was read, up to the limit.
    Result<> readRest(QByteArray *content, qint64 limit) const
    {
        char block[64 * 1024];
        for (;;) {
            qsizetype got = 0;
            if (Result<> read = readInto(block, sizeof block, &got); !read)
                return read;
            if (got == 0)
                return Result<>::success();
            if (content->size() + got > limit)
                return Result<>::failure(tooLarge(content->size() + got, limit));
            content->append(block, got);
        }
    }

private:
    static QString tooLarge(qint64 size, qint64 limit)
    {
        return tr("It is %1 MB large, and Pinafile reads such a file only up to %2 MB.")
            .arg(megabytes(size), megabytes(limit));
    }

    int m_fd = -1;
    qint64 m_size = 0;
    Result<> m_result = Result<>::success();
};

} // namespace

namespace files {

Result<QByteArray> readAll(const QString &path, qint64 limit)
{
    const OrdinaryFile file(path, limit);
    if (!file.result())
        return file.result().why();
    // One buffer of the size the file has, filled in place: no growing copy
    // that would briefly hold the file twice.
    QByteArray content(qsizetype(file.size()), Qt::Uninitialized);
    qsizetype done = 0;
    if (Result<> read = file.readInto(content.data(), content.size(), &done); !read)
        return read.why();
    content.resize(done); // shrunk meanwhile: what it holds now
    if (done == file.size()) {
        if (Result<> rest = file.readRest(&content, limit); !rest)
            return rest.why();
    }
    return content;
}

Result<Head> readHead(const QString &path, qsizetype count)
{
    const OrdinaryFile file(path, std::numeric_limits<qint64>::max());
    if (!file.result())
        return file.result().why();
    Head head;
    head.bytes = QByteArray(qsizetype(std::min<qint64>(count, file.size())), Qt::Uninitialized);
    qsizetype done = 0;
    if (Result<> read = file.readInto(head.bytes.data(), head.bytes.size(), &done); !read)
        return read.why();
    head.bytes.resize(done);
    head.whole = done == file.size();
    return head;
}

} // namespace files
