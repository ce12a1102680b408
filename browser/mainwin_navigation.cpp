// Moving between cards with the tab and headline popups.
#include "browser/mainwin.h"
#include "store/cardstring.h"

void MainWin::TabPop_Change()
{
    const bool pointerOverTab = TabPop->pointerIsOver();
    // The "?" row starts a search only when the pointer is over the popup, so type-to-find landing
    // on "?" from the keyboard does not open the search.
    if (TabPop->selectedText() == QStringLiteral("?") && TabPop->listIndex() >= 0 && pointerOverTab)
        setMode(Mode::Searching);
    if (!askToSaveChanges()) {
        // The refused card stays, and so does the empty tab choice.
        setMode(Mode::Browsing);
        setTabRowQuietly(-1);
        return;
    }
    if (m_mode == Mode::Searching) {
        m_commands.askForSearchWindow();
    } else {
        // Slot 0 stands for no stored card, since the store's slots are counted from 1.
        m_editor.setShownSlot(0);
        // Selection is set by showFoundCards; choosing a tab gives back the ordinary title.
        if (Selection) {
            setTitleFromStore();
            Selection = false;
        }
        // An index of -1 means no tab row is chosen; the headline list is emptied only when the
        // pointer was over the tab popup.
        if (TabPop->listIndex() < 0) {
            if (pointerOverTab)
                RubPop->deleteAllRows();
        } else {
            // LastTab is remembered so returnToChosenTab can select this row again after a search.
            LastTab = TabPop->listIndex();
            SearchWord.clear();
            BuildRubPop();
            m_editor.showNothingToSave();
        }
    }
    Textarea->scrollToTop();
}

void MainWin::RubPop_Change()
{
    if (RubPop->listIndex() < 0) {
        RubPop->setEnabled(false);
    } else {
        if (!askToSaveChanges()) {
            setHeadlineRowQuietly(-1);
            return;
        }
        const QString wanted = RubPop->selectedText();
        // The first live slot that has a delta and this headline wins, so a later card with the
        // same headline cannot be reached from this list.
        for (int i = 1; i <= Store.Poster; ++i) {
            if (Store.isRemoved(i) || !Store.hasDelta(i))
                continue;
            if (Store.hasHeadline(i, wanted)) {
                loadCardIntoFields(i);
                break;
            }
        }
        m_editor.setRemovable(true);
        RubPop->setEnabled(true);
        m_commands.setEnabled(CommandState::Command::Print, true);
    }
    m_editor.showNothingToSave();
    const int row = RubPop->listIndex();
    // With 3 rows, row 0 hides the up arrow and row 2 hides the down arrow. With no rows and index
    // -1, both stay hidden because -1 < -1 is false.
    UpArrow->setVisible(row > 0);
    DownArrow->setVisible(row < RubPop->rowCount() - 1);
    Textarea->scrollToTop();
}

void MainWin::loadCardIntoFields(int slot)
{
    const QString &cardString = Store.Post[slot];
    m_editor.showCard({slot, card::headline(cardString), card::text(cardString)});
    // A single space counts as no search word: focus goes to the hidden field for type-to-find
    // instead.
    if (!SearchWord.isEmpty() && SearchWord != QStringLiteral(" "))
        selectSearchWord(slot);
    else
        Hiddenfield->setFocus(Qt::OtherFocusReason);
}

void MainWin::selectSearchWord(int slot)
{
    const QString &cardString = Store.Post[slot];
    const qsizetype k = card::deltaIndex(cardString);
    const qsizetype j = cardString.indexOf(SearchWord, 0, Qt::CaseInsensitive);
    const int length = static_cast<int>(SearchWord.size());
    // j is -1 when the word is absent. A match after the delta index k lies in the card's text;
    // otherwise the headline is searched, and select(-1, 0) selects nothing.
    if (j > k) {
        Textarea->setFocus(Qt::OtherFocusReason);
        const qsizetype at = Textarea->fieldText().indexOf(SearchWord, 0, Qt::CaseInsensitive);
        Textarea->select(static_cast<int>(at), at < 0 ? 0 : length);
    } else {
        Rubrik->setFocus(Qt::OtherFocusReason);
        // Not found at all (the all-cards marker): nothing is selected.
        const qsizetype at = Rubrik->fieldText().indexOf(SearchWord, 0, Qt::CaseInsensitive);
        Rubrik->select(static_cast<int>(at), at < 0 ? 0 : length);
    }
}

void MainWin::showFoundCards(const QString &word, const QList<int> &foundSlots)
{
    SearchWord = word;
    RubPop->deleteAllRows();
    Sorter.clear();
    // The tab is cleared because the headline list now holds search results, not one letter's
    // cards.
    TabPop->setListIndex(-1);
    for (const int slot : foundSlots)
        Sorter.add(Store.headline(slot), slot);
    Sorter.sort();
    RubPop->addRows(distinctSortedHeadlines());
    // For example, " Home (4 av 120) " means 4 distinct headlines were found among 120 stored
    // cards.
    setWindowTitle(QStringLiteral(" %1 (%2 av %3) ").arg(RegName).arg(RubPop->rowCount()).arg(Store.PostCnt));
    Selection = true;
    if (RubPop->rowCount() == 0) {
        m_editor.setRemovable(false);
        RubPop->setEnabled(false);
        m_editor.clear();
        m_editor.setShownSlot(0);
    } else {
        RubPop->setListIndex(0);
    }
}

void MainWin::returnToChosenTab()
{
    SearchWord.clear();
    // The tab chosen last may be gone (its last card removed); then
    // nothing is to be selected, and nothing must wait for it.
    if (showsStoredCard() && LastTab < TabPop->rowCount()) {
        setTabRowQuietly(LastTab);
    } else if (!showsStoredCard()) {
        TabPop->setListIndex(-1);
    }
    Rubrik->setFocus(Qt::OtherFocusReason);
}

void MainWin::setTabRowQuietly(int row)
{
    TabPop->setListIndexQuietly(row);
    Textarea->scrollToTop();
}

void MainWin::setHeadlineRowQuietly(int row)
{
    RubPop->setListIndexQuietly(row);
    Textarea->scrollToTop();
}
