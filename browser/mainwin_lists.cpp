// The tab list and the headline list, rebuilt from the store each time.
#include "browser/mainwin.h"
#include "store/cardstring.h"

namespace {
bool sameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameText(QChar a, QChar b)
{
    return a.toCaseFolded() == b.toCaseFolded();
}

QString doubledAmpersands(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// Column 0 of a sorted list, one entry per run of texts equal but for case:
// after the sort they sit next to each other, so only the first is kept.
QStringList firstOfEachRun(const ListBox &sorted)
{
    QString previous;
    QStringList firsts;
    for (int row = 0; row < sorted.listCount(); ++row) {
        const QString text = sorted.cell(row, 0);
        if (!sameText(text, previous)) {
            firsts.append(text);
            previous = text;
        }
    }
    return firsts;
}
} // namespace

void MainWin::BuildTabPop()
{
    TabPop->deleteAllRows();
    Sorter.deleteAllRows();
    QChar previousFirst;
    for (int i = 1; i <= Store.Poster; ++i) {
        if (Store.isRemoved(i))
            continue;
        const QChar first = Store.firstCharacter(i);
        if (!sameText(first, previousFirst)) {
            Sorter.addRow(QString(first.toUpper()), QString::number(i));
            previousFirst = first;
        }
    }
    Sorter.sortByColumn(0);
    TabPop->addRows(firstOfEachRun(Sorter));
    const bool anyTab = TabPop->rowCount() > 0;
    TabPop->setEnabled(anyTab);
    RubPop->setEnabled(anyTab);
    SearchButton->setEnabled(anyTab);
    if (anyTab)
        TabPop->insertRow(0, QStringLiteral("?"));
}

void MainWin::BuildRubPop()
{
    RubPop->deleteAllRows();
    Sorter.deleteAllRows();
    const QString tab = TabPop->selectedText();
    for (int i = 1; i <= Store.Poster; ++i) {
        const QChar first = Store.firstCharacter(i);
        if (!Store.isRemoved(i) && sameText(QStringView(&first, 1), tab))
            Sorter.addRow(Store.headline(i), QString::number(i));
    }
    Sorter.sortByColumn(0);
    QStringList headlines = distinctSortedHeadlines();
    for (QString &headline : headlines)
        headline = doubledAmpersands(headline);
    RubPop->addRows(headlines);
    if (RubPop->rowCount() > 0)
        RubPop->setListIndex(0);
}

QStringList MainWin::distinctSortedHeadlines() const
{
    return firstOfEachRun(Sorter);
}
