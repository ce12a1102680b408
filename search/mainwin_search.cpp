// Finding every card that holds a text.
#include "browser/mainwin.h"
#include "dialogs/savewin.h"
#include "search/searchwin.h"
#include "store/cardstring.h"

void MainWin::requestSearch()
{
    Search = true;
    if (SaveButton->isEnabled())
        SaveWin::instance()->exec();
    SearchWin *window = SearchWin::instance();
    window->show();
    window->raise();
    window->activateWindow();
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
        info->clear();
    } else {
        RubPop->setListIndex(0);
    }
}
