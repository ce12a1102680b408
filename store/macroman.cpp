#include "store/macroman.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace macroman {

namespace {
constexpr char CodecName[] = "macintosh";

void collectUnmappable(QStringView text, QString *unmappable)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const QStringView ch = text.mid(i, pair ? 2 : 1);
        QStringEncoder one(CodecName);
        (void)one.encode(ch);
        if (one.hasError() && !unmappable->contains(ch))
            unmappable->append(ch);
        if (pair)
            ++i;
    }
}
} // namespace

bool available()
{
    return QStringDecoder(CodecName).isValid() && QStringEncoder(CodecName).isValid();
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder decoder(CodecName);
    return decoder.decode(bytes);
}

QByteArray encode(QStringView text, QString *unmappable)
{
    QStringEncoder encoder(CodecName);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() && unmappable)
        collectUnmappable(text, unmappable);
    return bytes;
}

} // namespace macroman
