#include "import/wordfilter.h"

#include "store/macroman.h"

#include <QStringList>

#include <array>

namespace wordfilter {

namespace {
constexpr qsizetype RunLength = 22;
constexpr int TabWidth = 10;

bool isTextByte(unsigned char byte)
{
    return byte >= 10 && byte <= 249;
}

bool isEndByte(unsigned char byte)
{
    return byte == 0x00 || byte == 0x01 || byte == 0x0C || byte == 0x0F || byte == 0x11;
}

// Each byte as Mac OS Roman, except the Windows letters that Mac OS Roman
// would show as other characters; the repair respects letter case exactly,
// which a byte-wise table does by construction.
const std::array<char16_t, 256> &characters()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QByteArray all(256, Qt::Uninitialized);
        for (int byte = 0; byte < 256; ++byte)
            all[byte] = static_cast<char>(byte);
        const QString decoded = macroman::decode(all);
        for (int byte = 0; byte < 256; ++byte)
            t[byte] = decoded.at(byte).unicode();
        const std::pair<unsigned char, char16_t> repairs[] = {
            {0xE4, u'ä'}, {0xC5, u'Å'}, {0xF6, u'ö'}, {0x94, u'"'}, {0xE9, u'é'}, {0xE5, u'å'},
            {0xC4, u'Ä'}, {0xD6, u'Ö'}, {0xE1, u'á'}, {0xE0, u'à'}, {0xA0, u' '}, {0x99, u'™'},
        };
        for (const auto &[byte, replacement] : repairs)
            t[byte] = replacement;
        return t;
    }();
    return table;
}

// Where a first paragraph too long for a headline is broken: after the
// last sentence that fits, else before the last run of spaces that fits
// (one space of which the break takes), else where the headline is full,
// never between the halves of a surrogate pair.
struct HeadlineBreak {
    qsizetype length;
    bool takesSpace;
};

HeadlineBreak headlineBreak(QStringView paragraph)
{
    const auto endsSentence = [](QChar ch) { return ch == u'.' || ch == u'!' || ch == u'?'; };
    qsizetype lastSpace = 0;
    for (qsizetype i = HeadlineLimit; i > 0; --i) {
        if (paragraph[i] != u' ' || paragraph[i - 1] == u' ')
            continue;
        if (endsSentence(paragraph[i - 1]))
            return {i, true};
        if (lastSpace == 0)
            lastSpace = i;
    }
    if (lastSpace > 0)
        return {lastSpace, true};
    const bool splitsPair = paragraph[HeadlineLimit - 1].isHighSurrogate() && paragraph[HeadlineLimit].isLowSurrogate();
    return {splitsPair ? HeadlineLimit - 1 : HeadlineLimit, false};
}

// Position of the first byte of the first run of 22 text bytes, or -1.
qsizetype startOfText(QByteArrayView bytes)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!isTextByte(static_cast<unsigned char>(bytes[i]))) {
            run = 0;
        } else if (++run == RunLength) {
            return i - (RunLength - 1);
        }
    }
    return -1;
}
} // namespace

QString byteFilter(QByteArrayView bytes)
{
    const qsizetype start = startOfText(bytes);
    if (start < 0)
        return {};
    const std::array<char16_t, 256> &table = characters();
    QString text;
    // One character past the limit tells the caller the text was longer.
    for (qsizetype i = start; i < bytes.size() && text.size() <= CardLimit; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (isEndByte(byte))
            break;
        if (byte != 0x1F)
            text.append(QChar(table[byte]));
    }
    return text;
}

Card toCard(QStringView extract)
{
    Card card;
    QString expanded;
    expanded.reserve(qMin(extract.size(), CardLimit) + TabWidth);
    for (qsizetype from = 0; from < extract.size();) {
        if (expanded.size() >= CardLimit) {
            card.cut = true;
            break;
        }
        qsizetype tab = extract.indexOf(u'\t', from);
        if (tab < 0)
            tab = extract.size();
        // One character past the limit is enough to know it is passed.
        const qsizetype take = qMin(tab - from, CardLimit + 1 - expanded.size());
        expanded.append(extract.sliced(from, take));
        if (take < tab - from)
            break;
        if (tab < extract.size())
            expanded.append(QString(TabWidth, u' '));
        from = tab + 1;
    }
    if (expanded.size() > CardLimit) {
        card.cut = true;
        expanded.truncate(CardLimit);
    }
    // The text area shows line and paragraph separators as the line breaks
    // they are, and gives them back as CR.
    expanded.replace(QChar::LineSeparator, u'\r');
    expanded.replace(QChar::ParagraphSeparator, u'\r');
    const qsizetype lineBreak = expanded.indexOf(u'\r');
    if (lineBreak < 0)
        return card;
    card.filled = true;
    if (lineBreak <= HeadlineLimit) {
        card.headline = expanded.left(lineBreak);
        card.text = expanded.mid(lineBreak + 1);
        return card;
    }
    const HeadlineBreak at = headlineBreak(expanded);
    card.headline = expanded.left(at.length);
    card.text = expanded.mid(at.length + (at.takesSpace ? 1 : 0));
    return card;
}

Container containerOf(QByteArrayView firstBytes)
{
    static constexpr char CompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    static constexpr char ZipSignature[] = "PK\x03\x04";
    if (firstBytes.startsWith(QByteArrayView(CompoundSignature)))
        return Container::Compound;
    if (firstBytes.startsWith(QByteArrayView(ZipSignature)))
        return Container::Zip;
    return Container::None;
}

bool hasWordName(const QString &path)
{
    static const QStringList extensions = {QStringLiteral(".doc"),  QStringLiteral(".docx"), QStringLiteral(".dot"),
                                           QStringLiteral(".dotx"), QStringLiteral(".docm"), QStringLiteral(".dotm")};
    for (const QString &extension : extensions) {
        if (path.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

DropKind dropKind(const FileCodes &codes)
{
    const auto is = [](const QByteArray &code, const char *wanted) {
        return QString::fromLatin1(code).compare(QLatin1StringView(wanted), Qt::CaseInsensitive) == 0;
    };
    if (is(codes.type, "DATA") && is(codes.creator, "PnFl"))
        return DropKind::Register;
    if (is(codes.creator, "MSWD") && (is(codes.type, "WDBN") || is(codes.type, "W8BN") || is(codes.type, "WXBN")))
        return DropKind::WordDocument;
    return DropKind::Refused;
}

} // namespace wordfilter
