#include "store/cardstring.h"

namespace card {

QString removedMarker()
{
    return QString(Delta);
}

bool isRemoved(const QString &cardString)
{
    return cardString.size() == 1 && cardString.at(0) == Delta;
}

qsizetype deltaIndex(const QString &cardString)
{
    return cardString.indexOf(Delta);
}

QString headline(const QString &cardString)
{
    const qsizetype k = deltaIndex(cardString);
    return k < 0 ? cardString : cardString.left(k);
}

QString text(const QString &cardString)
{
    const qsizetype k = deltaIndex(cardString);
    return k < 0 ? QString() : cardString.mid(k + 1);
}

QString tabOf(const QString &cardString)
{
    if (cardString.isEmpty())
        return {};
    // One character each way: "ß" upper-cased as a string is "SS", a tab
    // that no card's first character would match.
    return QString(cardString.front().toUpper());
}

QString compose(const QString &headlineField, const QString &textField)
{
    QString h = headlineField;
    h.replace(Delta, Lozenge);
    QString t = textField;
    t.replace(Delta, Lozenge);
    // A lone "?" would collide with the search row of the tab list.
    if (h == QStringLiteral("?"))
        h = QStringLiteral("_?");
    return h + Delta + t;
}

} // namespace card
