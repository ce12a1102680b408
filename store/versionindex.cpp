/*
 * Keeps an index of a register's previous versions and the cards each one holds, so versions can
 * be pruned at a save without reading them. Each version gets a rising rank, and each card, keyed
 * by a 128-bit XXH3 digest of its bytes, maps to ranges of ranks. add keeps every surviving
 * version whose rank lies in a range holding that card. update must run before add, because it may
 * empty the index and hand back every version, which must then be added in the order returned. On
 * disk the index is a text header, a host-order binary body and a trailing checksum, and anything
 * that fails to check or parse reads as an empty index.
 */
#include "store/versionindex.h"
#include "store/registerfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {
// The first line; another one means another layout, rebuilt from scratch.
// Binary after it, in this machine's byte order: read and written at every
// save, it must cost next to nothing.
constexpr char Header[] = "Pinafile previous versions index 2 (cards by XXH3-128)\n";

// Catches torn or foreign index files only; card identity uses the 128-bit digest instead.
quint64 checksum(QByteArrayView bytes)
{
    return quint64(XXH3_64bits(bytes.data(), size_t(bytes.size())));
}

// Writes values one after another into bytes already sized for them: the
// index is written at every save, and appending value by value cost more
// than the rest of its writing.
class Writer
{
public:
    explicit Writer(char *out)
        : m_out(out)
    {
    }
    template <typename T>
    void put(T value)
    {
        // There is no bounds check: serialize sizes the buffer to the exact sum of every put, so a
        // field added here must be counted there too.
        std::memcpy(m_out, &value, sizeof value);
        m_out += sizeof value;
    }
    void put(QByteArrayView bytes)
    {
        std::memcpy(m_out, bytes.data(), size_t(bytes.size()));
        m_out += bytes.size();
    }

private:
    char *m_out;
};

// Reads values one after another; once past the end, every read fails.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    template <typename T>
    bool take(T *value)
    {
        // A short read fails without moving m_at, and memcpy reads values at any offset whatever
        // their alignment.
        if (m_at + qsizetype(sizeof(T)) > m_bytes.size())
            return false;
        std::memcpy(value, m_bytes.data() + m_at, sizeof(T));
        m_at += qsizetype(sizeof(T));
        return true;
    }
    bool take(QByteArray *value, qsizetype size)
    {
        // A length running past the end fails, so a damaged name size cannot read beyond the
        // buffer.
        if (size < 0 || m_at + size > m_bytes.size())
            return false;
        *value = m_bytes.sliced(m_at, size).toByteArray();
        m_at += size;
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// Orders versions as they were kept.
bool before(const VersionIndex::Entry &a, const VersionIndex::Entry &b)
{
    return a.sequence != b.sequence ? a.sequence < b.sequence : a.name < b.name;
}
} // namespace

size_t qHash(const VersionIndex::Digest &digest, size_t seed) noexcept
{
    // The low half of an XXH3-128 digest is already evenly spread, so it alone makes a fair hash.
    return size_t(digest.low) ^ seed;
}

QSet<VersionIndex::Digest> VersionIndex::cardDigests(const QByteArray &registerBytes)
{
    const EncodedCards cards = registerfile::split(registerBytes);
    QSet<Digest> digests;
    digests.reserve(cards.size());
    for (const EncodedCards::Span &span : cards.spans) {
        const XXH128_hash_t hash = XXH3_128bits(cards.bytes.constData() + span.begin, size_t(span.size));
        digests.insert({hash.low64, hash.high64});
    }
    return digests;
}

void VersionIndex::read(const QString &path)
{
    *this = VersionIndex();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const qsizetype header = qsizetype(sizeof Header) - 1;
    // The last eight bytes sum all before them: a torn or foreign file
    // reads as none.
    quint64 sum = 0;
    // A file too short for header and sum, or with another header, reads as empty. A file of just
    // the header and eight bytes passes this check but fails parse, since it lacks rank and count.
    if (bytes.size() < header + qsizetype(sizeof sum) || !bytes.startsWith(Header))
        return;
    const QByteArrayView body = QByteArrayView(bytes).first(bytes.size() - qsizetype(sizeof sum));
    std::memcpy(&sum, bytes.constData() + body.size(), sizeof sum);
    if (sum != checksum(body) || !parse(body.sliced(header)))
        *this = VersionIndex();
}

bool VersionIndex::parse(QByteArrayView body)
{
    Reader reader(body);
    quint32 versions = 0;
    if (!reader.take(&m_lastRank) || !reader.take(&versions))
        return false;
    for (quint32 i = 0; i < versions; ++i) {
        qint64 rank = 0;
        Entry entry;
        quint8 unfinished = 0;
        quint16 nameSize = 0;
        QByteArray name;
        if (!reader.take(&rank) || !reader.take(&entry.sequence) || !reader.take(&entry.size)
            || !reader.take(&unfinished) || !reader.take(&nameSize) || !reader.take(&name, nameSize))
            return false;
        entry.unfinished = unfinished != 0;
        entry.name = QFile::decodeName(name);
        m_versions.emplace(rank, entry);
    }
    quint32 cards = 0;
    if (!reader.take(&cards))
        return false;
    m_cards.reserve(qsizetype(cards));
    for (quint32 i = 0; i < cards; ++i) {
        Digest digest;
        quint32 count = 0;
        // write drops cards whose ranges are all empty, so a zero count marks a damaged file.
        if (!reader.take(&digest.low) || !reader.take(&digest.high) || !reader.take(&count) || count == 0)
            return false;
        QList<Range> &ranges = m_cards[digest];
        for (quint32 r = 0; r < count; ++r) {
            Range range;
            if (!reader.take(&range.first) || !reader.take(&range.last))
                return false;
            ranges.append(range);
        }
    }
    return reader.atEnd();
}

QByteArray VersionIndex::serialize() const
{
    constexpr qsizetype header = qsizetype(sizeof Header) - 1;
    QList<QByteArray> names;
    names.reserve(qsizetype(m_versions.size()));
    // The fixed part is header, last rank (8), version count (4), card count (4) and checksum (8).
    // Each version adds 27 bytes plus its name, and each card adds 20 plus 16 per range.
    qsizetype size = header + 8 + 4 + 4 + 8;
    for (const auto &[rank, version] : m_versions) {
        names.append(QFile::encodeName(version.name));
        size += 8 + 8 + 8 + 1 + 2 + names.constLast().size();
    }
    for (auto card = m_cards.cbegin(); card != m_cards.cend(); ++card)
        size += 8 + 8 + 4 + 16 * card.value().size();
    QByteArray bytes(size, Qt::Uninitialized);
    Writer out(bytes.data());
    out.put(QByteArrayView(Header, header));
    out.put(m_lastRank);
    out.put(quint32(m_versions.size()));
    qsizetype named = 0;
    for (const auto &[rank, version] : m_versions) {
        const QByteArray &name = names.at(named++);
        out.put(rank);
        out.put(version.sequence);
        out.put(version.size);
        out.put(quint8(version.unfinished));
        out.put(quint16(name.size()));
        out.put(QByteArrayView(name));
    }
    out.put(quint32(m_cards.size()));
    for (auto card = m_cards.cbegin(); card != m_cards.cend(); ++card) {
        out.put(card.key().low);
        out.put(card.key().high);
        out.put(quint32(card.value().size()));
        for (const Range &range : card.value()) {
            out.put(range.first);
            out.put(range.last);
        }
    }
    // The sum covers all bytes before it, header included, which is what read checks.
    out.put(checksum(QByteArrayView(bytes).first(size - 8)));
    return bytes;
}

Result<> VersionIndex::write(const QString &path)
{
    dropEmptyRanges();
    const QByteArray bytes = serialize();
    // Not synced: a crash at worst leaves an old or damaged index, which
    // costs one rebuild and loses nothing.
    const QByteArray target = QFile::encodeName(path);
    // The pid keeps two programs from sharing a temporary, and rename swaps the index in one step,
    // so a reader sees the old or the new one whole.
    const QByteArray temporary = target + ".new-" + QByteArray::number(::getpid());
    QFile file(QFile::decodeName(temporary));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        return Result<>::failure(reason);
    }
    file.close();
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        // Our own temporary, after the failure reported: a left one is
        // written over by the next write of this process.
        ::unlink(temporary.constData());
        return Result<>::failure(QString::fromLocal8Bit(std::strerror(error)));
    }
    return Result<>::success();
}

QList<VersionIndex::Entry> VersionIndex::update(const QList<Entry> &versions)
{
    QHash<QString, const Entry *> listed;
    for (const Entry &version : versions)
        listed.insert(version.name, &version);
    QSet<QString> knownNames;
    for (const auto &[rank, known] : m_versions)
        knownNames.insert(known.name);
    // Gone, or not the file it was: dropped. A version settled from
    // unfinished keeps its place under its new name.
    for (auto it = m_versions.begin(); it != m_versions.end();) {
        Entry &known = it->second;
        const Entry *now = listed.value(known.name);
        // A vanished unfinished version may have been renamed on finishing: same sequence and
        // size, now finished, under a name not yet taken. Its entry takes that name but keeps its
        // rank, so its ranges still apply.
        if (!now && known.unfinished) {
            const auto settled = std::find_if(versions.cbegin(), versions.cend(), [&](const Entry &version) {
                return version.sequence == known.sequence && version.size == known.size && !version.unfinished
                       && !knownNames.contains(version.name);
            });
            if (settled != versions.cend()) {
                now = &*settled;
                known = *now;
                knownNames.insert(now->name);
            }
        }
        // Anything else means another file under that name, so the entry goes and the name counts
        // as fresh below.
        if (now && now->size == known.size && now->unfinished == known.unfinished) {
            ++it;
        } else {
            knownNames.remove(known.name);
            it = m_versions.erase(it);
        }
    }
    QList<Entry> fresh;
    for (const Entry &version : versions) {
        if (!knownNames.contains(version.name))
            fresh.append(version);
    }
    std::sort(fresh.begin(), fresh.end(), before);
    // Ranks follow the order the versions were kept in: one kept before a
    // version already taken in (another program's) means starting afresh.
    if (!fresh.isEmpty() && !m_versions.empty() && before(fresh.constFirst(), m_versions.rbegin()->second)) {
        *this = VersionIndex();
        fresh = versions;
        std::sort(fresh.begin(), fresh.end(), before);
    }
    return fresh;
}

void VersionIndex::add(const Entry &version, const QSet<Digest> &cards)
{
    // Ranks never repeat: m_lastRank can exceed the newest surviving rank once newer versions were
    // forgotten.
    const qint64 newestBefore = m_versions.empty() ? 0 : m_versions.rbegin()->first;
    const qint64 rank = ++m_lastRank;
    for (const Digest &card : cards) {
        // Example: a card held by ranks 2 and 3 has the range [2,3]. With 3 forgotten,
        // newestBefore is 2, and a new rank 4 holding the card gives [2,4]. If only rank 1 held
        // it, [1,1] ends below 2, which lacks it, so [4,4] is appended.
        QList<Range> &ranges = m_cards[card];
        // No version still there lies between the range's end and this one.
        if (!ranges.isEmpty() && ranges.last().last >= newestBefore)
            ranges.last().last = rank;
        else
            ranges.append({rank, rank});
    }
    m_versions.emplace(rank, version);
}

qint64 VersionIndex::newestHolder(const QList<Range> &ranges) const
{
    // Newest range first: the greatest surviving rank up to a range's end holds the card if it is
    // not below the range's start. With ranges [2,4] and [6,7] and surviving ranks 1, 2 and 5,
    // [6,7] finds 5, which is too low, and [2,4] finds 2.
    for (auto range = ranges.crbegin(); range != ranges.crend(); ++range) {
        auto holder = m_versions.upper_bound(range->last);
        if (holder == m_versions.cbegin())
            continue;
        --holder;
        if (holder->first >= range->first)
            return holder->first;
    }
    // Ranks start at 1, so 0 means no surviving version holds the card.
    return 0;
}

QStringList VersionIndex::removable(const QSet<Digest> &registerCards, qint64 cap, int newestKept) const
{
    // A card the register lacks stays in its newest holder.
    QSet<qint64> needed;
    for (auto card = m_cards.cbegin(); card != m_cards.cend(); ++card) {
        if (registerCards.contains(card.key()))
            continue;
        if (const qint64 holder = newestHolder(card.value()))
            needed.insert(holder);
    }
    QSet<qint64> kept;
    qint64 size = 0;
    int finished = 0;
    for (auto it = m_versions.crbegin(); it != m_versions.crend(); ++it) {
        // Unfinished versions are kept and not counted, since finished++ runs only for finished
        // ones. So the newestKept newest finished versions stay, whatever the cap.
        if (it->second.unfinished || finished++ < newestKept) {
            kept.insert(it->first);
            size += it->second.size;
        }
    }
    // Newest first, while they fit: over the cap, the oldest go.
    bool full = false;
    for (auto it = m_versions.crbegin(); it != m_versions.crend(); ++it) {
        if (kept.contains(it->first) || !needed.contains(it->first))
            continue;
        // Once a needed version does not fit, every older needed one goes too, even a small one.
        // With cap 100, 60 already kept and needed sizes 30, 20 and 5 (newest first), only the 30
        // is kept.
        full = full || size + it->second.size > cap;
        if (!full) {
            kept.insert(it->first);
            size += it->second.size;
        }
    }
    QStringList names;
    // Versions that are neither needed nor among the newest are listed, whatever their size.
    for (const auto &[rank, version] : m_versions) {
        if (!kept.contains(rank))
            names.append(version.name);
    }
    return names;
}

void VersionIndex::forget(const QString &name)
{
    // Only the entry goes; its ranges stay until write drops the empty ones.
    for (auto it = m_versions.begin(); it != m_versions.end(); ++it) {
        if (it->second.name == name) {
            m_versions.erase(it);
            return;
        }
    }
}

void VersionIndex::dropEmptyRanges()
{
    for (auto card = m_cards.begin(); card != m_cards.end();) {
        QList<Range> &ranges = card.value();
        ranges.removeIf([this](const Range &range) {
            // This finds the smallest surviving rank from the range's start. If there is none, or
            // it lies past the range's end, the range covers no surviving version and newestHolder
            // would never use it.
            const auto holder = m_versions.lower_bound(range.first);
            return holder == m_versions.cend() || holder->first > range.last;
        });
        card = ranges.isEmpty() ? m_cards.erase(card) : std::next(card);
    }
}
