/*
 * Works out a file's type and creator codes from its bytes when no codes are stored, and
 * recognises a register by its creator code.
 */
#include "store/filecodes.h"

namespace filecodes {

namespace {
const QByteArray &compoundDocumentSignature()
{
    static const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
    return signature;
}

// A register's first line holds the delta byte, or the file is empty.
bool looksLikeRegister(QByteArrayView head, bool wholeFile)
{
    // A NUL byte rules out a register.
    if (head.contains('\0'))
        return false;
    // An empty whole file counts as an empty register; an empty head of a longer file does not.
    if (head.isEmpty())
        return wholeFile;
    qsizetype end = 0;
    // Only the first line is searched, and it ends at a CR or an LF.
    while (end < head.size() && head[end] != '\r' && head[end] != '\n')
        ++end;
    return QByteArrayView(head.first(end)).contains('\xC6');
}
} // namespace

bool isRegister(const FileCodes &codes)
{
    return codes.creator.compare(Creator, Qt::CaseInsensitive) == 0;
}

FileCodes fromContent(QByteArrayView head, bool wholeFile)
{
    // This test comes first, so such a file gets these fixed codes even if its first line holds
    // the delta byte.
    if (head.startsWith(compoundDocumentSignature()))
        return {QByteArrayLiteral("W8BN"), QByteArrayLiteral("MSWD")};
    if (looksLikeRegister(head, wholeFile))
        return {RegisterType, Creator};
    return {};
}

} // namespace filecodes
