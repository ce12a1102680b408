#pragma once

#include "store/files.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <map>

// Which cards the previous versions of one register hold, kept in a small
// file beside them, so that thinning reads only the versions made since the
// last save instead of every one.
//
// Each version the index takes in gets a rank, in the order the versions
// were kept. A card holds ranges of ranks: every version still there whose
// rank is in a range holds the card, and every version holding it has its
// rank in one. Removing a version therefore changes no range, and the
// newest holder of a card is the highest rank still there in its ranges.
class VersionIndex
{
public:
    // A card's headline and text, as the file holds them.
    struct Digest {
        quint64 low = 0;
        quint64 high = 0;
        bool operator==(const Digest &) const = default;
    };
    // The distinct cards of register bytes.
    static QSet<Digest> cardDigests(const QByteArray &registerBytes);

    struct Entry {
        QString name; // file name in the versions folder
        qint64 sequence = 0; // with the name, the order the versions were kept in
        qint64 size = 0;
        bool unfinished = false;
    };

    // A missing or damaged file leaves the index empty: every version is
    // then taken in again.
    void read(const QString &path);
    // Replaced whole (rename), unsynced: it can always be rebuilt. Ranges
    // that no version still there falls in are dropped first.
    Result<> write(const QString &path);

    // Brings the index in line with the versions listed, oldest first: drops
    // those gone, and tells which it has not taken in. When one of those is
    // older than a version it knows, it starts afresh and all are new.
    QList<Entry> update(const QList<Entry> &versions);
    // Takes in the newest version, with its cards.
    void add(const Entry &version, const QSet<Digest> &cards);

    // The versions to drop, by name: those whose every card is in the
    // register or in a newer version, except unfinished ones and the newest
    // `newestKept`; then, while what stays passes `cap` bytes, the oldest.
    QStringList removable(const QSet<Digest> &registerCards, qint64 cap, int newestKept) const;
    void forget(const QString &name);

private:
    struct Range {
        qint64 first = 0;
        qint64 last = 0;
    };
    // The newest rank still there within the card's ranges; 0 when none.
    qint64 newestHolder(const QList<Range> &ranges) const;
    void dropEmptyRanges();
    bool parse(QByteArrayView body);
    QByteArray serialize() const;

    std::map<qint64, Entry> m_versions; // by rank
    QHash<Digest, QList<Range>> m_cards;
    qint64 m_lastRank = 0;
};

size_t qHash(const VersionIndex::Digest &digest, size_t seed = 0) noexcept;
