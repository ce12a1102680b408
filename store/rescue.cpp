#include "store/rescue.h"
#include "store/cardstring.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
constexpr char TypeAttribute[] = "user.pinafile.type";
constexpr char CreatorAttribute[] = "user.pinafile.creator";

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The new file, whole and synced before it gets any name: unnamed where
// the file system allows, else under a hidden name of its own.
class Unnamed
{
public:
    Unnamed(const Unnamed &) = delete;
    Unnamed &operator=(const Unnamed &) = delete;
    explicit Unnamed(const QString &folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        m_error = errno;
        if (m_fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return;
        m_partial = QFile::encodeName(QDir(folder).filePath(
            QStringLiteral(".rescue.partial-%1-%2").arg(::getpid()).arg(QRandomGenerator::global()->generate())));
        m_fd = ::open(m_partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        m_error = errno;
        if (m_fd < 0)
            m_partial.clear();
    }
    ~Unnamed()
    {
        // Whether or not it got a name, this descriptor and the hidden
        // partial name are ours alone; a partial name left by a failing
        // unlink is hidden and names no register.
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_partial.isEmpty())
            ::unlink(m_partial.constData());
    }

    Result<> fill(QByteArrayView bytes, const FileCodes &codes)
    {
        if (m_fd < 0)
            return Result<>::failure(systemReason(m_error));
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t written = ::write(m_fd, bytes.data() + done, size_t(bytes.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return Result<>::failure(systemReason(written < 0 ? errno : ENOSPC));
            done += written;
        }
        // Both codes or neither; where the file system keeps none, the
        // content tells them. A type left alone reads as no codes anyway,
        // so its removal failing too loses nothing: ignored.
        if (codes.type.size() == 4 && codes.creator.size() == 4
            && ::fsetxattr(m_fd, TypeAttribute, codes.type.constData(), 4, 0) == 0
            && ::fsetxattr(m_fd, CreatorAttribute, codes.creator.constData(), 4, 0) != 0)
            (void)::fremovexattr(m_fd, TypeAttribute);
        if (::fsync(m_fd) != 0)
            return Result<>::failure(systemReason(errno));
        return Result<>::success();
    }

    // Gives the file the name unless a file has it: 0, or why not.
    int link(const QByteArray &name) const
    {
        const int done = m_partial.isEmpty()
            ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(m_fd)).constData(), AT_FDCWD,
                       name.constData(), AT_SYMLINK_FOLLOW)
            : ::link(m_partial.constData(), name.constData());
        return done == 0 ? 0 : errno;
    }

private:
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_partial;
};
} // namespace

namespace rescue {

QString stampedName(const QString &registerName, const QDateTime &when)
{
    return registerName + QLatin1Char(' ') + when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

Result<> writeFresh(const QString &folder, const QString &name, const QString &extension, QByteArrayView bytes,
                    const FileCodes &codes, QString *madeAt)
{
    Unnamed file(folder);
    if (Result<> filled = file.fill(bytes, codes); !filled)
        return filled;
    // A name is taken only by linking to it, which fails on a file there.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = QDir(folder).filePath(
            (n == 1 ? name : QStringLiteral("%1 %2").arg(name).arg(n)) + extension);
        const int error = file.link(QFile::encodeName(candidate));
        if (error == EEXIST)
            continue;
        if (error != 0)
            return Result<>::failure(systemReason(error));
        *madeAt = candidate;
        if (Result<> synced = files::syncFolder(folder); !synced)
            return Result<>::failure(synced.error(), OldState::Changed);
        return Result<>::success();
    }
    return Result<>::failure(systemReason(EEXIST));
}

QByteArray exactText(const QList<QString> &cardStrings)
{
    QString text;
    for (const QString &cardString : cardStrings) {
        QString body = card::text(cardString);
        body.replace(card::LineBreak, QLatin1Char('\n'));
        text += card::headline(cardString) + QLatin1Char('\n') + body + QStringLiteral("\n\n");
    }
    return text.toUtf8();
}

} // namespace rescue
