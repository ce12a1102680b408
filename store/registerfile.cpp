#include "store/registerfile.h"
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/textlines.h"

#include <cstring>

namespace registerfile {

namespace {
constexpr char DeltaByte = '\xC6';
constexpr char CR = '\r';

// Position of the last CR before `before`, at or after `from`; -1 if none.
qsizetype lastLineEnd(QByteArrayView bytes, qsizetype from, qsizetype before)
{
    const void *found = ::memrchr(bytes.data() + from, CR, size_t(before - from));
    return found ? static_cast<const char *>(found) - bytes.data() : -1;
}

// CR LF becomes CR and LF becomes CR, in place, moving the bytes between
// line ends: a file read for this alone is never copied.
void endLinesWithCR(QByteArray &bytes)
{
    qsizetype in = bytes.indexOf('\n');
    if (in < 0)
        return;
    char *data = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype out = in;
    // Whether the byte before the LF at `in` was a CR in the file.
    bool afterCR = in > 0 && data[in - 1] == CR;
    while (in < n) {
        if (!afterCR)
            data[out++] = CR;
        ++in;
        const void *next = ::memchr(data + in, '\n', size_t(n - in));
        const qsizetype end = next ? static_cast<const char *>(next) - data : n;
        afterCR = end > in && data[end - 1] == CR;
        std::memmove(data + out, data + in, size_t(end - in));
        out += end - in;
        in = end;
    }
    bytes.truncate(out);
}
} // namespace

EncodedCards split(QByteArray file)
{
    // With every line end a lone CR, a card is the run of bytes from its
    // card line to the line end before the next card line: continuation
    // lines are joined by exactly the CR that separates them. So each card
    // is found with byte searches, and its bytes are its card string.
    EncodedCards cards;
    cards.bytes = std::move(file);
    endLinesWithCR(cards.bytes);
    const QByteArrayView bytes = cards.bytes;
    const qsizetype n = bytes.size();
    qsizetype delta = bytes.indexOf(DeltaByte);
    qsizetype start = delta < 0 ? 0 : lastLineEnd(bytes, 0, delta) + 1;
    while (delta >= 0) {
        const qsizetype lineEnd = bytes.indexOf(CR, delta);
        const qsizetype next = lineEnd < 0 ? -1 : bytes.indexOf(DeltaByte, lineEnd);
        qsizetype end = n;
        if (next >= 0)
            end = lastLineEnd(bytes, lineEnd, next);
        else if (n > 0 && bytes.back() == CR)
            end = n - 1; // a terminator at the very end makes no further line
        cards.spans.append({start, end - start});
        start = end + 1;
        delta = next;
    }
    return cards;
}

QList<QString> parse(QByteArrayView file)
{
    const EncodedCards cards = split(file.toByteArray());
    QList<QString> decoded;
    decoded.reserve(cards.size());
    for (const EncodedCards::Span &span : cards.spans)
        decoded.append(macroman::decode(QByteArrayView(cards.bytes).sliced(span.begin, span.size)));
    return decoded;
}

QByteArray serialize(const CardStore &store, QList<Unmappable> *unmappable)
{
    qsizetype size = 0;
    for (int i = 1; i <= store.Poster; ++i) {
        const QByteArrayView encoded = store.fileBytes(i);
        size += (encoded.isNull() ? store.Post[i].size() : encoded.size()) + 1;
    }
    QByteArray bytes;
    bytes.reserve(size);
    QString lost;
    for (int i = 1; i <= store.Poster; ++i) {
        if (store.isRemoved(i))
            continue;
        // A card as read from the file goes back as the same bytes.
        const QByteArrayView encoded = store.fileBytes(i);
        if (!encoded.isNull()) {
            bytes += encoded;
            bytes += textlines::Terminator;
            continue;
        }
        const QString &cardString = store.Post[i];
        lost.clear();
        macroman::appendEncoded(bytes, cardString, unmappable ? &lost : nullptr);
        bytes += textlines::Terminator;
        if (!lost.isEmpty())
            unmappable->append({i, card::headline(cardString), lost});
    }
    return bytes;
}

} // namespace registerfile
