/*
 * The Reader decodes all the bytes once and hands out lines by position, while writeText encodes
 * one line and appends the terminator.
 */
#include "store/textlines.h"
#include "store/macroman.h"

namespace textlines {

QList<QStringView> split(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF ends one line, but a lone CR or LF each end one, so "a\r\rb" yields "a", an empty
        // line and "b".
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// m_text is declared before m_lines, so it is decoded first and stays alive for the views that
// split takes into it.
Reader::Reader(QByteArrayView bytes)
    : m_text(macroman::decode(bytes))
    , m_lines(split(m_text))
{
}

QString Reader::readText()
{
    return atEnd() ? QString() : m_lines.at(m_pos++).toString();
}

void writeText(QByteArray &out, QStringView line, QString *unmappable)
{
    out += macroman::encode(line, unmappable);
    out += Terminator;
}

} // namespace textlines
