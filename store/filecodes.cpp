#include "store/filecodes.h"

#include <QFile>

#include <sys/xattr.h>

namespace filecodes {

namespace {
constexpr char TypeAttribute[] = "user.pinafile.type";
constexpr char CreatorAttribute[] = "user.pinafile.creator";
constexpr qsizetype SniffBytes = 64 * 1024;

QByteArray attribute(const QByteArray &path, const char *name)
{
    char value[16];
    const ssize_t size = ::getxattr(path.constData(), name, value, sizeof value);
    return size == 4 ? QByteArray(value, 4) : QByteArray();
}

const QByteArray &compoundDocumentSignature()
{
    static const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
    return signature;
}

// A register's first line holds the delta byte, or the file is empty.
bool looksLikeRegister(QByteArrayView head, bool wholeFile)
{
    if (head.contains('\0'))
        return false;
    if (head.isEmpty())
        return wholeFile;
    qsizetype end = 0;
    while (end < head.size() && head[end] != '\r' && head[end] != '\n')
        ++end;
    return QByteArrayView(head.first(end)).contains('\xC6');
}
} // namespace

bool write(const QString &path, const FileCodes &codes)
{
    const QByteArray name = QFile::encodeName(path);
    return ::setxattr(name.constData(), TypeAttribute, codes.type.constData(), codes.type.size(), 0) == 0
        && ::setxattr(name.constData(), CreatorAttribute, codes.creator.constData(), codes.creator.size(), 0) == 0;
}

FileCodes fromContent(QByteArrayView head, bool wholeFile)
{
    if (head.startsWith(compoundDocumentSignature()))
        return {QByteArrayLiteral("W8BN"), QByteArrayLiteral("MSWD")};
    if (looksLikeRegister(head, wholeFile))
        return {RegisterType, Creator};
    return {};
}

FileCodes read(const QString &path, QByteArrayView content)
{
    const QByteArray name = QFile::encodeName(path);
    const FileCodes codes{attribute(name, TypeAttribute), attribute(name, CreatorAttribute)};
    return codes.isEmpty() ? fromContent(content, true) : codes;
}

FileCodes read(const QString &path, bool *readable)
{
    const QByteArray name = QFile::encodeName(path);
    FileCodes codes{attribute(name, TypeAttribute), attribute(name, CreatorAttribute)};
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (readable)
        *readable = opened;
    if (!codes.isEmpty() || !opened)
        return codes;
    const QByteArray head = file.read(SniffBytes);
    return fromContent(head, file.atEnd());
}

} // namespace filecodes
