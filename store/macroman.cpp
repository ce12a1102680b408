#include "store/macroman.h"

#include <QStringDecoder>
#include <QStringEncoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstring>

namespace macroman {

namespace {
constexpr char CodecName[] = "macintosh";
constexpr char Substitute = '?';

// Both directions run on tables taken once from the codec, so that
// encoding is the exact inverse of decoding. Per call this is many times
// cheaper than the codec, which matters when every card of a register is
// converted on its own; and Qt's ICU-backed encoder substitutes without
// reporting an error, so its loss could not be told from a "?" of the text.
using Characters = std::array<char16_t, 256>;
using Bytes = std::array<unsigned char, 0x10000>;

const Characters &characters()
{
    static const Characters table = [] {
        Characters t;
        QByteArray all(256, Qt::Uninitialized);
        for (int byte = 0; byte < 256; ++byte)
            all[byte] = static_cast<char>(byte);
        QStringDecoder decoder(CodecName);
        const QString decoded = decoder.decode(all);
        for (int byte = 0; byte < 256; ++byte)
            t[byte] = decoded.size() == 256 ? decoded.at(byte).unicode() : char16_t(QChar::ReplacementCharacter);
        return t;
    }();
    return table;
}

// The byte of every character above ASCII; 0 where the set has none.
const Bytes &bytesOfCharacters()
{
    static const Bytes table = [] {
        Bytes t{};
        const Characters &chars = characters();
        for (int byte = 0x80; byte < 0x100; ++byte) {
            if (chars[byte] >= 0x80 && chars[byte] != QChar::ReplacementCharacter)
                t[chars[byte]] = static_cast<unsigned char>(byte);
        }
        return t;
    }();
    return table;
}

constexpr quint64 HighBits = 0x8080808080808080ULL;
constexpr quint64 NonAsciiBits = 0xFF80FF80FF80FF80ULL;
} // namespace

bool available()
{
    return QStringDecoder(CodecName).isValid() && QStringEncoder(CodecName).isValid();
}

QString decode(QByteArrayView bytes)
{
    // Widening as Latin-1 is right for ASCII and fast; the few bytes above
    // 0x7F are put right afterwards, found eight at a time.
    QString text = QString::fromLatin1(bytes);
    const Characters &chars = characters();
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
                out[k] = chars[in[k]];
            }
        }
    }
    for (; i < n; ++i)
        out[i] = chars[in[i]];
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

} // namespace macroman
