#include "store/macroman.h"

#include <QSet>
#include <QStringList>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstring>

namespace macroman {

namespace {
constexpr char Substitute = '?';

// The characters of bytes 0x80 to 0xFF; the bytes below are ASCII. The
// mapping is fixed and published; compiled in, it costs nothing at start,
// where building it from Qt's codec loads ICU's converter data. A test
// checks it against that codec.
constexpr char16_t HighCharacters[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, // F8
};

// Encoding is the exact inverse of decoding, with a table per character
// that tells at once which characters a file cannot hold (Qt's encoder
// substitutes without reporting it, and near matches besides).
using Bytes = std::array<unsigned char, 0x10000>;

// The byte of every character above ASCII; 0 where the set has none.
struct ByteTable {
    Bytes bytes; // zero in static storage: only the pages set below are touched
    ByteTable()
    {
        for (int byte = 0x80; byte < 0x100; ++byte)
            bytes[HighCharacters[byte - 0x80]] = static_cast<unsigned char>(byte);
    }
};

const Bytes &bytesOfCharacters()
{
    static const ByteTable table;
    return table.bytes;
}

constexpr quint64 HighBits = 0x8080808080808080ULL;
} // namespace

char16_t character(unsigned char byte)
{
    return byte < 0x80 ? byte : HighCharacters[byte - 0x80];
}

QString decode(QByteArrayView bytes)
{
    // Widening as Latin-1 is right for ASCII and fast; the few bytes above
    // 0x7F are put right afterwards, found eight at a time.
    QString text = QString::fromLatin1(bytes);
    const qsizetype n = bytes.size();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    char16_t *out = n ? reinterpret_cast<char16_t *>(text.data()) : nullptr;
    qsizetype i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            quint64 word;
            std::memcpy(&word, in + i, sizeof word);
            for (quint64 high = word & HighBits; high; high &= high - 1) {
                const qsizetype k = i + std::countr_zero(high) / 8;
                out[k] = HighCharacters[in[k] - 0x80];
            }
        }
    }
    for (; i < n; ++i)
        out[i] = character(in[i]);
    return text;
}

void appendEncoded(QByteArray &bytes, QStringView text, QString *unmappable)
{
    const qsizetype start = bytes.size();
    const qsizetype n = text.size();
    bytes.resize(start + n);
    const Bytes &high = bytesOfCharacters();
    const char16_t *in = text.utf16();
    char *out = bytes.data() + start;
    // The byte for the character at i; a surrogate pair is one "?" and
    // moves i past its second half.
    const auto byteAt = [&](qsizetype &i) {
        const char16_t c = in[i];
        if (c < 0x80)
            return static_cast<char>(c);
        if (const unsigned char byte = high[c])
            return static_cast<char>(byte);
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1]);
        if (unmappable) {
            const QStringView ch = text.mid(i, pair ? 2 : 1);
            if (!unmappable->contains(ch))
                unmappable->append(ch);
        }
        if (pair)
            ++i;
        return Substitute;
    };

    // One byte per character until the first surrogate: ASCII is narrowed
    // eight characters at a time, the rest looked up one by one.
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(chars, nonAscii), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(chars, chars));
        // Two mask bits a character; only the lanes above ASCII need a look.
        unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFFu;
        bool surrogate = false;
        while (others) {
            const int lane = std::countr_zero(others) / 2;
            others &= ~(3u << (lane * 2));
            qsizetype k = i + lane;
            if (QChar::isSurrogate(in[k])) {
                i = k;
                surrogate = true;
                break;
            }
            const unsigned char byte = high[in[k]];
            out[k] = byte ? static_cast<char>(byte) : byteAt(k);
        }
        if (surrogate)
            break;
    }
#endif
    for (; i < n && !QChar::isSurrogate(in[i]); ++i)
        out[i] = byteAt(i);
    // From the first surrogate on, the text may be longer than its bytes.
    qsizetype o = i;
    for (; i < n; ++i)
        out[o++] = byteAt(i);
    bytes.truncate(start + o);
}

QByteArray encode(QStringView text, QString *unmappable)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    appendEncoded(bytes, text, unmappable);
    return bytes;
}

namespace {
// Bytes whose characters fold to the same character all fold to the first
// of them, so that folded bytes match as Qt's case-insensitive search
// matches the text.
struct FoldTable {
    std::array<char16_t, 256> folded;
    std::array<unsigned char, 256> representative;
    FoldTable()
    {
        for (int byte = 0; byte < 256; ++byte) {
            folded[byte] = static_cast<char16_t>(QChar::toCaseFolded(char32_t(character(static_cast<unsigned char>(byte)))));
            int first = 0;
            while (folded[first] != folded[byte])
                ++first;
            representative[byte] = static_cast<unsigned char>(first);
        }
    }
};

const FoldTable &foldTable()
{
    static const FoldTable table;
    return table;
}
} // namespace

QByteArray foldCase(QByteArrayView bytes)
{
    QByteArray folded;
    foldCase(bytes, &folded);
    return folded;
}

void foldCase(QByteArrayView bytes, QByteArray *folded)
{
    const FoldTable &table = foldTable();
    folded->resize(bytes.size());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    char *out = folded->data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char>(table.representative[in[i]]);
}

bool foldCase(QStringView text, QByteArray *bytes)
{
    const FoldTable &table = foldTable();
    bytes->resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t folded = static_cast<char16_t>(QChar::toCaseFolded(char32_t(text[i].unicode())));
        int byte = 0;
        while (byte < 256 && table.folded[byte] != folded)
            ++byte;
        if (byte == 256)
            return false;
        (*bytes)[i] = static_cast<char>(table.representative[byte]);
    }
    return true;
}

QString unmappable(QStringView text)
{
    const Bytes &high = bytesOfCharacters();
    QString found;
    QSet<char32_t> seen;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || high[c])
            continue;
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView ch = text.sliced(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
        const char32_t code = pair ? QChar::surrogateToUcs4(ch[0], ch[1]) : c;
        if (!seen.contains(code)) {
            seen.insert(code);
            found.append(ch);
        }
    }
    return found;
}

namespace {
// Characters that show no mark of their own in a message: spaces other
// than the plain one, format and control characters, marks without a
// letter, private and unassigned ones.
bool isInvisible(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}
} // namespace

QString nameCharacters(QStringView characters)
{
    QStringList names;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        char32_t character = characters[i].unicode();
        if (QChar::isHighSurrogate(character) && i + 1 < characters.size() && characters[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(characters[i], characters[i + 1]);
            ++i;
        }
        if (isInvisible(character))
            names.append(QStringLiteral("U+%1").arg(quint32(character), 4, 16, QLatin1Char('0')).toUpper());
        else
            names.append(QStringLiteral("“%1”").arg(QString::fromUcs4(&character, 1)));
    }
    return names.join(QStringLiteral(", "));
}

} // namespace macroman
