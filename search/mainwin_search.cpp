// Finding every card that holds a text.
#include "browser/mainwin.h"
#include "search/searchwin.h"
#include "store/cardstring.h"

void MainWin::requestSearch()
{
    Search = true;
    if (!askToSaveChanges()) {
        Search = false;
        return;
    }
    openSearchWindow();
}

void MainWin::openSearchWindow()
{
    if (!m_searchWin) {
        m_searchWin = new SearchWin(this);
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

void MainWin::searchAnswered(bool begin, const QString &text)
{
    if (begin) {
        SearchWord = text.isEmpty() ? QString(card::AllCards) : text;
        FunctionSearch();
    } else {
        SearchWord.clear();
        // The tab chosen last may be gone (its last card removed); then
        // nothing is to be selected, and nothing must wait for it.
        if (showsStoredCard() && LastTab < TabPop->rowCount()) {
            RubOverride = true;
            TabPop->setListIndex(LastTab);
        } else if (!showsStoredCard()) {
            TabPop->setListIndex(-1);
        }
        Rubrik->setFocus(Qt::OtherFocusReason);
    }
    Search = false;
    NewPost = false;
}

void MainWin::FunctionSearch()
{
    RubPop->deleteAllRows();
    Sorter.deleteAllRows();
    TabPop->setListIndex(-1);
    // The all-cards marker is an empty word to the store: it is in every card.
    const bool everyCard = SearchWord == QString(card::AllCards);
    const QList<int> found = Store.slotsContaining(everyCard ? QString() : SearchWord);
    for (const int i : found)
        Sorter.addRow(Store.headline(i), QString::number(i));
    Sorter.sortByColumn(0);
    RubPop->addRows(distinctSortedHeadlines());
    setWindowTitle(QStringLiteral(" %1 (%2 av %3) ").arg(RegName).arg(RubPop->rowCount()).arg(Store.PostCnt));
    Selection = true;
    if (RubPop->rowCount() == 0) {
        RemoveButton->setEnabled(false);
        RubPop->setEnabled(false);
        Rubrik->setFieldText(QString());
        Textarea->setFieldText(QString());
        setShownSlot(0);
    } else {
        RubPop->setListIndex(0);
    }
}
