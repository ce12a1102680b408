// The .docx reader on any markup. The input is cut at NUL bytes (which
// well-formed XML never holds) into word/document.xml, word/numbering.xml
// and word/styles.xml, packed into a fresh archive on every run: changes
// land in the markup, never in the archive's structure.
#include "fuzz/wordcard.h"
#include "fuzz/wordcontainers.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray names[] = {QByteArrayLiteral("word/document.xml"),
                                       QByteArrayLiteral("word/numbering.xml"),
                                       QByteArrayLiteral("word/styles.xml")};
    const QList<QByteArrayView> parts = wordcontainers::split(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), QByteArrayView("\0", 1), 3);
    QList<QPair<QByteArray, QByteArray>> entries;
    for (qsizetype i = 0; i < parts.size(); ++i)
        entries.append({names[i], parts[i].toByteArray()});
    checkCard(wordtext::extract(wordcontainers::storedZip(entries)));
    return 0;
}
