#include "import/wordfields.h"

#include <QStringList>

namespace wordtext {

namespace {
// The arguments inside the parentheses that open at `open`: split at the
// commas outside nested parentheses, escapes ("\," "\(" "\)" "\\") kept.
QStringList arguments(QStringView text, qsizetype open)
{
    QStringList list(1);
    int depth = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\\' && i + 1 < text.size()) {
            list.last() += ch;
            list.last() += text[++i];
        } else if (ch == u'(') {
            ++depth;
            list.last() += ch;
        } else if (ch == u')' && depth == 0) {
            return list;
        } else if (ch == u')') {
            --depth;
            list.last() += ch;
        } else if (ch == u',' && depth == 0) {
            list.append(QString());
        } else {
            list.last() += ch;
        }
    }
    return {};
}

QString unescaped(QStringView argument)
{
    QString text;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] == u'\\' && i + 1 < argument.size())
            ++i;
        text += argument[i];
    }
    return text;
}

// Where the arguments of the overstrike function ("\o", perhaps with
// options such as "\ad" before them) open, or -1.
qsizetype overstrikeArguments(QStringView instructions)
{
    const qsizetype at = instructions.indexOf(u"\\o", 0, Qt::CaseInsensitive);
    if (at < 0)
        return -1;
    qsizetype i = at + 2;
    while (i < instructions.size() && instructions[i] == u'\\') {
        ++i;
        while (i < instructions.size() && (instructions[i].isLetterOrNumber() || instructions[i].isSpace()))
            ++i;
    }
    return i < instructions.size() && instructions[i] == u'(' ? i : -1;
}
} // namespace

QString fieldText(QStringView instructions)
{
    const QStringView trimmed = instructions.trimmed();
    if (!trimmed.startsWith(u"EQ", Qt::CaseInsensitive) || (trimmed.size() > 2 && !trimmed[2].isSpace()))
        return QString();
    const qsizetype open = overstrikeArguments(trimmed);
    if (open < 0)
        return QString();
    // The reading is the argument raised with "\s\up"; the rest is the base.
    QString text;
    for (const QString &argument : arguments(trimmed, open)) {
        const QStringView a = QStringView(argument).trimmed();
        if (!a.startsWith(u"\\s", Qt::CaseInsensitive))
            text += unescaped(a);
    }
    return text;
}

} // namespace wordtext
