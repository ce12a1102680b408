#include "store/versionedcards.h"
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/registerfile.h"

#include <QHash>
#include <QSet>

namespace versionedcards {

namespace {
QByteArrayView cardBytes(const EncodedCards &cards, const EncodedCards::Span &span)
{
    return QByteArrayView(cards.bytes).sliced(span.begin, span.size);
}

// The register's cards as its file would hold them: a card is the same card
// in a version when its bytes are, whether the store holds it decoded or not,
// and characters a file cannot hold are compared as the file holds them.
QSet<QByteArrayView> cardsOf(const EncodedCards &written)
{
    QSet<QByteArrayView> cards;
    cards.reserve(written.size());
    for (const EncodedCards::Span &span : written.spans)
        cards.insert(cardBytes(written, span));
    return cards;
}

QSet<QString> foldedHeadlines(const CardStore &store)
{
    QSet<QString> headlines;
    headlines.reserve(store.PostCnt);
    for (int i = 1; i <= store.Poster; ++i) {
        if (!store.isRemoved(i))
            headlines.insert(store.headline(i).toCaseFolded());
    }
    return headlines;
}

// Takes one version at a time, so a register's versions are never all in
// memory at once: only the register and the cards found missing are kept.
class Collector
{
public:
    explicit Collector(const CardStore &store)
        : m_written(registerfile::split(registerfile::serialize(store)))
        , m_held(cardsOf(m_written))
        , m_headlines(foldedHeadlines(store))
    {
    }
    Collector(const Collector &) = delete;
    Collector &operator=(const Collector &) = delete;

    // Versions come newest first: the first one met that holds a card is
    // the last time the register held it.
    void add(const QDateTime &kept, const EncodedCards &cards)
    {
        for (const EncodedCards::Span &span : cards.spans) {
            const QByteArrayView bytes = cardBytes(cards, span);
            if (m_held.contains(bytes) || m_listed.contains(bytes))
                continue;
            // A copy of its own: the version's bytes go once it is read.
            m_listedBytes.append(bytes.toByteArray());
            m_listed.insert(m_listedBytes.constLast());
            const QString cardString = macroman::decode(bytes);
            Card found{card::headline(cardString), card::text(cardString), kept, Card::Since::Removed};
            if (m_headlines.contains(found.headline.toCaseFolded()))
                found.since = Card::Since::Changed;
            m_cards.append(std::move(found));
        }
    }

    QList<Card> cards() const { return m_cards; }

private:
    const EncodedCards m_written;
    const QSet<QByteArrayView> m_held; // views into m_written
    const QSet<QString> m_headlines;
    QList<QByteArray> m_listedBytes;
    QSet<QByteArrayView> m_listed; // views into m_listedBytes
    QList<Card> m_cards;
};
} // namespace

QList<Card> missing(const CardStore &store, const QList<Version> &versions)
{
    Collector collector(store);
    for (const Version &version : versions)
        collector.add(version.kept, version.cards);
    return collector.cards();
}

QList<Card> missingFromVersions(const CardStore &store, const QList<PreviousVersions::Version> &versions,
                                int *unreadable)
{
    Collector collector(store);
    int failed = 0;
    for (const PreviousVersions::Version &version : versions) {
        Result<QByteArray> bytes = files::readAll(version.path);
        if (!bytes) {
            ++failed;
            continue;
        }
        collector.add(version.kept, registerfile::split(std::move(bytes).value()));
    }
    if (unreadable)
        *unreadable = failed;
    return collector.cards();
}

} // namespace versionedcards
