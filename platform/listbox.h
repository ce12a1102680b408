#pragma once

#include <QCollator>
#include <QList>
#include <QString>

// A list of two-column rows that is never shown: the sort buffer that maps
// the rows of the lists back to the cards they came from.
class ListBox
{
public:
    ListBox();

    void addRow(const QString &column0, const QString &column1);
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    int listCount() const { return static_cast<int>(m_rows.size()); }
    void deleteAllRows() { m_rows.clear(); }
    // Ascending, ignoring case, in the user's language order; rows with
    // equal keys keep the order in which they were added.
    void sortByColumn(int column);

    // The same order, for other lists that must match it.
    bool lessThan(const QString &a, const QString &b) const;

private:
    struct Row {
        QString cells[2];
    };
    QList<Row> m_rows;
    QCollator m_collator;
};
