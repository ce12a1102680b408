// The .doc reader on any streams. The input is the WordDocument stream,
// a separator, then the table stream; both go into a fresh compound file
// on every run, the table stream under the name the stream's header asks
// for, so changes land in the streams, never in the container's structure.
#include "fuzz/wordcard.h"
#include "fuzz/wordcontainers.h"

#include <QtEndian>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr qsizetype FlagsAt = 0x0A;
    constexpr quint16 TableOneFlag = 0x0200;
    const QList<QByteArrayView> parts =
        wordcontainers::split(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)),
                              QByteArrayView("\n--table--\n"), 2);
    const QByteArray wordDocument = parts.first().toByteArray();
    const QByteArray table = parts.size() > 1 ? parts.last().toByteArray() : QByteArray();
    const bool tableOne = wordDocument.size() >= FlagsAt + 2
        && (qFromLittleEndian<quint16>(wordDocument.constData() + FlagsAt) & TableOneFlag);
    const QByteArray file = wordcontainers::compound(
        {{QByteArrayLiteral("WordDocument"), wordDocument},
         {tableOne ? QByteArrayLiteral("1Table") : QByteArrayLiteral("0Table"), table}});
    checkCard(wordtext::extract(file));
    return 0;
}
