/*
 * Builds Word binary (.doc) and .docx files in memory for tests. doc() places the text at
 * TextOffset in the WordDocument stream, collects the piece table, property pages, font table and
 * list tables in the table stream, then writes the file information block over the stream's first
 * bytes once every fc/lcb pair is known. compound() and zipOf() hand each stream or entry to a
 * libgsf container that writes into a memory sink, and copy the bytes out only after the container
 * is closed. docx() and repeatedDocx() wrap body markup with documentAround() and contentTypes(),
 * and withStreamSize() patches a finished compound file.
 */
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile-zip.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include "support/wordfiles.h"

#include <QMap>
#include <QStringEncoder>
#include <QtEndian>

#include <functional>

namespace wordfiles {

namespace {
// Byte offset in the WordDocument stream where the text starts; the 900-byte header built by fib()
// fits below it.
constexpr quint32 TextOffset = 0x800;
constexpr qsizetype PageSize = 512;
// Size of the fc/lcb array that fib() writes; each pair index below is a slot in it.
constexpr int FibPairs = 93;
// Indexes of the fc/lcb pairs of the file information block.
constexpr int ChpxPages = 12;
constexpr int PapxPages = 13;
constexpr int FontTable = 15;
constexpr int PieceTable = 33;
constexpr int ListTable = 73;
constexpr int ListOverrides = 74;

// Writes little-endian with no bounds check, so the caller must already have sized the array to
// cover at + 2 (or at + 4 for put32).
void put16(QByteArray &b, qsizetype at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

// Takes the array by value and returns the grown copy, so calls can be nested, as in
// append16(append16({}, a), b).
QByteArray append16(QByteArray b, quint16 v)
{
    b.resize(b.size() + 2);
    put16(b, b.size() - 2, v);
    return b;
}

QByteArray append32(QByteArray b, quint32 v)
{
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
    return b;
}

// Writes each UTF-16 code unit little-endian; surrogate pairs stay as two units, so the byte count
// is always twice text.size().
QByteArray utf16(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        put16(bytes, i * 2, text.at(i).unicode());
    return bytes;
}

// Narrow pieces are assumed to take one byte per character, because characterOffsets() and the
// character positions in doc() count that way.
QByteArray encoded(const QString &text, bool wide)
{
    if (!wide) {
        QStringEncoder encoder("windows-1252");
        return encoder.encode(text);
    }
    return utf16(text);
}

// A sprm and its operand, whose size the sprm's top three bits give.
QByteArray property(quint16 sprm, quint32 operand)
{
    // Indexed by sprm >> 13. For example, 0x4A4F >> 13 = 2 gives a 2-byte operand, and 0x6864 >>
    // 13 = 3 gives 4 bytes; index 6 gives 0, so such sprms need their operand written by hand, as
    // in listItem().
    static const int sizes[8] = {1, 1, 2, 4, 2, 2, 0, 3};
    QByteArray b = append16({}, sprm);
    for (int i = 0; i < sizes[sprm >> 13]; ++i)
        b.append(char((operand >> (8 * i)) & 0xFF));
    return b;
}

using Pairs = QMap<int, QPair<quint32, quint32>>;

// The file information block: fixed part, 14 shorts, 22 longs, 93 pairs.
QByteArray fib(quint32 ccpText, const Pairs &pairs, bool encrypted)
{
    // 34 fixed bytes, 14 shorts and the count before the longs give 64; adding 22 longs and the
    // pair count gives rgFcLcb = 154, and the whole block is 154 + 93 * 8 + 2 = 900 bytes.
    const qsizetype rgLw = 34 + 14 * 2 + 2;
    const qsizetype rgFcLcb = rgLw + 22 * 4 + 2;
    QByteArray b(rgFcLcb + FibPairs * 8 + 2, '\0');
    put16(b, 0, 0xA5EC);
    put16(b, 2, 0x00C1);
    // Bit 0x0100 of the flags word is set only when encrypted is true; 0x0200 is always set.
    put16(b, 0x0A, quint16(0x0200 | (encrypted ? 0x0100 : 0)));
    put16(b, 32, 14);
    put16(b, rgLw - 2, 22);
    // ccpText is the fourth long (offset 76), which counts only the characters of the main text.
    put32(b, rgLw + 12, ccpText);
    put16(b, rgFcLcb - 2, FibPairs);
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        // Pair k occupies 8 bytes at 154 + 8k; for example, PieceTable (33) sits at 418. Pairs
        // absent from the map stay zero.
        put32(b, rgFcLcb + it.key() * 8, it.value().first);
        put32(b, rgFcLcb + it.key() * 8 + 4, it.value().second);
    }
    return b;
}

// A run of stream offsets sharing one set of properties.
struct Run {
    quint32 begin;
    quint32 end;
    QByteArray properties;
};

// Formatted disk pages of character properties: offsets, then one byte
// per run pointing at its properties, stored from the end of the page.
QByteArray characterPage(const QList<Run> &runs)
{
    // Layout: count + 1 four-byte offsets, then one pointer byte per run, with properties packed
    // downward from the end and the run count in the last byte. For 20 runs, the header takes 4 *
    // 21 + 20 = 104 bytes. Nothing checks that the two regions do not meet.
    QByteArray page(PageSize, '\0');
    const auto count = qsizetype(runs.size());
    for (qsizetype i = 0; i < count; ++i)
        put32(page, 4 * i, runs[i].begin);
    put32(page, 4 * count, runs.last().end);
    qsizetype free = PageSize - 1;
    for (qsizetype i = 0; i < count; ++i) {
        // A run without properties keeps pointer byte 0.
        if (runs[i].properties.isEmpty())
            continue;
        // Reserves room for the length byte and the properties, rounded down to an even offset.
        // For 3 bytes of properties: (511 - 1 - 3) & ~1 = 506. The length is at 506, the
        // properties at 507-509, and the pointer is 253.
        free = (free - 1 - runs[i].properties.size()) & ~qsizetype(1);
        page[free] = char(runs[i].properties.size());
        page.replace(free + 1, runs[i].properties.size(), runs[i].properties);
        page[4 * (count + 1) + i] = char(free / 2);
    }
    page[PageSize - 1] = char(count);
    return page;
}

// The same for paragraphs: each run's entry is a 13-byte record whose
// first byte points at a style index followed by the properties.
QByteArray paragraphPage(const QList<Run> &runs)
{
    QByteArray page(PageSize, '\0');
    const auto count = qsizetype(runs.size());
    for (qsizetype i = 0; i < count; ++i)
        put32(page, 4 * i, runs[i].begin);
    put32(page, 4 * count, runs.last().end);
    qsizetype free = PageSize - 1;
    for (qsizetype i = 0; i < count; ++i) {
        // Two zero bytes for the style index come before the properties.
        const QByteArray styleAndProperties = QByteArray(2, '\0') + runs[i].properties;
        // An odd length is stored as a count of words less one byte; an even
        // one after a zero byte, as a count of words.
        QByteArray stored = styleAndProperties.size() % 2
            ? char((styleAndProperties.size() + 1) / 2) + styleAndProperties
            : QByteArray(1, '\0') + char(styleAndProperties.size() / 2) + styleAndProperties;
        // Example: 3 bytes of properties give 5 bytes, stored as 6 with a leading 3, so free =
        // (511 - 6) & ~1 = 504 and the pointer is 252. The other 12 bytes of each 13-byte record
        // stay zero.
        free = (free - stored.size()) & ~qsizetype(1);
        page.replace(free, stored.size(), stored);
        // For 10 runs, the records start at 4 * 11 = 44 and end at 174.
        page[4 * (count + 1) + 13 * i] = char(free / 2);
    }
    page[PageSize - 1] = char(count);
    return page;
}

// Appends the pages of these runs to the WordDocument stream and returns
// the table that finds them (first offsets of the pages, then page numbers).
QByteArray storePages(QByteArray &wordDocument, const QList<Run> &runs, qsizetype runsPerPage, bool paragraphs)
{
    QByteArray offsets;
    QByteArray numbers;
    for (qsizetype from = 0; from < runs.size(); from += runsPerPage) {
        const QList<Run> some = runs.mid(from, runsPerPage);
        // Pads the stream to a 512-byte boundary so that each page starts on one. For example,
        // 2058 bytes pad to 2560, and that page's number is 5.
        wordDocument.resize((wordDocument.size() + PageSize - 1) / PageSize * PageSize, '\0');
        numbers = append32(numbers, quint32(wordDocument.size() / PageSize));
        offsets = append32(offsets, some.first().begin);
        wordDocument += paragraphs ? paragraphPage(some) : characterPage(some);
    }
    // The offsets are the first offset of each page plus the end of the last run, followed by one
    // page number per page. runs must not be empty, since last() is read.
    return append32(offsets, runs.last().end) + numbers;
}

QByteArray fontTable(const QStringList &fonts)
{
    // Font count, then a zero short, then entries each prefixed by a byte holding its own length.
    QByteArray table = append16(append16({}, quint16(fonts.size())), 0);
    for (const QString &name : fonts) {
        // For "Arial": 39 + 10 + 2 = 51 bytes, so the prefix byte is 51.
        const QByteArray font = QByteArray(39, '\0') + utf16(name) + QByteArray(2, '\0');
        table += char(font.size()) + font;
    }
    return table;
}

QByteArray listLevel(const ListLevel &level)
{
    // Fixed 28-byte part: start at 0, format at 4, number positions at 6-14, follow at 15, and
    // property length at 24. The properties, the label length in UTF-16 units and the label follow
    // it.
    QByteArray b(28, '\0');
    put32(b, 0, quint32(level.start));
    b[4] = char(level.format);
    // Where the numbers stand in the label, counted from 1.
    qsizetype numbers = 0;
    for (qsizetype i = 0; i < level.label.size() && numbers < 9; ++i) {
        if (level.label.at(i).unicode() < 9)
            b[6 + numbers++] = char(i + 1);
    }
    b[15] = char(level.follow);
    b[24] = char(level.properties.size());
    return b + level.properties + append16({}, quint16(level.label.size())) + utf16(level.label);
}

// The lists (each with its levels right after the list table) and one
// override record for each, so list n of the paragraphs is override n.
QPair<QByteArray, QByteArray> listTables(const QList<List> &lists)
{
    QByteArray table = append16({}, quint16(lists.size()));
    QByteArray levels;
    QByteArray overrides = append32({}, quint32(lists.size()));
    QByteArray overrideData;
    for (qsizetype i = 0; i < lists.size(); ++i) {
        // The ids start at 0x1000 and tie each override record to its list.
        const quint32 id = 0x1000 + quint32(i);
        QByteArray list(28, '\0');
        put32(list, 0, id);
        // Byte 26 is 1 only for a list with one level.
        list[26] = char(lists[i].levels.size() == 1 ? 1 : 0);
        table += list;
        for (const ListLevel &level : lists[i].levels)
            levels += listLevel(level);
        QByteArray override(16, '\0');
        put32(override, 0, id);
        const bool startsAgain = lists[i].startAgainAt >= 0;
        override[12] = char(startsAgain ? 1 : 0);
        overrides += override;
        // Every override gets a zero long; a restart adds its start number and 0x10.
        overrideData = append32(overrideData, 0);
        if (startsAgain)
            overrideData = append32(append32(overrideData, quint32(lists[i].startAgainAt)), 0x10);
    }
    // The levels directly follow the list records in the first array, and doc() then overrides the
    // recorded size to leave them out.
    return {table + levels, overrides + overrideData};
}

// The stream offset of each character of the main text, and one past it.
QList<quint32> characterOffsets(const QList<Piece> &pieces)
{
    // Example: "ab" narrow followed by "c" wide gives 2048, 2049, 2050, and then 2052 as the end.
    QList<quint32> offsets;
    quint32 at = TextOffset;
    for (const Piece &piece : pieces) {
        for (qsizetype i = 0; i < piece.text.size(); ++i) {
            offsets.append(at);
            at += piece.utf16 ? 2 : 1;
        }
    }
    offsets.append(at);
    return offsets;
}

QList<Run> paragraphRuns(const QList<Piece> &pieces, const QList<QByteArray> &properties)
{
    const QList<quint32> offsets = characterOffsets(pieces);
    QString text;
    for (const Piece &piece : pieces)
        text += piece.text;
    QList<Run> runs;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A paragraph ends at CR or U+0007. The i + 1 < size test also ends the last paragraph at
        // the final character when no terminator follows it.
        if (text.at(i) != u'\r' && text.at(i) != u'\x07' && i + 1 < text.size())
            continue;
        // Properties are taken in order, one per paragraph; paragraphs beyond the list get none.
        // For example, "a\rb" gives runs [2048, 2050) and [2050, 2051).
        const QByteArray ofThis = runs.size() < properties.size() ? properties.at(runs.size()) : QByteArray();
        runs.append({offsets.at(begin), offsets.at(i + 1), ofThis});
        begin = i + 1;
    }
    return runs;
}

GsfOutput *memorySink()
{
    return gsf_output_memory_new();
}

QByteArray bytesOf(GsfOutput *sink)
{
    // The bytes belong to the sink, so they are copied into the QByteArray before the caller
    // unrefs the sink; the container must already be closed for its output to be complete.
    const auto *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(gsf_output_size(sink)));
}

void write(GsfOutput *output, const QByteArray &data)
{
    gsf_output_write(output, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
}

using Writer = std::function<void(GsfOutput *)>;

void writeChild(GsfOutfile *container, const QByteArray &name, const Writer &writer)
{
    // FALSE makes the child a stream rather than a folder. It is closed before its reference is
    // dropped.
    GsfOutput *child = gsf_outfile_new_child(container, name.constData(), FALSE);
    writer(child);
    gsf_output_close(child);
    g_object_unref(child);
}

void writeChild(GsfOutfile *container, const QByteArray &name, const QByteArray &data)
{
    writeChild(container, name, [&data](GsfOutput *child) { write(child, data); });
}

QByteArray zipOf(const QList<QPair<QByteArray, Writer>> &entries)
{
    GsfOutput *sink = memorySink();
    GsfOutfile *archive = gsf_outfile_zip_new(sink, nullptr);
    for (const auto &[path, writer] : entries) {
        // Folders are containers of their own in the writer.
        QList<GsfOutfile *> folders{archive};
        // For "word/document.xml", a "word" folder is opened under the archive and the entry is
        // written inside it. Each entry opens its own folder chain.
        const QList<QByteArray> parts = path.split('/');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            folders.append(GSF_OUTFILE(gsf_outfile_new_child(folders.last(), parts[i].constData(), TRUE)));
        writeChild(folders.last(), parts.last(), writer);
        // Closes the folders from the innermost outward, leaving the archive itself open for the
        // next entry.
        while (folders.size() > 1) {
            gsf_output_close(GSF_OUTPUT(folders.last()));
            g_object_unref(folders.takeLast());
        }
    }
    // The archive is closed before bytesOf() reads the sink.
    gsf_output_close(GSF_OUTPUT(archive));
    g_object_unref(archive);
    const QByteArray bytes = bytesOf(sink);
    g_object_unref(sink);
    return bytes;
}

const QString &prefixes()
{
    static const QString list = QStringLiteral(
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\"");
    return list;
}

QByteArray contentTypes()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
}

// word/document.xml up to the body's content, and from its end on.
QPair<QByteArray, QByteArray> documentAround()
{
    // The namespace declarations from prefixes() go on w:document, so body markup can use every
    // listed prefix without declaring it.
    return {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<w:document %1 mc:Ignorable=\"wps\"><w:body>")
                .arg(prefixes())
                .toUtf8(),
            QByteArrayLiteral("<w:sectPr/></w:body></w:document>")};
}
} // namespace

// Streams are written in list order as children of the root of the compound file.
QByteArray compound(const QList<QPair<QByteArray, QByteArray>> &streams)
{
    GsfOutput *sink = memorySink();
    GsfOutfile *ole = gsf_outfile_msole_new(sink);
    for (const auto &[name, data] : streams)
        writeChild(ole, name, data);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const QByteArray bytes = bytesOf(sink);
    g_object_unref(sink);
    return bytes;
}

QByteArray zip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QList<QPair<QByteArray, Writer>> writers;
    for (const QPair<QByteArray, QByteArray> &entry : entries)
        writers.append({entry.first, [data = entry.second](GsfOutput *output) { write(output, data); }});
    return zipOf(writers);
}

QByteArray withStreamSize(QByteArray compoundFile, const QByteArray &name, quint32 size)
{
    // Directory entries are 128 bytes: the name in UTF-16, the size at 0x78.
    QByteArray utf16Name;
    // Builds the name in UTF-16LE by following each byte with a zero, which is correct only for
    // ASCII names.
    for (const char ch : name)
        utf16Name += QByteArray(1, ch) + '\0';
    for (qsizetype at = compoundFile.indexOf(utf16Name); at >= 0; at = compoundFile.indexOf(utf16Name, at + 1)) {
        // Accepts a match only at an offset that is a multiple of 128, so copies of the name found
        // elsewhere in the file are skipped. qFatal ends the test if no match is aligned.
        if (at % 128 == 0) {
            put32(compoundFile, at + 0x78, size);
            return compoundFile;
        }
    }
    qFatal("no directory entry %s", name.constData());
}

QByteArray repeatedDocx(const QByteArray &before, const QByteArray &unit, qint64 times, const QByteArray &after)
{
    // Not a structured binding: clang 14, which builds the fuzz targets, cannot capture one.
    const QPair<QByteArray, QByteArray> around = documentAround();
    // These references live as long as around, which outlasts the lambda, because zipOf() calls it
    // before returning.
    const QByteArray &start = around.first;
    const QByteArray &end = around.second;
    return zipOf({{QByteArrayLiteral("[Content_Types].xml"), [](GsfOutput *output) { write(output, contentTypes()); }},
                  {QByteArrayLiteral("word/document.xml"), [&](GsfOutput *output) {
                       write(output, start + before);
                       // Written in large pieces: the writer is called once a piece.
                       const qint64 perPiece = qMax<qint64>(1, (1 << 20) / qMax<qsizetype>(1, unit.size()));
                       const QByteArray piece = unit.repeated(qsizetype(qMin(perPiece, times)));
                       qint64 left = times;
                       for (; left >= perPiece; left -= perPiece)
                           write(output, piece);
                       write(output, unit.repeated(qsizetype(left)) + after + end);
                   }}});
}
QByteArray doc(const Doc &spec)
{
    QList<Piece> pieces = spec.pieces;
    // ccpText counts only spec.pieces, so afterMainText lies past the main text's count.
    quint32 ccpText = 0;
    for (const Piece &piece : std::as_const(pieces))
        ccpText += quint32(piece.text.size());
    if (!spec.afterMainText.isEmpty())
        pieces.append({spec.afterMainText, false, {}});

    QByteArray text;
    QByteArray cps;
    QByteArray pcds;
    QList<Run> characterRuns;
    bool formatted = false;
    quint32 cp = 0;
    for (const Piece &piece : std::as_const(pieces)) {
        const quint32 at = TextOffset + quint32(text.size());
        text += encoded(piece.text, piece.utf16);
        characterRuns.append({at, TextOffset + quint32(text.size()), piece.properties});
        formatted = formatted || !piece.properties.isEmpty();
        cps = append32(cps, cp);
        cp += quint32(piece.text.size());
        // Wide pieces give their byte offset. Narrow pieces give the offset doubled with bit
        // 0x40000000 set; for example, 0x800 becomes 0x40001000.
        quint32 fc = piece.utf16 ? at : (at * 2) | 0x40000000;
        if (spec.pieceOffsetPastEnd)
            fc += 0x100000;
        QByteArray pcd(8, '\0');
        // Each 8-byte piece descriptor carries only fc, at byte 2.
        put32(pcd, 2, fc);
        pcds += pcd;
    }
    cps = append32(cps, cp);
    const QByteArray plc = cps + pcds;
    // The table stream starts with the piece table: byte 0x02, a long holding the size, then the
    // piece's n + 1 character positions and n descriptors.
    QByteArray tableStream(5, '\0');
    tableStream[0] = 0x02;
    put32(tableStream, 1, quint32(plc.size()));
    tableStream += plc;

    Pairs pairs;
    pairs[PieceTable] = {0, quint32(tableStream.size())};
    // Appends a structure at the current end of the table stream and records its offset and size
    // under the given pair.
    const auto addToTable = [&](int pair, const QByteArray &bytes) {
        pairs[pair] = {quint32(tableStream.size()), quint32(bytes.size())};
        tableStream += bytes;
    };
    QByteArray wordDocument(TextOffset, '\0');
    wordDocument += text;
    if (formatted)
        addToTable(ChpxPages, storePages(wordDocument, characterRuns, 20, false));
    if (!spec.paragraphs.isEmpty())
        addToTable(PapxPages, storePages(wordDocument, paragraphRuns(spec.pieces, spec.paragraphs), 10, true));
    if (!spec.fonts.isEmpty())
        addToTable(FontTable, fontTable(spec.fonts));
    if (!spec.lists.isEmpty()) {
        const auto [lists, overrides] = listTables(spec.lists);
        addToTable(ListTable, lists);
        // The levels follow the list table without being counted in its size.
        pairs[ListTable].second = quint32(2 + 28 * spec.lists.size());
        addToTable(ListOverrides, overrides);
    }
    // Built last, because the pairs are complete only after every structure has been stored. It
    // overwrites the zero bytes below TextOffset.
    const QByteArray header = fib(ccpText, pairs, spec.encrypted);
    wordDocument.replace(0, header.size(), header);
    // The cut is applied after the header is written, so the bytes removed may include the header
    // or the pages.
    if (spec.cutWordDocumentTo >= 0)
        wordDocument.truncate(spec.cutWordDocumentTo);
    // With wrongTableStream, the table goes under "0Table" instead of "1Table", while the header
    // is unchanged.
    const QByteArray table = spec.wrongTableStream ? QByteArrayLiteral("0Table") : QByteArrayLiteral("1Table");
    return compound({{QByteArrayLiteral("WordDocument"), wordDocument}, {table, tableStream}});
}

QByteArray doc(const QString &text, bool utf16)
{
    Doc spec;
    // A single piece without properties, so no character pages are written.
    spec.pieces = {{text, utf16, {}}};
    return doc(spec);
}

namespace sprm {

QByteArray deleted()
{
    // Each operand is 1, 2 or 4 bytes, as the top three bits of its sprm give.
    return property(0x0800, 1) + property(0x4863, 0) + property(0x6864, 0x5A3C1D2Eu) + property(0x6816, 0x00ABCDEF);
}

QByteArray inserted()
{
    return property(0x0801, 1) + property(0x4804, 0) + property(0x6805, 0x5A3C1D2Eu);
}

QByteArray bold()
{
    return property(0x0835, 1);
}

QByteArray symbol(quint16 font, char16_t character)
{
    // The 4-byte operand holds the font in its low 16 bits and the character in its high 16 bits.
    return property(0x0855, 1) + property(0x6A09, font | quint32(character) << 16);
}

QByteArray font(quint16 font)
{
    // Both sprms take the same 2-byte font index.
    return property(0x4A4F, font) + property(0x4A51, font);
}

QByteArray listItem(quint16 list, quint8 level)
{
    // Tab stops: a sprm whose operand carries its own length.
    const QByteArray tabs = append16(QByteArrayLiteral("\x04\x00\x01"), 720) + '\x00';
    // 0xC60D has size class 6, which has no fixed operand size, so a length byte of 6 precedes the
    // tab bytes. The level takes a 1-byte operand and the list a 2-byte one.
    return append16({}, 0xC60D) + char(tabs.size()) + tabs + property(0x260A, level) + property(0x460B, list);
}

QByteArray inTable()
{
    return property(0x2416, 1);
}

QByteArray tableRowEnd()
{
    // The inTable() property plus a second 1-byte flag.
    return property(0x2416, 1) + property(0x2417, 1);
}

QByteArray nestedCell()
{
    // 0x6649 takes a 4-byte operand, here 2.
    return property(0x2416, 1) + property(0x6649, 2) + property(0x244B, 1);
}

QByteArray nestedTableRowEnd()
{
    // The nested cell's properties plus one more flag.
    return nestedCell() + property(0x244C, 1);
}

} // namespace sprm

QByteArray docx(const QString &bodyXml, const QString &numberingXml, const QString &stylesXml)
{
    const auto [start, end] = documentAround();
    QList<QPair<QByteArray, QByteArray>> entries = {{QByteArrayLiteral("[Content_Types].xml"), contentTypes()},
                                                    {QByteArrayLiteral("word/document.xml"),
                                                     start + bodyXml.toUtf8() + end}};
    // Wraps the markup in the given root element, carrying the same namespace declarations as the
    // document.
    const auto part = [](const char *root, const QString &content) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1 %2>%3</%1>")
            .arg(QLatin1StringView(root), prefixes(), content)
            .toUtf8();
    };
    // Numbering and styles parts are added only when their markup is non-empty; the content types
    // name only word/document.xml.
    if (!numberingXml.isEmpty())
        entries.append({QByteArrayLiteral("word/numbering.xml"), part("w:numbering", numberingXml)});
    if (!stylesXml.isEmpty())
        entries.append({QByteArrayLiteral("word/styles.xml"), part("w:styles", stylesXml)});
    return zip(entries);
}

QString paragraphsXml(const QStringList &paragraphs)
{
    QString xml;
    for (const QString &paragraph : paragraphs)
        xml += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(paragraph.toHtmlEscaped());
    return xml;
}

} // namespace wordfiles
