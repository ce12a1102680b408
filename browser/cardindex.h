#pragma once

#include "platform/listbox.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the tab or headline popup lists, sorted as it shows it: pairs of a
// text (a tab letter or a headline) and the slot of the card it came from.
// Rows map the popup's rows back to cards.
class CardIndex
{
public:
    void clear() { m_entries.clear(); }
    void add(const QString &text, int slot) { m_entries.append({text, slot}); }
    // In the popups' order: ignoring case, in the user's language order;
    // cards of equal text in the order they were added.
    void sort();

    int size() const { return static_cast<int>(m_entries.size()); }
    // Empty, and slot 0, outside the rows.
    QString textAt(int row) const;
    int slotAt(int row) const;
    // One text per run of texts equal but for case, as the popup lists them.
    QStringList firstOfEachRun() const;

private:
    struct Entry {
        QString text;
        int slot = 0;
    };
    QList<Entry> m_entries;
    TextOrder m_order;
};
