#include "store/macroman.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

QByteArray encode(QStringView text, QString *unmappable)
{
    // As in decode: Latin-1 for ASCII, then every other character put right.
    QByteArray bytes = text.toLatin1();
    const Bytes &high = bytesOfCharacters();
    const qsizetype n = text.size();
    const char16_t *in = text.utf16();
    char *out = bytes.data();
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

    // Puts right the characters above ASCII among the sixteen from `from`;
    // stops at a surrogate and returns its position, otherwise -1.
    const auto putRight = [&](qsizetype from, const quint64 (&words)[4]) -> qsizetype {
        for (int w = 0; w < 4; ++w) {
            for (quint64 other = words[w] & NonAsciiBits; other;) {
                const int lane = std::countr_zero(other) / 16;
                qsizetype k = from + w * 4 + lane;
                if (QChar::isSurrogate(in[k]))
                    return k;
                const unsigned char byte = high[in[k]];
                out[k] = byte ? static_cast<char>(byte) : byteAt(k);
                other &= ~(quint64(0xFFFF) << lane * 16);
            }
        }
        return -1;
    };

    // In place while every character takes one byte, sixteen checked at a time.
    qsizetype i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 16 <= n; i += 16) {
            quint64 words[4];
            std::memcpy(words, in + i, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & NonAsciiBits) == 0)
                continue;
            if (const qsizetype surrogate = putRight(i, words); surrogate >= 0) {
                i = surrogate;
                break;
            }
        }
    }
    // From the first surrogate on, the text may be longer than its bytes.
    qsizetype o = i;
    for (; i < n; ++i)
        out[o++] = byteAt(i);
    bytes.truncate(o);
    return bytes;
}

} // namespace macroman
