#include "app/urlword.h"

#include <array>

namespace urlword {

namespace {
bool delimits(QChar c)
{
    return c == u' ' || c == u'\r';
}

const QString &openingMarks()
{
    static const QString marks = QStringLiteral("([{<\"'\u201C\u2018\u00AB\u2039");
    return marks;
}

const QString &closingQuotes()
{
    static const QString quotes = QStringLiteral("\"'\u201D\u2019\u00BB\u203A");
    return quotes;
}

// Punctuation that ends a sentence or a clause rather than an address.
bool endsASentence(QChar c)
{
    return QStringView(u".,;!?").contains(c);
}

// The opening bracket of a closing one; null for other characters.
QChar openerOf(QChar c)
{
    switch (c.unicode()) {
    case u')': return u'(';
    case u']': return u'[';
    case u'}': return u'{';
    case u'>': return u'<';
    default: return {};
    }
}

// A closing bracket at the end belongs to the address when the address
// holds more openers of its kind than closers before it.
bool closesInside(QStringView address, QChar closer)
{
    const QStringView before = address.chopped(1);
    return before.count(openerOf(closer)) > before.count(closer);
}

bool strayAtTheEnd(QStringView address)
{
    const QChar last = address.back();
    if (endsASentence(last) || closingQuotes().contains(last))
        return true;
    return !openerOf(last).isNull() && !closesInside(address, last);
}
} // namespace

Range wordAt(const QString &text, int selStart, int selLength)
{
    // Positions below are 1-based, as in the scans the rule describes.
    const int len = int(text.size());
    if (len == 0)
        return {};
    const int s = qBound(0, selStart, len);
    const int last = qBound(s, s + qMax(0, selLength), len);
    auto at = [&text](int position) { return text.at(position - 1); };

    int start = 1;
    for (int d = s; d >= 2; --d) {
        if (delimits(at(d))) {
            start = d + 1;
            break;
        }
    }
    // With nothing before the cursor, the forward scan starts at the text's
    // first character.
    int end = len;
    for (int d = qMax(last, 1); d < len; ++d) {
        if (delimits(at(d))) {
            end = d - 1;
            break;
        }
    }
    if (end < start)
        return {};
    return {start - 1, end - start + 1};
}

Range addressPart(QStringView word)
{
    qsizetype start = 0;
    while (start < word.size() && openingMarks().contains(word.at(start)))
        ++start;
    QStringView address = word.mid(start);
    while (!address.isEmpty() && strayAtTheEnd(address))
        address.chop(1);
    return {int(start), int(address.size())};
}

QString address(const QString &word)
{
    static const std::array<QString, 3> Openable{QStringLiteral("http://"), QStringLiteral("https://"),
                                                  QStringLiteral("mailto:")};
    for (const QString &scheme : Openable) {
        if (word.startsWith(scheme, Qt::CaseInsensitive))
            return word;
    }
    const QString prefix = word.contains(u'@') ? QStringLiteral("mailto:") : QStringLiteral("http://");
    return prefix + word;
}

} // namespace urlword
