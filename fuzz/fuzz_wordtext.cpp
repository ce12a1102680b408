// The Word readers on any bytes: the .doc and .docx readers behind the
// byte filter, then the split into headline and text. Nothing may crash,
// hang or grow without bound, and a card never exceeds what a card holds.
#include "fuzz/wordcard.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    checkCard(wordtext::extract(file));
    wordfilter::toCard(wordfilter::byteFilter(QByteArrayView(file)));
    return 0;
}
