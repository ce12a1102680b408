#pragma once

#include <QtGlobal>

// Where the printed list of headlines ends a page. The list is measured
// while it is composed: every entry adds the height of its rule line and of
// its headline, and a page is full once the room left for one more headline
// would not hold what is already there plus the top margin twice (above
// the text and as a reserve at the foot).
class ListPageRule
{
public:
    // Heights in pixels of the printing surface; blockHeight is the height
    // of the text block of a page, ruleHeight that of a rule with its line
    // break.
    ListPageRule(qreal blockHeight, int upperMarg, qreal ruleHeight);

    // Counts one more entry. True when the page is full with it; counting
    // then starts again for the next page.
    bool addEntry(qreal headlineHeight);

    qreal accumulated() const { return m_accumulated; }

private:
    qreal m_blockHeight;
    int m_upperMarg;
    qreal m_ruleHeight;
    qreal m_accumulated = 0;
};
