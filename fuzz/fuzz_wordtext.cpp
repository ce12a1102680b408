// The Word readers on any bytes: the .doc and .docx readers behind the
// byte filter, then the split into headline and text. Nothing may crash,
// hang or grow without bound, and a card never exceeds what a card holds.
#include "fuzz/wordcard.h"

#include <QTemporaryFile>

#include <cstdint>

namespace {
// Whether a dropped file is a .docx is asked of the file on disk, through
// another of libgsf's inputs: the answer must be the reading's.
void checkRecognition(const QByteArray &file, const wordtext::Extract &extracted)
{
    static QTemporaryFile onDisk;
    if (!onDisk.isOpen() && !onDisk.open())
        return;
    if (!onDisk.resize(0) || !onDisk.seek(0) || onDisk.write(file) != file.size() || !onDisk.flush())
        return;
    if (wordtext::isWordXmlFile(onDisk.fileName()) != (extracted.source == wordtext::Extract::Source::Xml)) {
        std::fprintf(stderr, "the file on disk is recognised otherwise than it is read\n");
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const wordtext::Extract extracted = wordtext::extract(file);
    checkCard(extracted);
    checkRecognition(file, extracted);
    wordfilter::toCard(wordfilter::byteFilter(QByteArrayView(file)));
    return 0;
}
