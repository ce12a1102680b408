// The tab list and the headline list, rebuilt from the store each time.
#include "browser/mainwin.h"
#include "store/cardstring.h"

namespace {
// Case-insensitive comparison of whole strings; BuildRubPop uses it to match a card's
// one-character first letter against the selected tab's text.
bool sameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Compares case-folded characters, so 'a' and 'A' count as the same tab letter.
bool sameText(QChar a, QChar b)
{
    return a.toCaseFolded() == b.toCaseFolded();
}

// Each ampersand is doubled, so "R&D" becomes "R&&D".
QString doubledAmpersands(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void MainWin::BuildTabPop()
{
    TabPop->deleteAllRows();
    Sorter.clear();
    QChar previousFirst;
    for (int i = 1; i <= Store.Poster; ++i) {
        if (Store.isRemoved(i))
            continue;
        const QChar first = Store.firstCharacter(i);
        // Only a change from the previous live card adds a row, so letters A, b, A in slot order
        // add "A", "B", "A". sort() and firstOfEachRun() then collapse the repeats. A first
        // character equal to the default QChar that previousFirst starts with is never added.
        if (!sameText(first, previousFirst)) {
            Sorter.add(QString(first.toUpper()), i);
            previousFirst = first;
        }
    }
    Sorter.sort();
    TabPop->addRows(Sorter.firstOfEachRun());
    const bool anyTab = TabPop->rowCount() > 0;
    TabPop->setEnabled(anyTab);
    RubPop->setEnabled(anyTab);
    m_commands.setEnabled(CommandState::Command::Search, anyTab);
    // The "?" row goes on top only after the letter rows exist; TabPop_Change treats choosing it
    // as the start of a search.
    if (anyTab)
        TabPop->insertRow(0, QStringLiteral("?"));
}

void MainWin::BuildRubPop()
{
    RubPop->deleteAllRows();
    Sorter.clear();
    const QString tab = TabPop->selectedText();
    for (int i = 1; i <= Store.Poster; ++i) {
        const QChar first = Store.firstCharacter(i);
        if (!Store.isRemoved(i) && sameText(QStringView(&first, 1), tab))
            Sorter.add(Store.headline(i), i);
    }
    Sorter.sort();
    // Identical headlines are listed once; RubPop_Change then loads the first stored slot that
    // carries the chosen headline.
    QStringList headlines = distinctSortedHeadlines();
    for (QString &headline : headlines)
        headline = doubledAmpersands(headline);
    RubPop->addRows(headlines);
    if (RubPop->rowCount() > 0)
        RubPop->setListIndex(0);
}

QStringList MainWin::distinctSortedHeadlines() const
{
    return Sorter.firstOfEachRun();
}
