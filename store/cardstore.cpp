/*
 * Keeps a register's cards in numbered slots, each holding either a span into the file's bytes or
 * a decoded string; a span of size zero means the string is the slot's content. The read helpers
 * (removed test, headline, first character, search) work on the bytes while a card is undecoded,
 * and on the card-string functions once it is decoded. The writable operator[] decodes a card once
 * and clears its span, so later reads and writes go through the string. clear and fill reset the
 * whole store, while allocate and remove move Poster and PostCnt.
 */
#include "store/cardstore.h"
#include "store/cardstring.h"
#include "store/macroman.h"

#include <QCoreApplication>

namespace {
constexpr char DeltaByte = '\xC6';

Result<> tooManyCards(qsizetype count)
{
    return Result<>::failure(
        QCoreApplication::translate("CardStore", "%1 cards are more than a register holds.").arg(count));
}
} // namespace

// Used only after isEncoded has confirmed that the slot still has a non-empty span.
QByteArrayView CardStore::Slots::encoded(int number) const
{
    const EncodedCards::Span span = m_spans[number];
    return QByteArrayView(m_bytes).sliced(span.begin, span.size);
}

const QString &CardStore::Slots::operator[](int number) const
{
    // Clearing the span after decoding makes later calls return the kept string instead of
    // decoding the bytes again.
    if (isEncoded(number)) {
        m_strings[number] = macroman::decode(encoded(number));
        m_spans[number] = {};
    }
    return m_strings[number];
}

QString &CardStore::Slots::operator[](int number)
{
    // The const lookup runs first so that an undecoded card is decoded before a writable reference
    // to its string is handed out.
    std::as_const(*this)[number];
    return m_strings[number];
}

void CardStore::Slots::set(int number, QString cardString)
{
    // Clearing the span first makes the string the slot's content, even when the slot had been
    // read from file bytes.
    m_spans[number] = {};
    m_strings[number] = std::move(cardString);
}

const QString &CardStore::slot(int number) const
{
    // Any number outside 1..Poster, including 0, gets slot 0, which stays empty.
    if (!inRange(number))
        return Post[0];
    return Post[number];
}

bool CardStore::isRemoved(int number) const
{
    if (Post.isEncoded(number)) {
        const QByteArrayView bytes = Post.encoded(number);
        // An undecoded slot counts as removed only when its bytes are exactly the one delta byte.
        return bytes.size() == 1 && bytes.front() == DeltaByte;
    }
    return card::isRemoved(Post.m_strings[number]);
}

QString CardStore::headline(int number) const
{
    if (Post.isEncoded(number)) {
        // A card's first line always holds the delta, so it is found here.
        const QByteArrayView bytes = Post.encoded(number);
        // Only the bytes before the delta are decoded; for example, the bytes "Ab", the delta,
        // then "xy" give the headline "Ab".
        return macroman::decode(bytes.first(bytes.indexOf(DeltaByte)));
    }
    return card::headline(Post.m_strings[number]);
}

bool CardStore::hasHeadline(int number, QStringView wanted) const
{
    // Case folding keeps the length of a text, and an undecoded headline
    // has one character a byte: most cards are told apart by length alone.
    if (Post.isEncoded(number) && Post.encoded(number).indexOf(DeltaByte) != wanted.size())
        return false;
    // Whether or not the length test ran, the final comparison uses the decoded headline as text.
    return QStringView(headline(number)).compare(wanted, Qt::CaseInsensitive) == 0;
}

QChar CardStore::firstCharacter(int number) const
{
    // Only the first byte is mapped, so just one character is decoded.
    if (Post.isEncoded(number))
        return QChar(macroman::character(static_cast<unsigned char>(Post.encoded(number).front())));
    const QString &cardString = Post.m_strings[number];
    return cardString.isEmpty() ? QChar() : cardString.front();
}

bool CardStore::hasDelta(int number) const
{
    // An undecoded slot is taken to have a delta without looking, since its first line always
    // holds one.
    return Post.isEncoded(number) || card::deltaIndex(Post.m_strings[number]) >= 0;
}

QByteArrayView CardStore::fileBytes(int number) const
{
    return Post.isEncoded(number) ? Post.encoded(number) : QByteArrayView();
}

QString CardStore::cardString(int number) const
{
    if (!inRange(number))
        return {};
    // The result is a fresh string and the span stays, unlike operator[], so a walk over every
    // card keeps no decoded copies.
    return Post.isEncoded(number) ? macroman::decode(Post.encoded(number)) : Post.m_strings[number];
}

QList<int> CardStore::slotsContaining(const QString &word) const
{
    // Undecoded cards are searched in folded bytes, the others as text;
    // both ignore case alike. A word with a character that no byte stands
    // for is in none of the undecoded cards.
    QByteArray foldedWord;
    // foldCase returns false when some character of word has no byte; in that case undecoded cards
    // cannot match and are skipped.
    const bool inBytes = macroman::foldCase(word, &foldedWord);
    // The folded copy is made once, only when a byte search will use it and the bytes are within
    // FoldedCopyLimit; clear drops it.
    if (inBytes && m_folded.isEmpty() && !Post.m_bytes.isEmpty() && Post.m_bytes.size() <= FoldedCopyLimit)
        m_folded = macroman::foldCase(Post.m_bytes);
    const QByteArrayMatcher matcher(foldedWord);
    QByteArray buffer;
    QList<int> found;
    // Slots are visited in ascending order, so the result comes out sorted.
    for (int i = 1; i <= Poster; ++i) {
        if (isRemoved(i))
            continue;
        bool hit = false;
        if (!Post.isEncoded(i))
            hit = Post.m_strings[i].contains(word, Qt::CaseInsensitive);
        else if (inBytes)
            hit = foldedWord.isEmpty() || encodedContains(i, matcher, &buffer);
        if (hit)
            found.append(i);
    }
    return found;
}

bool CardStore::encodedContains(int number, const QByteArrayMatcher &foldedWord, QByteArray *buffer) const
{
    // A large register is folded card by card into one buffer: a folded
    // copy of it all would hold the register twice.
    if (!m_folded.isEmpty()) {
        // The card's own span indexes the folded copy directly, because folding keeps byte
        // positions.
        const EncodedCards::Span span = Post.m_spans[number];
        return foldedWord.indexIn(QByteArrayView(m_folded).sliced(span.begin, span.size)) >= 0;
    }
    // One buffer is reused across cards, so only one card's folded bytes exist at a time.
    macroman::foldCase(Post.encoded(number), buffer);
    return foldedWord.indexIn(*buffer) >= 0;
}

void CardStore::clear()
{
    // Setting empty strings also clears every span, so no slot still points into the bytes dropped
    // next.
    for (int i = 1; i <= Poster; ++i)
        Post.set(i, QString());
    Post.m_bytes.clear();
    // The folded copy belongs to the old bytes, and the next search would read it.
    m_folded.clear();
    Poster = 0;
    PostCnt = 0;
}

Result<> CardStore::fill(QList<QString> cards)
{
    // The size is checked before clear, so a refusal leaves the store as it was.
    if (cards.size() > Capacity)
        return tooManyCards(cards.size());
    clear();
    for (QString &cardString : cards)
        Post.set(++Poster, std::move(cardString));
    // Every filled card is live, so PostCnt starts equal to Poster.
    PostCnt = Poster;
    return Result<>::success();
}

Result<> CardStore::fill(EncodedCards cards)
{
    if (cards.size() > Capacity)
        return tooManyCards(cards.size());
    clear();
    Post.m_bytes = std::move(cards.bytes);
    for (const EncodedCards::Span &span : std::as_const(cards.spans))
        Post.m_spans[++Poster] = span;
    PostCnt = Poster;
    return Result<>::success();
}

Result<int> CardStore::allocate()
{
    if (isFull())
        return Result<int>::failure(
            QCoreApplication::translate("CardStore", "A register holds at most %1 cards, removed cards included until "
                                                     "the register is opened again. Start a new register for further "
                                                     "cards.")
                .arg(Capacity));
    // Poster only grows until clear or fill, so removed slots keep counting against Capacity.
    ++Poster;
    ++PostCnt;
    return Poster;
}

void CardStore::remove(int number)
{
    // Removing a card twice, or a number outside 1..Poster, does nothing, which keeps PostCnt
    // equal to the number of live cards.
    if (!inRange(number) || isRemoved(number))
        return;
    // The slot keeps its number and Poster stays the same; only the live count drops.
    Post.set(number, card::removedMarker());
    --PostCnt;
}
