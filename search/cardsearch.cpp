// Finding every card that holds a text.
#include "search/cardsearch.h"
#include "browser/mainwin.h"
#include "search/searchwin.h"
#include "store/cardstring.h"

CardSearch::CardSearch(MainWin *main)
    : QObject(main)
    , m_main(main)
{
    connect(m_main, &MainWin::searchWindowWanted, this, &CardSearch::openSearchWindow);
}

void CardSearch::openSearchWindow()
{
    if (!m_searchWin) {
        m_searchWin = new SearchWin(m_main);
        m_searchWin->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_searchWin, &QDialog::finished, this, [this](int result) {
            searchAnswered(result == QDialog::Accepted, m_searchWin->searchText());
            // Closed is gone: the next request builds a new window.
            m_searchWin.clear();
        });
    } else if (!m_searchWin->isVisible()) {
        // Its answer is being acted on; the search it asked for runs now.
        return;
    }
    m_searchWin->show();
    m_searchWin->raise();
    m_searchWin->activateWindow();
}

void CardSearch::searchAnswered(bool begin, const QString &text)
{
    MainWin &w = *m_main;
    if (begin) {
        w.SearchWord = text.isEmpty() ? QString(card::AllCards) : text;
        FunctionSearch();
    } else {
        w.SearchWord.clear();
        // The tab chosen last may be gone (its last card removed); then
        // nothing is to be selected, and nothing must wait for it.
        if (w.showsStoredCard() && w.LastTab < w.TabPop->rowCount()) {
            w.RubOverride = true;
            w.TabPop->setListIndex(w.LastTab);
        } else if (!w.showsStoredCard()) {
            w.TabPop->setListIndex(-1);
        }
        w.Rubrik->setFocus(Qt::OtherFocusReason);
    }
    w.setMode(MainWin::Mode::Browsing);
}

void CardSearch::FunctionSearch()
{
    MainWin &w = *m_main;
    w.RubPop->deleteAllRows();
    w.Sorter.clear();
    w.TabPop->setListIndex(-1);
    // The all-cards marker is an empty word to the store: it is in every card.
    const bool everyCard = w.SearchWord == QString(card::AllCards);
    const QList<int> found = w.Store.slotsContaining(everyCard ? QString() : w.SearchWord);
    for (const int i : found)
        w.Sorter.add(w.Store.headline(i), i);
    w.Sorter.sort();
    w.RubPop->addRows(w.distinctSortedHeadlines());
    w.setWindowTitle(QStringLiteral(" %1 (%2 av %3) ").arg(w.RegName).arg(w.RubPop->rowCount()).arg(w.Store.PostCnt));
    w.Selection = true;
    if (w.RubPop->rowCount() == 0) {
        w.RemoveButton->setEnabled(false);
        w.RubPop->setEnabled(false);
        w.Rubrik->setFieldText(QString());
        w.Textarea->setFieldText(QString());
        w.setShownSlot(0);
    } else {
        w.RubPop->setListIndex(0);
    }
}
