#pragma once

#include <QCollator>
#include <QList>
#include <QString>

// The order of the lists: ascending, ignoring case, in the user's
// language order; texts that compare equal keep the order they came in.
class TextOrder
{
public:
    TextOrder();
    // The indexes of `texts` in sorted order.
    QList<qsizetype> sortedRows(const QList<QString> &texts) const;
    bool lessThan(const QString &a, const QString &b) const;

private:
    QCollator m_collator;
};

// A list of two-column rows that is never shown: a sort buffer.
class ListBox
{
public:
    void addRow(const QString &column0, const QString &column1);
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    int listCount() const { return static_cast<int>(m_rows.size()); }
    void deleteAllRows() { m_rows.clear(); }
    // Ascending, ignoring case, in the user's language order; rows with
    // equal keys keep the order in which they were added.
    void sortByColumn(int column);

    // The same order, for other lists that must match it.
    bool lessThan(const QString &a, const QString &b) const { return m_order.lessThan(a, b); }

private:
    struct Row {
        QString cells[2];
    };
    QList<Row> m_rows;
    TextOrder m_order;
};
