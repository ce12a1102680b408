// Damage written into the streams of a .doc that tests/support/wordfiles.cpp
// built: its file information block has 14 shorts, 22 longs and 93 pairs,
// its table stream starts with the piece table, and the list overrides come
// last.
#include "fuzz/wordcontainers.h"
#include "fuzz/wordseeds.h"

#include <QtEndian>

#include <functional>

namespace wordseeds {

namespace {
// Offsets into the WordDocument stream. The pair count follows the 22 longs and their own 16-bit
// count: 62 + 2 + 22 * 4 = 152. The pairs begin right after the count's two bytes, at 154.
constexpr qsizetype VersionAt = 2;
constexpr qsizetype LongCountAt = 62;
constexpr qsizetype PairCountAt = 152;
constexpr qsizetype PairsAt = 154;
// Indices of pairs, not byte offsets. Each pair takes 8 bytes, so pair 33 starts at 154 + 8 * 33 =
// 418.
constexpr int PieceTablePair = 33;
constexpr int ListsPair = 73;
constexpr int OverridesPair = 74;

// Each damage edits its own copy of the two streams, then they are packed again.
struct Streams {
    QByteArray wordDocument;
    QByteArray table;

    // A pair's first 32-bit value, used here as an offset into the table stream. Its second value,
    // at +4, is a length.
    quint32 fc(int pair) const { return qFromLittleEndian<quint32>(wordDocument.constData() + PairsAt + 8 * pair); }
    void setPair(int pair, quint32 fc, quint32 lcb)
    {
        put32(wordDocument, PairsAt + 8 * pair, fc);
        put32(wordDocument, PairsAt + 8 * pair + 4, lcb);
    }
    // Writes in place and never grows the array, so the offset must leave room for the value.
    static void put16(QByteArray &b, qsizetype at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); }
    static void put32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }
};

// The piece table again at the end of the table stream, after a block of
// properties ("Prc") of this size.
void prefixPieceTable(Streams &s, quint16 propertiesSize)
{
    // Read before the pair is rewritten, because setPair below overwrites it.
    const quint32 lcb = qFromLittleEndian<quint32>(s.wordDocument.constData() + PairsAt + 8 * PieceTablePair + 4);
    // Only the low 15 bits size the zeroed block. With 0x8004 the block is 4 bytes, the same as
    // with 4, but the stored size keeps its high bit. The block is 1 marker byte + 2 size bytes +
    // the properties, e.g. 7 bytes for 4.
    QByteArray prc(3 + (propertiesSize & 0x7FFF), '\0');
    prc[0] = 0x01;
    Streams::put16(prc, 1, propertiesSize);
    // The old piece table is copied, not moved, and stays where it was.
    const QByteArray clx = prc + s.table.mid(s.fc(PieceTablePair), lcb);
    // Points the pair at the current end, where the copy is appended next.
    s.setPair(PieceTablePair, quint32(s.table.size()), quint32(clx.size()));
    s.table += clx;
}

// A whole level brought by the override of the third list, whose own
// level override (a first number and flags) ends 20 bytes into the data.
void overrideWithLevel(Streams &s, quint32 flags)
{
    // The override data begins 4 + 16 * 7 = 116 bytes past the start of the overrides.
    const qsizetype data = s.fc(OverridesPair) + 4 + 16 * 7;
    // The flags fill bytes 16 to 19, ending at the 20 bytes the comment above names.
    Streams::put32(s.table, data + 16, flags);
    QByteArray level(28, '\0');
    level[4] = 2;
    // The label is a 16-bit count of 2 followed by two 16-bit characters, 6 bytes in all.
    QByteArray label = QByteArray(2, '\0');
    Streams::put16(label, 0, 2);
    label += QByteArray("\x00\x00(\x00", 4);
    // Inserts 28 + 6 = 34 bytes and shifts everything after them. The overrides pair's length is
    // not updated.
    s.table.insert(data + 20, level + label);
}

// Each name becomes a file name, and each damage is applied alone to a fresh copy.
const struct {
    const char *name;
    std::function<void(Streams &)> damage;
} Damages[] = {
    {"fib-missing", [](Streams &s) { s.wordDocument.truncate(20); }},
    {"older-version", [](Streams &s) { Streams::put16(s.wordDocument, VersionAt, 0x0065); }},
    {"few-longs", [](Streams &s) { Streams::put16(s.wordDocument, LongCountAt, 2); }},
    {"few-pairs", [](Streams &s) { Streams::put16(s.wordDocument, PairCountAt, 20); }},
    {"pairs-cut", [](Streams &s) { Streams::put16(s.wordDocument, LongCountAt, 1000); }},
    {"piece-table-outside", [](Streams &s) { s.setPair(PieceTablePair, 0, 0x00FFFFFF); }},
    {"properties-before-pieces", [](Streams &s) { prefixPieceTable(s, 4); }},
    {"properties-negative", [](Streams &s) { prefixPieceTable(s, 0x8004); }},
    {"pieces-unmarked", [](Streams &s) { s.table[0] = 0x03; }},
    {"pieces-odd-size", [](Streams &s) { Streams::put32(s.table, 1, 7); }},
    {"pieces-backwards", [](Streams &s) { Streams::put32(s.table, 5, 9); }},
    {"lists-outside", [](Streams &s) { s.setPair(ListsPair, 0x00FFFFFF, 30); }},
    {"lists-at-end", [](Streams &s) { s.setPair(ListsPair, quint32(s.table.size() - 1), 30); }},
    {"lists-none", [](Streams &s) { Streams::put16(s.table, s.fc(ListsPair), 0); }},
    {"lists-not-simple",
     [](Streams &s) {
         // The lists follow a 2-byte count, each 28 bytes long. Byte 26 of each of the seven is
         // cleared.
         for (qsizetype list = 0; list < 7; ++list)
             s.table[s.fc(ListsPair) + 2 + 28 * list + 26] = 0;
     }},
    {"overrides-at-end", [](Streams &s) { s.setPair(OverridesPair, quint32(s.table.size() - 2), 30); }},
    {"overrides-none", [](Streams &s) { Streams::put32(s.table, s.fc(OverridesPair), 0); }},
    {"overrides-many-levels", [](Streams &s) { s.table[s.fc(OverridesPair) + 4 + 16 * 6 + 12] = 9; }},
    {"overrides-cut", [](Streams &s) { s.table.truncate(s.fc(OverridesPair) + 4 + 16 * 7 + 6); }},
    {"override-with-level", [](Streams &s) { overrideWithLevel(s, 0x30); }},
    {"override-past-levels", [](Streams &s) { overrideWithLevel(s, 0x3C); }},
    {"override-level-cut",
     [](Streams &s) {
         // The inserted level starts at data + 20, so cutting at data + 40 leaves only 20 of its
         // 28 bytes.
         overrideWithLevel(s, 0x20);
         s.table.truncate(s.fc(OverridesPair) + 4 + 16 * 7 + 40);
     }},
};
} // namespace

QList<QPair<QString, QByteArray>> damagedDocuments(const QByteArray &wellFormed)
{
    // Streams not found stay empty. A later entry with the same name replaces an earlier one.
    Streams original;
    for (const auto &[name, data] : wordcontainers::entries(wellFormed)) {
        if (name == "WordDocument")
            original.wordDocument = data;
        else if (name == "1Table")
            original.table = data;
    }
    QList<QPair<QString, QByteArray>> files;
    for (const auto &[name, damage] : Damages) {
        // A copy, so damages never accumulate from one file to the next.
        Streams s = original;
        damage(s);
        // For example, "damaged-fib-missing.doc", holding only the two streams.
        files.append({QStringLiteral("damaged-%1.doc").arg(QLatin1StringView(name)),
                      wordcontainers::compound({{"WordDocument", s.wordDocument}, {"1Table", s.table}})});
    }
    return files;
}

} // namespace wordseeds
