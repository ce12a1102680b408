#include "platform/listbox.h"

#include <QHash>

#include <algorithm>
#include <numeric>

TextOrder::TextOrder()
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
}

void ListBox::addRow(const QString &column0, const QString &column1)
{
    m_rows.append(Row{{column0, column1}});
}

QString ListBox::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column > 1)
        return {};
    return m_rows.at(row).cells[column];
}

void ListBox::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column > 1)
        return;
    m_rows[row].cells[column] = text;
}

bool TextOrder::lessThan(const QString &a, const QString &b) const
{
    const int order = m_collator.compare(a, b);
    if (order != 0)
        return order < 0;
    // Texts the collation sees as equal still need one fixed order.
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

namespace {
// The row numbers in sorted order. Each distinct text gets one key, so a
// column of few values repeated many times (the tabs) costs few keys; the
// distinct texts are sorted, and the rows follow their text's place,
// keeping the order in which they were added where texts compare equal.
template<typename MakeKey>
QList<qsizetype> sortedByKey(const QList<QString> &texts, MakeKey makeKey)
{
    using Key = decltype(makeKey(QString()));
    QHash<QString, qsizetype> known;
    known.reserve(texts.size());
    QList<QString> distinct;
    QList<Key> keys;
    QList<qsizetype> textOfRow(texts.size());
    for (qsizetype row = 0; row < texts.size(); ++row) {
        auto found = known.constFind(texts.at(row));
        if (found == known.constEnd()) {
            found = known.insert(texts.at(row), distinct.size());
            distinct.append(texts.at(row));
            keys.append(makeKey(texts.at(row)));
        }
        textOfRow[row] = found.value();
    }
    const auto less = [&](qsizetype a, qsizetype b) {
        const int order = keys.at(a).compare(keys.at(b));
        if (order != 0)
            return order < 0;
        // Texts the collation sees as equal still need one fixed order.
        return QString::compare(distinct.at(a), distinct.at(b), Qt::CaseInsensitive) < 0;
    };
    QList<qsizetype> byText(distinct.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), less);
    QList<qsizetype> place(distinct.size());
    for (qsizetype i = 0; i < byText.size(); ++i)
        place[byText[i]] = i > 0 && !less(byText[i - 1], byText[i]) ? place[byText[i - 1]] : i;
    // Rows by their text's place, in the order added within one place.
    QList<qsizetype> start(distinct.size() + 1, 0);
    for (const qsizetype text : std::as_const(textOfRow))
        ++start[place[text] + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    QList<qsizetype> rows(texts.size());
    for (qsizetype row = 0; row < texts.size(); ++row)
        rows[start[place[textOfRow[row]]]++] = row;
    return rows;
}
} // namespace

QList<qsizetype> TextOrder::sortedRows(const QList<QString> &texts) const
{
    // In the C locale the collator compares code units ignoring case but
    // its sort key would be the text's own bytes; the folded text is the
    // key that orders alike. Elsewhere the collator's key turns each
    // comparison into a byte compare.
    return m_collator.locale().language() == QLocale::C
        ? sortedByKey(texts, [](const QString &text) { return text.toCaseFolded(); })
        : sortedByKey(texts, [this](const QString &text) { return m_collator.sortKey(text); });
}

void ListBox::sortByColumn(int column)
{
    if (column < 0 || column > 1)
        return;
    QList<QString> texts;
    texts.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        texts.append(row.cells[column]);
    const QList<qsizetype> order = m_order.sortedRows(texts);
    QList<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const qsizetype row : order)
        sorted.append(m_rows.at(row));
    m_rows = std::move(sorted);
}
