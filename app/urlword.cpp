#include "app/urlword.h"

#include <array>

namespace urlword {

namespace {
bool delimits(QChar c)
{
    return c == u' ' || c == u'\r';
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
