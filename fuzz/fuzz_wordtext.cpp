// The Word readers on any bytes: the .doc and .docx readers behind the
// byte filter, then the split into headline and text. Nothing may crash,
// hang or grow without bound, and a card never exceeds what a card holds.
#include "import/wordfilter.h"
#include "import/wordtext.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const wordtext::Extract extracted = wordtext::extract(file);
    const wordfilter::Card card = wordfilter::toCard(extracted.text);
    if (card.headline.contains(QLatin1Char('\r'))) {
        std::fprintf(stderr, "a headline holds a line break\n");
        std::abort();
    }
    wordfilter::toCard(wordfilter::byteFilter(QByteArrayView(file)));
    return 0;
}
