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
constexpr char Header[] = "Pinafile previous versions index 1 (cards by XXH3-128)";

QByteArray hex64(quint64 value)
{
    return QByteArray::number(value, 16).rightJustified(16, '0');
}

quint64 checksum(QByteArrayView bytes)
{
    return quint64(XXH3_64bits(bytes.data(), size_t(bytes.size())));
}

// Orders versions as they were kept.
bool before(const VersionIndex::Entry &a, const VersionIndex::Entry &b)
{
    return a.sequence != b.sequence ? a.sequence < b.sequence : a.name < b.name;
}
} // namespace

size_t qHash(const VersionIndex::Digest &digest, size_t seed) noexcept
{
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
    // The last line sums all before it: a torn or foreign file reads as none.
    const qsizetype sumAt = bytes.lastIndexOf("\nsum ");
    if (!bytes.startsWith(Header) || sumAt < 0
        || bytes.mid(sumAt + 5).trimmed() != hex64(checksum(QByteArrayView(bytes).first(sumAt + 1))))
        return;
    bool ok = true;
    const QList<QByteArray> lines = bytes.left(sumAt).split('\n');
    for (qsizetype i = 1; i < lines.size() && ok; ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.value(0) == "rank" && fields.size() == 2) {
            m_lastRank = fields[1].toLongLong(&ok);
        } else if (fields.value(0) == "version" && fields.size() == 6) {
            const Entry entry{QFile::decodeName(fields[5]), fields[2].toLongLong(), fields[3].toLongLong(),
                              fields[4] == "1"};
            m_versions.emplace(fields[1].toLongLong(&ok), entry);
        } else if (fields.value(0) == "card" && fields.size() >= 3 && fields[1].size() == 32) {
            const Digest digest{fields[1].left(16).toULongLong(&ok, 16), fields[1].mid(16).toULongLong(nullptr, 16)};
            QList<Range> &ranges = m_cards[digest];
            for (qsizetype f = 2; f < fields.size() && ok; ++f) {
                const QList<QByteArray> ends = fields[f].split('-');
                ok = ends.size() == 2;
                if (ok)
                    ranges.append({ends[0].toLongLong(), ends[1].toLongLong()});
            }
        } else {
            ok = false;
        }
    }
    if (!ok)
        *this = VersionIndex();
}

QByteArray VersionIndex::serialize() const
{
    QByteArray bytes = QByteArray(Header) + "\nrank " + QByteArray::number(m_lastRank) + '\n';
    for (const auto &[rank, version] : m_versions) {
        bytes += "version " + QByteArray::number(rank) + ' ' + QByteArray::number(version.sequence) + ' '
                 + QByteArray::number(version.size) + ' ' + (version.unfinished ? '1' : '0') + ' '
                 + QFile::encodeName(version.name) + '\n';
    }
    for (auto card = m_cards.cbegin(); card != m_cards.cend(); ++card) {
        bytes += "card " + hex64(card.key().low) + hex64(card.key().high);
        for (const Range &range : card.value())
            bytes += ' ' + QByteArray::number(range.first) + '-' + QByteArray::number(range.last);
        bytes += '\n';
    }
    return bytes + "sum " + hex64(checksum(bytes)) + '\n';
}

FileResult VersionIndex::write(const QString &path) const
{
    VersionIndex pruned = *this;
    pruned.dropEmptyRanges();
    const QByteArray bytes = pruned.serialize();
    // Not synced: a crash at worst leaves an old or damaged index, which
    // costs one rebuild and loses nothing.
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new-" + QByteArray::number(::getpid());
    QFile file(QFile::decodeName(temporary));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        return FileResult::failure(reason);
    }
    file.close();
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return FileResult::failure(QString::fromLocal8Bit(std::strerror(error)));
    }
    return FileResult::success();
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
    const qint64 newestBefore = m_versions.empty() ? 0 : m_versions.rbegin()->first;
    const qint64 rank = ++m_lastRank;
    for (const Digest &card : cards) {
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
    for (auto range = ranges.crbegin(); range != ranges.crend(); ++range) {
        auto holder = m_versions.upper_bound(range->last);
        if (holder == m_versions.cbegin())
            continue;
        --holder;
        if (holder->first >= range->first)
            return holder->first;
    }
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
        full = full || size + it->second.size > cap;
        if (!full) {
            kept.insert(it->first);
            size += it->second.size;
        }
    }
    QStringList names;
    for (const auto &[rank, version] : m_versions) {
        if (!kept.contains(rank))
            names.append(version.name);
    }
    return names;
}

void VersionIndex::forget(const QString &name)
{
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
            const auto holder = m_versions.lower_bound(range.first);
            return holder == m_versions.cend() || holder->first > range.last;
        });
        card = ranges.isEmpty() ? m_cards.erase(card) : std::next(card);
    }
}
