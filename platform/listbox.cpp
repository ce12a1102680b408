#include "platform/listbox.h"

#include <algorithm>

ListBox::ListBox()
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

bool ListBox::lessThan(const QString &a, const QString &b) const
{
    const int order = m_collator.compare(a, b);
    if (order != 0)
        return order < 0;
    // Texts the collation sees as equal still need one fixed order.
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

void ListBox::sortByColumn(int column)
{
    if (column < 0 || column > 1)
        return;
    // Sort keys turn each comparison into a byte compare.
    QList<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        keys.append({m_collator.sortKey(m_rows.at(i).cells[column]), i});
    std::stable_sort(keys.begin(), keys.end(), [this, column](const auto &x, const auto &y) {
        const int order = x.first.compare(y.first);
        if (order != 0)
            return order < 0;
        return QString::compare(m_rows.at(x.second).cells[column], m_rows.at(y.second).cells[column],
                                Qt::CaseInsensitive) < 0;
    });
    QList<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const auto &key : keys)
        sorted.append(m_rows.at(key.second));
    m_rows = std::move(sorted);
}
