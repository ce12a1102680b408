// The text of a Word 97 and later .doc: the file information block at the
// start of the WordDocument stream says how many characters the main text
// has and where the piece table lies in the table stream; each piece says
// where its run of characters is stored, as 8-bit or as UTF-16 text.
// Character and paragraph properties (wordbinaryformat.h) leave out
// tracked deletions, give symbols, end table rows and number lists.
#include "import/wordreaders.h"

#include "import/symbolfonts.h"
#include "import/wordbinaryformat.h"
#include "import/wordfields.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace wordtext {

using binary::CharacterProperties;
using binary::Formatting;

namespace {
constexpr quint16 WordIdent = 0xA5EC;
// Word 2 and Word 6 or 95 wrote these; the byte filter reads their text.
constexpr quint16 OlderWordIdents[] = {0xA5DB, 0xA5DC};
constexpr quint16 FirstWord97Version = 0x00C1;
constexpr quint16 EncryptedFlag = 0x0100;
constexpr quint16 TableStreamFlag = 0x0200;
// Indexes of structures among the fc/lcb pairs.
constexpr int ClxPair = 33;
constexpr int CharacterPagesPair = 12;
constexpr int ParagraphPagesPair = 13;
constexpr int FontsPair = 15;
constexpr int ListsPair = 73;
constexpr int ListOverridesPair = 74;
constexpr quint8 PrcMark = 0x01;
constexpr quint8 PcdtMark = 0x02;
constexpr qsizetype PcdSize = 8;

QString tr(const char *text)
{
    return QCoreApplication::translate("wordtext", text);
}

quint16 u16(const std::vector<quint8> &b, size_t at)
{
    return qFromLittleEndian<quint16>(b.data() + at);
}

quint32 u32(const std::vector<quint8> &b, size_t at)
{
    return qFromLittleEndian<quint32>(b.data() + at);
}

const std::array<char16_t, 256> &windows1252()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QByteArray all(256, Qt::Uninitialized);
        for (int byte = 0; byte < 256; ++byte)
            all[byte] = static_cast<char>(byte);
        QStringDecoder decoder("windows-1252");
        const QString decoded = decoder.isValid() ? decoder.decode(all) : QString::fromLatin1(all);
        for (int byte = 0; byte < 256; ++byte)
            t[byte] = decoded.size() == 256 ? decoded.at(byte).unicode() : char16_t(byte);
        return t;
    }();
    return table;
}

// Turns the stored characters into card text: paragraph, cell and line
// marks become CR (a table row's own mark nothing), field instructions and
// object placeholders go, a numbered paragraph starts with its label.
class TextBuilder
{
public:
    TextBuilder(QString &text, const Formatting &formatting)
        : m_out(text)
        , m_formatting(formatting)
    {
    }

    bool full() const { return m_out.full(); }

    // Characters stored as UTF-16 little-endian, the first at offset `fc`.
    void addWide(const quint8 *bytes, size_t count, quint32 fc, const CharacterProperties &properties)
    {
        startBlock(fc, 2, properties);
        addRuns(count, [bytes](size_t i) { return qFromLittleEndian<quint16>(bytes + 2 * i); },
                [bytes](QString &out, size_t from, size_t n) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
                    out.append(reinterpret_cast<const QChar *>(bytes + 2 * from), qsizetype(n));
#else
                    for (size_t i = from; i < from + n; ++i)
                        out.append(QChar(qFromLittleEndian<quint16>(bytes + 2 * i)));
#endif
                });
    }

    // Characters stored as one Windows-1252 byte each.
    void addNarrow(const quint8 *bytes, size_t count, quint32 fc, const CharacterProperties &properties)
    {
        const std::array<char16_t, 256> &table = windows1252();
        startBlock(fc, 1, properties);
        addRuns(count, [bytes, &table](size_t i) { return table[bytes[i]]; },
                [bytes, &table](QString &out, size_t from, size_t n) {
                    const qsizetype at = out.size();
                    out.resize(at + qsizetype(n));
                    QChar *to = out.data() + at;
                    for (size_t i = 0; i < n; ++i)
                        to[i] = QChar(table[bytes[from + i]]);
                });
    }

private:
    void startBlock(quint32 fc, quint32 width, const CharacterProperties &properties)
    {
        m_fc = fc;
        m_width = width;
        m_properties = &properties;
    }

    quint32 fcOf(size_t i) const { return m_fc + quint32(i) * m_width; }

    // Plain characters go over in runs; controls and symbols one at a time.
    template<typename CharAt, typename AppendRun>
    void addRuns(size_t count, CharAt charAt, AppendRun appendRun)
    {
        const bool symbols = m_properties->symbol || m_properties->symbolFont >= 0;
        for (size_t i = 0; i < count && !m_out.full();) {
            if (m_hiddenFrom == 0 && !symbols) {
                size_t end = i;
                while (end < count && charAt(end) >= 0x20)
                    ++end;
                if (end > i) {
                    appendRun(content(i), i, end - i);
                    i = end;
                    continue;
                }
            }
            add(charAt(i), i);
            ++i;
        }
    }

    // The label of a numbered paragraph that the character at `i` starts.
    void startParagraph(size_t i)
    {
        if (!m_paragraphStarts)
            return;
        m_paragraphStarts = false;
        if (m_formatting.lists.isEmpty())
            return;
        const binary::ParagraphProperties *paragraph = m_formatting.paragraphAt(fcOf(i), &m_paragraphHint);
        const auto style = paragraph ? m_formatting.lists.constFind(paragraph->list) : m_formatting.lists.cend();
        if (style != m_formatting.lists.cend())
            m_out.text().append(m_numbering.next(paragraph->list, paragraph->level, *style));
    }

    // The text to append the character at `i` to.
    QString &content(size_t i)
    {
        startParagraph(i);
        return m_out.text();
    }

    void endParagraph(size_t i)
    {
        startParagraph(i);
        m_out.endParagraph();
        m_paragraphStarts = true;
    }

    bool endsRow(size_t i)
    {
        const binary::ParagraphProperties *paragraph = m_formatting.paragraphAt(fcOf(i), &m_paragraphHint);
        return paragraph && paragraph->rowEnd;
    }

    // Fields nest: everything inside a field that is still in its
    // instructions is hidden, whatever the fields inside it do.
    bool takeField(char16_t ch, size_t i)
    {
        switch (ch) {
        case 0x13: // field begin: its instructions follow
            ++m_depth;
            if (m_hiddenFrom == 0) {
                m_hiddenFrom = m_depth;
                m_instructions.clear();
            }
            return true;
        case 0x14: // field separator: the result follows
            if (m_depth > 0 && m_hiddenFrom == m_depth)
                m_hiddenFrom = 0;
            return true;
        case 0x15: // field end
            if (m_depth > 0) {
                // A field that ends in its instructions has no stored
                // result: what it shows comes from the instructions.
                if (m_hiddenFrom == m_depth) {
                    m_hiddenFrom = 0;
                    content(i).append(fieldText(m_instructions));
                }
                --m_depth;
            }
            return true;
        default:
            return false;
        }
    }

    void keepInstruction(char16_t ch)
    {
        constexpr qsizetype InstructionLimit = 4096;
        if (m_depth == m_hiddenFrom && m_instructions.size() < InstructionLimit)
            m_instructions.append(QChar(ch));
    }

    void add(char16_t ch, size_t i)
    {
        if (takeField(ch, i))
            return;
        if (m_hiddenFrom != 0) {
            keepInstruction(ch);
            return;
        }
        switch (ch) {
        case 0x0D: // paragraph end, or the row end of a table inside a cell
        case 0x07: // cell end, or the end of a row after its last cell
            if (endsRow(i))
                m_paragraphStarts = true;
            else
                endParagraph(i);
            break;
        case 0x0B: // line break
            content(i).append(u'\r');
            break;
        case 0x0C: // page or section break
        case 0x0E: // column break
            m_out.pageBreak();
            break;
        case 0x09:
            content(i).append(u'\t');
            break;
        case 0x1E: // non-breaking hyphen
            content(i).append(u'-');
            break;
        default:
            // Other controls are placeholders of pictures, objects, notes.
            if (ch >= 0x20)
                addCharacter(ch, i);
            break;
        }
    }

    void addCharacter(char16_t ch, size_t i)
    {
        // A symbol's run holds only the character that stands for it: "("
        // where Word wrote it, the font's own code where others did.
        char32_t shown = ch;
        if (m_properties->symbol)
            shown = m_properties->symbol;
        else if (m_properties->symbolFont >= 0 && ch >= 0xF000)
            shown = symbolCharacter(m_formatting.fonts.at(m_properties->symbolFont), ch);
        if (shown == 0)
            shown = ch;
        content(i).append(QString::fromUcs4(&shown, 1));
    }

    CardText m_out;
    const Formatting &m_formatting;
    ListNumbering m_numbering;
    // The block under way: where its characters lie and their properties.
    quint32 m_fc = 0;
    quint32 m_width = 1;
    const CharacterProperties *m_properties = nullptr;
    bool m_paragraphStarts = true;
    size_t m_paragraphHint = 0;
    // Only the depth of the outermost field still in its instructions is
    // needed (0: none).
    quint32 m_depth = 0;
    quint32 m_hiddenFrom = 0;
    // The instructions of the field hidden from m_hiddenFrom.
    QString m_instructions;
};

struct Piece {
    quint32 firstCp;
    quint32 endCp;
    quint32 fc;
    bool compressed;
};

struct Fib {
    quint32 ccpText = 0;
    quint32 fcClx = 0;
    quint32 lcbClx = 0;
    binary::Places formatting;
    bool tableOne = false;
    bool encrypted = false;
};

Reading damaged(const QString &reason)
{
    Reading r;
    r.outcome = Reading::Outcome::Damaged;
    r.reason = reason;
    return r;
}

// The fields of the file information block that the text needs.
std::optional<Fib> readFib(GsfInput *wordDocument, Reading *failure)
{
    const gsf_off_t size = gsf_input_size(wordDocument);
    std::vector<quint8> head(static_cast<size_t>(qMin<gsf_off_t>(size, 4096)));
    if (head.size() < 34 || !readAt(wordDocument, 0, head.size(), head.data())) {
        *failure = damaged(tr("Its file information block is missing."));
        return std::nullopt;
    }
    const quint16 ident = u16(head, 0);
    if (ident != WordIdent || u16(head, 2) < FirstWord97Version) {
        const bool older = ident == WordIdent || std::find(std::begin(OlderWordIdents), std::end(OlderWordIdents), ident)
                                                    != std::end(OlderWordIdents);
        if (older)
            failure->outcome = Reading::Outcome::Unsupported;
        else
            *failure = damaged(tr("Its text stream does not start as a Word document's does."));
        return std::nullopt;
    }
    Fib fib;
    const quint16 flags = u16(head, 0x0A);
    fib.encrypted = flags & EncryptedFlag;
    fib.tableOne = flags & TableStreamFlag;
    // Three variable-length arrays follow the fixed part, each after its count.
    const size_t rgW = 34;
    const size_t cslwAt = rgW + size_t(u16(head, 32)) * 2;
    if (cslwAt + 2 > head.size()) {
        *failure = damaged(tr("Its file information block is cut short."));
        return std::nullopt;
    }
    const size_t rgLw = cslwAt + 2;
    const size_t cslw = u16(head, cslwAt);
    const size_t cbRgFcLcbAt = rgLw + cslw * 4;
    if (cslw < 4 || cbRgFcLcbAt + 2 > head.size()) {
        *failure = damaged(tr("Its file information block is cut short."));
        return std::nullopt;
    }
    fib.ccpText = u32(head, rgLw + 12);
    const size_t pairs = u16(head, cbRgFcLcbAt);
    const size_t clxAt = cbRgFcLcbAt + 2 + ClxPair * 8;
    if (pairs <= ClxPair || clxAt + 8 > head.size()) {
        *failure = damaged(tr("Its file information block is cut short."));
        return std::nullopt;
    }
    fib.fcClx = u32(head, clxAt);
    fib.lcbClx = u32(head, clxAt + 4);
    // Older blocks end before the later pairs: their structures are absent.
    const auto place = [&](int pair) {
        const size_t at = cbRgFcLcbAt + 2 + size_t(pair) * 8;
        return size_t(pair) < pairs && at + 8 <= head.size() ? binary::Place{u32(head, at), u32(head, at + 4)}
                                                             : binary::Place{};
    };
    fib.formatting = {place(CharacterPagesPair), place(ParagraphPagesPair), place(FontsPair), place(ListsPair),
                      place(ListOverridesPair)};
    return fib;
}

// The pieces of the piece table inside the Clx of the table stream.
std::optional<std::vector<Piece>> readPieces(GsfInput *table, const Fib &fib, Reading *failure)
{
    // Checked before anything is allocated for it.
    const gsf_off_t size = gsf_input_size(table);
    if (gsf_off_t(fib.fcClx) > size || gsf_off_t(fib.lcbClx) > size - gsf_off_t(fib.fcClx)) {
        *failure = damaged(tr("Its piece table lies outside the table stream."));
        return std::nullopt;
    }
    std::vector<quint8> clx(fib.lcbClx);
    if (!readAt(table, fib.fcClx, clx.size(), clx.data())) {
        *failure = damaged(tr("Its piece table lies outside the table stream."));
        return std::nullopt;
    }
    size_t at = 0;
    while (at + 3 <= clx.size() && clx[at] == PrcMark) {
        const qint16 grpprl = static_cast<qint16>(u16(clx, at + 1));
        if (grpprl < 0) {
            *failure = damaged(tr("Its piece table is damaged."));
            return std::nullopt;
        }
        at += 3 + size_t(grpprl);
    }
    if (at + 5 > clx.size() || clx[at] != PcdtMark) {
        *failure = damaged(tr("Its piece table is missing."));
        return std::nullopt;
    }
    const size_t plcSize = u32(clx, at + 1);
    const size_t plc = at + 5;
    if (plcSize > clx.size() - plc || plcSize < 4 + PcdSize + 4 || (plcSize - 4) % (4 + PcdSize) != 0) {
        *failure = damaged(tr("Its piece table is damaged."));
        return std::nullopt;
    }
    const size_t count = (plcSize - 4) / (4 + PcdSize);
    std::vector<Piece> pieces;
    pieces.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const quint32 first = u32(clx, plc + 4 * i);
        const quint32 end = u32(clx, plc + 4 * (i + 1));
        if (end < first) {
            *failure = damaged(tr("Its piece table is damaged."));
            return std::nullopt;
        }
        const quint32 fc = u32(clx, plc + 4 * (count + 1) + PcdSize * i + 2);
        pieces.push_back({first, end, fc & 0x3FFFFFFF, (fc & 0x40000000) != 0});
    }
    return pieces;
}

// Appends the characters of one stretch of equal properties, read a
// block at a time so that a long one stops as soon as the card is full;
// false when the stream fails.
bool readStretch(GsfInput *wordDocument, gsf_off_t from, gsf_off_t to, size_t width,
                 const CharacterProperties &properties, TextBuilder &builder, std::vector<quint8> &buffer)
{
    constexpr gsf_off_t Block = 64 * 1024;
    for (gsf_off_t at = from; at < to && !builder.full();) {
        const size_t length = size_t(qMin(Block, to - at));
        buffer.resize(length);
        if (!readAt(wordDocument, at, length, buffer.data()))
            return false;
        if (width == 1)
            builder.addNarrow(buffer.data(), length, quint32(at), properties);
        else
            builder.addWide(buffer.data(), length / 2, quint32(at), properties);
        at += gsf_off_t(length);
    }
    return true;
}

// Appends the characters of one piece, stretch by stretch of equal
// character properties, leaving out deleted ones; false when they lie
// outside the stream.
bool readPiece(GsfInput *wordDocument, const Piece &piece, quint32 count, const Formatting &formatting,
               TextBuilder &builder, std::vector<quint8> &buffer)
{
    const size_t width = piece.compressed ? 1 : 2;
    const gsf_off_t start = piece.compressed ? piece.fc / 2 : piece.fc;
    const gsf_off_t bytes = gsf_off_t(count) * gsf_off_t(width);
    if (start > gsf_input_size(wordDocument) || bytes > gsf_input_size(wordDocument) - start)
        return false;
    const gsf_off_t end = start + bytes;
    for (gsf_off_t from = start; from < end && !builder.full();) {
        quint32 until = 0;
        const CharacterProperties &properties = formatting.charactersAt(quint32(from), quint32(end), &until);
        // Whole characters only, and always onwards.
        gsf_off_t to = qMax(gsf_off_t(until), from + gsf_off_t(width));
        to = qMin(end, from + (to - from + gsf_off_t(width) - 1) / gsf_off_t(width) * gsf_off_t(width));
        if (!properties.deleted && !readStretch(wordDocument, from, to, width, properties, builder, buffer))
            return false;
        from = to;
    }
    return true;
}
} // namespace

Reading readBinary(GsfInfile *compound, GsfInput *wordDocument)
{
    Reading reading;
    const std::optional<Fib> fib = readFib(wordDocument, &reading);
    if (!fib)
        return reading;
    if (fib->encrypted) {
        reading.outcome = Reading::Outcome::Protected;
        reading.reason = tr("It is protected with a password.");
        return reading;
    }
    const GsfRef<GsfInput> table = child(compound, fib->tableOne ? "1Table" : "0Table");
    if (!table)
        return damaged(tr("Its table stream is missing."));
    const std::optional<std::vector<Piece>> pieces = readPieces(table.get(), *fib, &reading);
    if (!pieces)
        return reading;

    const Formatting formatting = binary::readFormatting(wordDocument, table.get(), fib->formatting);
    TextBuilder builder(reading.text, formatting);
    std::vector<quint8> buffer;
    for (const Piece &piece : *pieces) {
        if (piece.firstCp >= fib->ccpText || builder.full())
            break;
        const quint32 count = qMin(piece.endCp, fib->ccpText) - piece.firstCp;
        if (!readPiece(wordDocument, piece, count, formatting, builder, buffer)) {
            Reading failure = damaged(tr("Its piece table points past the end of the text."));
            failure.text = reading.text;
            return failure;
        }
    }
    cutToCard(reading.text);
    return reading;
}

} // namespace wordtext
