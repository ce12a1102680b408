// Character and paragraph properties of a .doc: tables in the table stream
// list 512-byte pages of the WordDocument stream, each holding runs of
// stream offsets and the property lists ("grpprl") that apply to them.
#include "import/wordbinaryformat.h"

#include "import/symbolfonts.h"
#include "import/wordfilter.h"

#include <QtEndian>

#include <algorithm>

namespace wordtext::binary {

namespace {
constexpr size_t PageSize = 512;
constexpr quint32 PageNumberMask = 0x3FFFFF;
// More runs than a card has characters come from no real document.
constexpr size_t RunLimit = size_t(wordfilter::CardLimit);

// Properties read here.
constexpr quint16 RevisionDeleted = 0x0800;
constexpr quint16 Symbol = 0x6A09;
constexpr quint16 AsciiFont = 0x4A4F;
constexpr quint16 EastAsianFont = 0x4A50;
constexpr quint16 OtherFont = 0x4A51;
constexpr quint16 TableRowEnd = 0x2417;
constexpr quint16 NestedTableRowEnd = 0x244C;
constexpr quint16 ListLevel = 0x260A;
constexpr quint16 ListNumber = 0x460B;
// Properties whose operand is sized otherwise than by its first byte.
constexpr quint16 TableDefinition = 0xD608;
constexpr quint16 TabStops = 0xC615;

quint16 u16(const quint8 *at)
{
    return qFromLittleEndian<quint16>(at);
}

quint32 u32(const quint8 *at)
{
    return qFromLittleEndian<quint32>(at);
}

std::vector<quint8> readPlace(GsfInput *stream, Place place)
{
    // Checked before anything is allocated for it.
    const gsf_off_t size = gsf_input_size(stream);
    if (place.lcb == 0 || gsf_off_t(place.fc) > size || gsf_off_t(place.lcb) > size - gsf_off_t(place.fc))
        return {};
    std::vector<quint8> bytes(place.lcb);
    if (!readAt(stream, place.fc, bytes.size(), bytes.data()))
        return {};
    return bytes;
}

// Font names: a count, then each font as a length byte and a record whose
// name starts at byte 39, in UTF-16 ended by a zero.
QStringList readFonts(GsfInput *table, Place place)
{
    const std::vector<quint8> b = readPlace(table, place);
    QStringList fonts;
    if (b.size() < 4 || u16(b.data()) == 0xFFFF)
        return fonts;
    const size_t count = u16(b.data());
    size_t at = 4;
    for (size_t i = 0; i < count && at < b.size(); ++i) {
        const size_t length = b[at];
        const size_t record = at + 1;
        const size_t end = std::min(record + length, b.size());
        QString name;
        for (size_t c = record + 39; c + 2 <= end && u16(b.data() + c) != 0; c += 2)
            name.append(QChar(u16(b.data() + c)));
        fonts.append(name);
        at = record + length;
    }
    return fonts;
}

// The pages of a bin table: n + 1 offsets, then n page numbers. Each
// page once, however often a damaged table names it.
std::vector<quint32> pageNumbers(GsfInput *table, Place place)
{
    const std::vector<quint8> b = readPlace(table, place);
    std::vector<quint32> pages;
    if (b.size() < 12 || (b.size() - 4) % 8 != 0)
        return pages;
    const size_t count = (b.size() - 4) / 8;
    for (size_t i = 0; i < count; ++i)
        pages.push_back(u32(b.data() + 4 * (count + 1) + 4 * i) & PageNumberMask);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

// Calls `take` with each page of the table, reading pages that follow one
// another in the stream (as writers store them) at once.
template<typename Take>
void forEachPage(GsfInput *wordDocument, const std::vector<quint32> &numbers, Take take)
{
    std::vector<quint8> pages;
    for (size_t first = 0; first < numbers.size();) {
        size_t count = 1;
        while (first + count < numbers.size() && numbers[first + count] == numbers[first] + count && count < 64)
            ++count;
        pages.resize(count * PageSize);
        if (readAt(wordDocument, gsf_off_t(numbers[first]) * gsf_off_t(PageSize), pages.size(), pages.data())) {
            for (size_t i = 0; i < count; ++i)
                take(pages.data() + i * PageSize);
        }
        first += count;
    }
}

// Calls `take` with each property ("sprm") of a list of them and its
// operand; stops at a property that runs past the end.
template<typename Take>
void forEachProperty(const quint8 *bytes, size_t size, Take take)
{
    for (size_t at = 0; at + 2 <= size;) {
        const quint16 sprm = u16(bytes + at);
        at += 2;
        size_t operand = 0;
        switch (sprm >> 13) {
        case 0:
        case 1: operand = 1; break;
        case 2:
        case 4:
        case 5: operand = 2; break;
        case 3: operand = 4; break;
        case 7: operand = 3; break;
        default:
            if (at >= size || (sprm == TableDefinition && at + 2 > size))
                return;
            if (sprm == TableDefinition)
                operand = 2 + size_t(std::max<quint16>(u16(bytes + at), 1)) - 1;
            else if (sprm == TabStops && bytes[at] == 0xFF)
                return;
            else
                operand = 1 + size_t(bytes[at]);
            break;
        }
        if (operand > size - at)
            return;
        take(sprm, bytes + at, operand);
        at += operand;
    }
}

// The symbol font that a font property gives ordinary characters, or -1.
int symbolFontNamed(quint16 sprm, const quint8 *operand, const std::vector<bool> &symbolFonts)
{
    if (sprm != AsciiFont && sprm != EastAsianFont && sprm != OtherFont)
        return -1;
    const size_t font = u16(operand);
    return font < symbolFonts.size() && symbolFonts[font] ? int(font) : -1;
}

CharacterProperties characterProperties(const quint8 *grpprl, size_t size, const QStringList &fonts,
                                        const std::vector<bool> &symbols)
{
    CharacterProperties properties;
    forEachProperty(grpprl, size, [&](quint16 sprm, const quint8 *operand, size_t) {
        if (sprm == RevisionDeleted) {
            properties.deleted = operand[0] & 1;
        } else if (sprm == Symbol) {
            const qsizetype font = u16(operand);
            const char32_t code = u16(operand + 2);
            const char32_t closest = font < fonts.size() ? symbolCharacter(fonts.at(font), code) : 0;
            properties.symbol = closest ? closest : code;
        } else if (const int font = symbolFontNamed(sprm, operand, symbols); font >= 0) {
            properties.symbolFont = font;
        }
    });
    return properties;
}

// A page of character runs: offsets, then a byte per run giving the
// place of its properties in words (0: none), the run count last.
void readCharacterPage(const quint8 *page, const QStringList &fonts,
                       const std::vector<bool> &symbols, std::vector<CharacterRun> &runs)
{
    const size_t count = page[PageSize - 1];
    if (count == 0 || 5 * count + 4 > PageSize - 1)
        return;
    for (size_t i = 0; i < count; ++i) {
        const quint32 begin = u32(page + 4 * i);
        const quint32 end = u32(page + 4 * (i + 1));
        const size_t at = 2 * size_t(page[4 * (count + 1) + i]);
        if (at == 0 || at >= PageSize - 1 || end <= begin)
            continue;
        const size_t size = page[at];
        if (at + 1 + size > PageSize - 1)
            continue;
        const CharacterProperties properties = characterProperties(page + at + 1, size, fonts, symbols);
        if (!properties.plain() && runs.size() < RunLimit)
            runs.push_back({begin, end, properties});
    }
}

ParagraphProperties paragraphProperties(const quint8 *grpprl, size_t size)
{
    ParagraphProperties properties;
    forEachProperty(grpprl, size, [&](quint16 sprm, const quint8 *operand, size_t) {
        if (sprm == TableRowEnd || sprm == NestedTableRowEnd)
            properties.rowEnd = operand[0] != 0;
        else if (sprm == ListNumber)
            properties.list = qint16(u16(operand));
        else if (sprm == ListLevel)
            properties.level = operand[0];
    });
    // Negative numbers mark "no list" in files of later versions.
    if (properties.list < 0)
        properties.list = 0;
    return properties;
}

// A page of paragraph runs: offsets, then a 13-byte record per run whose
// first byte gives the place of its style and properties in words.
void readParagraphPage(const quint8 *page, std::vector<ParagraphRun> &runs)
{
    const size_t count = page[PageSize - 1];
    if (count == 0 || 17 * count + 4 > PageSize - 1)
        return;
    for (size_t i = 0; i < count; ++i) {
        const quint32 begin = u32(page + 4 * i);
        const quint32 end = u32(page + 4 * (i + 1));
        size_t at = 2 * size_t(page[4 * (count + 1) + 13 * i]);
        if (at == 0 || at + 2 > PageSize - 1 || end <= begin)
            continue;
        // An odd length is stored as words less one byte, an even one as
        // words after a zero byte.
        size_t size = 2 * size_t(page[at]);
        if (size == 0)
            size = 2 * size_t(page[++at]);
        else
            --size;
        ++at;
        if (size < 2 || at + size > PageSize - 1)
            continue;
        const ParagraphProperties properties = paragraphProperties(page + at + 2, size - 2);
        if ((properties.rowEnd || properties.list > 0) && runs.size() < RunLimit)
            runs.push_back({begin, end, properties});
    }
}

template<typename Run>
void sortByOffset(std::vector<Run> &runs)
{
    std::stable_sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.begin < b.begin; });
}
} // namespace

std::vector<bool> symbolFonts(const QStringList &fonts)
{
    std::vector<bool> symbols;
    for (const QString &font : fonts)
        symbols.push_back(isSymbolFont(font));
    // Empty when there are none, so that nothing is looked for.
    if (std::find(symbols.begin(), symbols.end(), true) == symbols.end())
        symbols.clear();
    return symbols;
}

int symbolFontOf(const quint8 *properties, size_t size, const std::vector<bool> &symbolFonts)
{
    int symbolFont = -1;
    if (symbolFonts.empty())
        return symbolFont;
    forEachProperty(properties, size, [&](quint16 sprm, const quint8 *operand, size_t) {
        if (const int font = symbolFontNamed(sprm, operand, symbolFonts); font >= 0)
            symbolFont = font;
    });
    return symbolFont;
}

Formatting readFormatting(GsfInput *wordDocument, GsfInput *table, const Places &places)
{
    Formatting formatting;
    formatting.fonts = readFonts(table, places.fonts);
    const std::vector<bool> symbols = symbolFonts(formatting.fonts);
    forEachPage(wordDocument, pageNumbers(table, places.characterPages), [&](const quint8 *page) {
        readCharacterPage(page, formatting.fonts, symbols, formatting.characters);
    });
    forEachPage(wordDocument, pageNumbers(table, places.paragraphPages),
                [&](const quint8 *page) { readParagraphPage(page, formatting.paragraphs); });
    sortByOffset(formatting.characters);
    sortByOffset(formatting.paragraphs);
    formatting.lists = readLists(table, places, formatting.fonts);
    return formatting;
}

const ParagraphProperties *Formatting::paragraphAt(quint32 fc, size_t *hint) const
{
    const auto holding = [&](size_t at) { return fc < paragraphs[at].end ? &paragraphs[at].properties : nullptr; };
    // The last run found, or one of the next few, starts the last run at
    // or before `fc`.
    size_t at = *hint;
    if (at < paragraphs.size() && paragraphs[at].begin <= fc) {
        for (const size_t last = at + 4; at + 1 < paragraphs.size() && paragraphs[at + 1].begin <= fc && at < last;)
            ++at;
        if (at + 1 == paragraphs.size() || paragraphs[at + 1].begin > fc) {
            *hint = at;
            return holding(at);
        }
    }
    const auto after = std::upper_bound(paragraphs.begin(), paragraphs.end(), fc,
                                        [](quint32 offset, const ParagraphRun &run) { return offset < run.begin; });
    if (after == paragraphs.begin())
        return nullptr;
    *hint = size_t(after - paragraphs.begin()) - 1;
    return holding(*hint);
}

const CharacterProperties &Formatting::charactersAt(quint32 from, quint32 end, quint32 *until) const
{
    static const CharacterProperties plain;
    auto after = std::upper_bound(characters.begin(), characters.end(), from,
                                  [](quint32 offset, const CharacterRun &run) { return offset < run.begin; });
    if (after != characters.begin() && from < (after - 1)->end) {
        *until = std::min(end, (after - 1)->end);
        return (after - 1)->properties;
    }
    *until = after == characters.end() ? end : std::min(end, after->begin);
    return plain;
}

} // namespace wordtext::binary
