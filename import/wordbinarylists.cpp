// The lists of a .doc: a list table of list definitions, each followed by
// its levels, and a table of list overrides, which paragraphs name by
// number and which may start levels of their list at other numbers.
#include "import/wordbinaryformat.h"

#include "import/symbolfonts.h"

#include <QtEndian>

#include <optional>

namespace wordtext::binary {

namespace {
constexpr size_t ListDefinitionSize = 28;
constexpr size_t LevelHeaderSize = 28;
constexpr size_t OverrideSize = 16;
// List tables are small; a larger place is damage.
constexpr quint32 ListTablesLimit = 4 * 1024 * 1024;

// Reads forward through a stretch of the table stream, refusing to pass
// its end.
class Cursor
{
public:
    explicit Cursor(std::vector<quint8> bytes) : m_bytes(std::move(bytes)) {}
    bool has(size_t count) const { return count <= m_bytes.size() - m_at; }
    const quint8 *take(size_t count)
    {
        const quint8 *at = m_bytes.data() + m_at;
        m_at += count;
        return at;
    }

private:
    std::vector<quint8> m_bytes;
    size_t m_at = 0;
};

std::vector<quint8> readFrom(GsfInput *table, quint32 fc)
{
    const gsf_off_t size = gsf_input_size(table);
    if (gsf_off_t(fc) >= size)
        return {};
    std::vector<quint8> bytes(size_t(std::min<gsf_off_t>(size - fc, ListTablesLimit)));
    if (!readAt(table, fc, bytes.size(), bytes.data()))
        return {};
    return bytes;
}

NumberFormat formatOf(quint8 code)
{
    switch (code) {
    case 1: return NumberFormat::UpperRoman;
    case 2: return NumberFormat::LowerRoman;
    case 3: return NumberFormat::UpperLetter;
    case 4: return NumberFormat::LowerLetter;
    case 22: return NumberFormat::DecimalZero;
    case 23: return NumberFormat::Bullet;
    case 255: return NumberFormat::None;
    default: return NumberFormat::Decimal;
    }
}

// A level: a fixed header, paragraph and character properties of the
// label, then the label (a count and UTF-16 characters), in which the
// characters 0-8 stand for the numbers of the levels.
std::optional<ListLevel> readLevel(Cursor &cursor, const QStringList &fonts, const std::vector<bool> &symbols)
{
    if (!cursor.has(LevelHeaderSize))
        return std::nullopt;
    const quint8 *header = cursor.take(LevelHeaderSize);
    ListLevel level;
    level.start = qFromLittleEndian<qint32>(header);
    level.format = formatOf(header[4]);
    level.legal = header[5] & 0x04;
    level.follow = header[15] == 2 ? QString() : QStringLiteral(" ");
    const size_t characterProperties = header[24];
    const size_t paragraphProperties = header[25];
    if (!cursor.has(paragraphProperties + characterProperties + 2))
        return std::nullopt;
    cursor.take(paragraphProperties);
    const quint8 *properties = cursor.take(characterProperties);
    const int symbolFont = symbolFontOf(properties, characterProperties, symbols);
    const size_t length = qFromLittleEndian<quint16>(cursor.take(2));
    if (!cursor.has(2 * length))
        return std::nullopt;
    const quint8 *label = cursor.take(2 * length);
    for (size_t i = 0; i < length; ++i) {
        const char16_t ch = qFromLittleEndian<quint16>(label + 2 * i);
        const char32_t closest = symbolFont >= 0 && ch >= 0xF000 ? symbolCharacter(fonts.at(symbolFont), ch) : 0;
        level.label += closest ? QString::fromUcs4(&closest, 1) : QString(QChar(ch));
    }
    return level;
}

// The list definitions by their identifiers, with their levels.
QHash<quint32, ListStyle> readDefinitions(GsfInput *table, Place place, const QStringList &fonts,
                                          const std::vector<bool> &symbols)
{
    QHash<quint32, ListStyle> definitions;
    if (place.lcb < 2)
        return definitions;
    Cursor cursor(readFrom(table, place.fc));
    if (!cursor.has(2))
        return definitions;
    const qint16 count = qFromLittleEndian<qint16>(cursor.take(2));
    if (count <= 0 || !cursor.has(size_t(count) * ListDefinitionSize))
        return definitions;
    QList<QPair<quint32, int>> lists;
    for (qint16 i = 0; i < count; ++i) {
        const quint8 *definition = cursor.take(ListDefinitionSize);
        const bool simple = definition[26] & 0x01;
        lists.append({qFromLittleEndian<quint32>(definition), simple ? 1 : ListLevels});
    }
    // The levels follow the definitions, in the same order.
    for (const auto &[id, levels] : std::as_const(lists)) {
        ListStyle style;
        for (int i = 0; i < levels; ++i) {
            const std::optional<ListLevel> level = readLevel(cursor, fonts, symbols);
            if (!level)
                return definitions;
            style[size_t(i)] = *level;
        }
        definitions.insert(id, style);
    }
    return definitions;
}
} // namespace

QHash<int, ListStyle> readLists(GsfInput *table, const Places &places, const QStringList &fonts)
{
    QHash<int, ListStyle> lists;
    const std::vector<bool> symbols = symbolFonts(fonts);
    const QHash<quint32, ListStyle> definitions = readDefinitions(table, places.lists, fonts, symbols);
    if (definitions.isEmpty() || places.listOverrides.lcb < 4)
        return lists;
    Cursor cursor(readFrom(table, places.listOverrides.fc));
    if (!cursor.has(4))
        return lists;
    const quint32 count = qFromLittleEndian<quint32>(cursor.take(4));
    if (count == 0 || count > 0x7FFF || !cursor.has(size_t(count) * OverrideSize))
        return lists;
    QList<QPair<quint32, size_t>> overrides;
    for (quint32 i = 0; i < count; ++i) {
        const quint8 *record = cursor.take(OverrideSize);
        overrides.append({qFromLittleEndian<quint32>(record), record[12]});
    }
    // Then, for each override, a place number and its level overrides: a
    // first number and flags, followed by a whole level when it brings one.
    for (quint32 i = 0; i < count; ++i) {
        const auto &[id, levelCount] = overrides.at(i);
        if (!cursor.has(4))
            break;
        cursor.take(4);
        ListStyle style = definitions.value(id);
        bool readable = true;
        for (size_t l = 0; l < levelCount; ++l) {
            if (!cursor.has(8)) {
                readable = false;
                break;
            }
            const quint8 *levelOverride = cursor.take(8);
            const quint32 flags = qFromLittleEndian<quint32>(levelOverride + 4);
            const size_t index = flags & 0x0F;
            if (flags & 0x20) {
                const std::optional<ListLevel> level = readLevel(cursor, fonts, symbols);
                if (!level) {
                    readable = false;
                    break;
                }
                if (index < size_t(ListLevels))
                    style[index] = *level;
            }
            if ((flags & 0x10) && index < size_t(ListLevels))
                style[index].start = qFromLittleEndian<qint32>(levelOverride);
        }
        if (definitions.contains(id))
            lists.insert(int(i + 1), style);
        if (!readable)
            break;
    }
    return lists;
}

} // namespace wordtext::binary
