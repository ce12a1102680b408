#include "browser/cardindex.h"

void CardIndex::sort()
{
    QList<QString> texts;
    texts.reserve(m_entries.size());
    for (const Entry &entry : std::as_const(m_entries))
        texts.append(entry.text);
    const QList<qsizetype> order = m_order.sortedRows(texts);
    QList<Entry> sorted;
    sorted.reserve(m_entries.size());
    for (const qsizetype row : order)
        sorted.append(m_entries.at(row));
    m_entries = std::move(sorted);
}

QString CardIndex::textAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).text : QString();
}

int CardIndex::slotAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).slot : 0;
}

QStringList CardIndex::firstOfEachRun() const
{
    // Texts equal but for case sit next to each other once sorted, so only
    // the first of each run is kept.
    QString previous;
    QStringList firsts;
    for (const Entry &entry : m_entries) {
        if (entry.text.compare(previous, Qt::CaseInsensitive) != 0) {
            firsts.append(entry.text);
            previous = entry.text;
        }
    }
    return firsts;
}
