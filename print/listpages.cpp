/*
 * Counts the measured height of each list entry and reports when a page fills.
 */
#include "print/listpages.h"

ListPageRule::ListPageRule(qreal blockHeight, int upperMarg, qreal ruleHeight)
    : m_blockHeight(blockHeight)
    , m_upperMarg(upperMarg)
    , m_ruleHeight(ruleHeight)
{
}

bool ListPageRule::addEntry(qreal headlineHeight)
{
    m_accumulated += m_ruleHeight + headlineHeight;
    if (m_blockHeight - headlineHeight < m_accumulated + 2.0 * m_upperMarg) {
        // The entry that filled the page stays on it, so the next page starts from zero.
        m_accumulated = 0;
        return true;
    }
    return false;
}
