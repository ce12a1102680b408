// Noticing edits, and the four card operations: new, save, quick save, remove.
#include "browser/mainwin.h"
#include "dialogs/removewin.h"
#include "dialogs/savewin.h"
#include "store/cardstring.h"

bool MainWin::Textarea_KeyDown(QChar key)
{
    m_editor.keyInText();
    if (key == keys::Enter) {
        saveOrStartNew();
        // The editor has just been blanked for the next card; a line break
        // left in it would start that card with an empty line.
        return true;
    }
    if (key == keys::Tab) {
        Hiddenfield->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

bool MainWin::Rubrik_KeyDown(QChar key)
{
    if (key == keys::Enter) {
        saveOrStartNew();
        return true;
    }
    if (key == keys::Return || key == keys::Tab) {
        Textarea->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

void MainWin::saveOrStartNew()
{
    if (editorHoldsUnsavedCard()) {
        m_editor.disableSave();
        FunctionSave();
    } else {
        FunctionNew();
    }
}

void MainWin::FunctionNew()
{
    TabPop->setListIndex(-1);
    RubPop->setEnabled(false);
    RubPop->setListIndex(-1);
    m_editor.clear();
    Rubrik->setFocus(Qt::OtherFocusReason);
    m_editor.setRemovable(false);
}

void MainWin::showCapacityMessage()
{
    toolkit::showProblem(this, tr("The register is full: this card was not saved."),
                         tr("A register holds at most %1 cards, removed cards included until the register "
                            "is opened again. Start a new register for further cards.")
                             .arg(CardStore::Capacity));
}

void MainWin::FunctionSave()
{
    // Cancelled, merged instead, or a merge that failed and was shown: the
    // card stays in the editor either way.
    if (!mayWriteRegister())
        return;
    if (!showsStoredCard() && Store.isFull()) {
        showCapacityMessage();
        m_editor.showUnsaved();
        return;
    }
    storeEditorCard();
    showNoCardAfterSave();
    // A register that could not be written has been reported; the card is
    // stored in the open register, which stays unsaved until a write holds it.
    (void)SaveSettings();
}

void MainWin::showNoCardAfterSave()
{
    // The lists are rebuilt and the editor emptied: no card is chosen.
    BuildTabPop();
    TabPop->setListIndex(-1);
    RubPop->setEnabled(false);
    m_editor.setShownSlot(0);
    m_editor.clear();
    Rubrik->setFocus(Qt::OtherFocusReason);
    setHeadlineRowQuietly(-1);
    m_commands.setEnabled(CommandState::Command::Print, true);
    m_editor.showNothingToSave();
}

Result<> MainWin::FunctionQuickSave()
{
    m_editor.disableSave();
    if (!showsStoredCard()) {
        if (Store.isFull()) {
            showCapacityMessage();
            m_editor.showUnsaved();
            return Result<>::failure(tr("The register is full: this card was not saved."));
        }
    }
    storeEditorCard();
    BuildTabPop();
    m_editor.clear();
    m_editor.setShownSlot(0);
    return Result<>::success();
}

bool MainWin::askToSaveChanges()
{
    // Nothing unsaved answers the new card's question too: a mode left
    // behind would keep a later "Don't save" from restoring a stored card.
    if (!editorHoldsUnsavedCard()) {
        if (m_mode == Mode::NewCard)
            setMode(Mode::Browsing);
        return true;
    }
    bool saved = true;
    if (SaveWin::ask(this) == SaveWin::Answer::Save) {
        const int tab = TabPop->listIndex();
        const int row = RubPop->listIndex();
        // A full register has been shown; the card stays on screen.
        saved = FunctionQuickSave().ok();
        if (saved && m_mode != Mode::Searching) {
            TabPop->setListIndex(tab);
            RubPop->setListIndex(row);
        } else if (saved) {
            LastTab = -1;
            RubPop->setListIndex(-1);
        }
    } else {
        discardChanges();
    }
    // The new card's question is answered; a search goes on until its
    // window is.
    if (m_mode == Mode::NewCard)
        setMode(Mode::Browsing);
    return saved;
}

void MainWin::discardChanges()
{
    m_editor.markClean();
    if (showsStoredCard()) {
        if (m_mode != Mode::NewCard) {
            // The stored version of the card on screen. Not the card behind
            // the headline row: headlines equal but for case share a row,
            // and the rows after theirs point at other cards.
            const int slot = currentSlot();
            if (slot >= 1 && slot <= Store.Poster)
                m_editor.showCard({slot, card::headline(Store.Post[slot]), card::text(Store.Post[slot])});
        }
        if (m_mode == Mode::Searching) {
            m_editor.clear();
            RubPop->setListIndex(-1);
            LastTab = -1;
            m_editor.setShownSlot(0);
        }
    } else if (m_mode == Mode::Searching) {
        m_editor.clear();
        RubPop->setListIndex(-1);
    }
}

void MainWin::FunctionRemove()
{
    const int slot = currentSlot();
    if (!showsStoredCard() || slot < 1 || slot > Store.Poster)
        return;
    const int countBefore = Store.PostCnt;
    m_register.removeCard(slot);
    BuildTabPop();
    RubPop->deleteAllRows();
    RubPop->setEnabled(false);
    m_editor.setRemovable(false);
    m_editor.clear();
    m_editor.setShownSlot(0);
    if (countBefore == 1)
        m_commands.setEnabled(CommandState::Command::Print, false);
    setTitleFromStore();
}

void MainWin::Update()
{
    const int slot = currentSlot();
    if (slot < 1 || slot > Store.Poster)
        return;
    // A card with a slot of its own is stored there: never refused.
    (void)m_register.storeCard(editorCard());
}

void MainWin::storeEditorCard()
{
    const bool isNew = !showsStoredCard();
    // Every caller checked for room first; a refused card stays unsaved.
    const Result<int> slot = m_register.storeCard(editorCard());
    // From here the editor shows the stored card, whatever the buttons say.
    if (slot)
        m_editor.markStored();
    if (isNew && slot) {
        m_editor.setShownSlot(*slot);
        setTitleFromStore();
    }
}

bool MainWin::editorHoldsUnsavedCard() const
{
    return m_editor.holdsUnsavedCard();
}

void MainWin::NewButt_Action()
{
    // A card that could not be saved stays on screen.
    (void)startNewCard();
}

bool MainWin::startNewCard()
{
    setMode(Mode::NewCard);
    if (!askToSaveChanges())
        return false;
    FunctionNew();
    return true;
}

void MainWin::SaveButton_Action()
{
    m_editor.disableSave();
    FunctionSave();
}

void MainWin::RemoveButton_Action()
{
    if (!m_removeWin) {
        m_removeWin = new RemoveWin(this);
        m_removeWin->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_removeWin, &QDialog::finished, this, [this](int result) {
            m_removeWin.clear();
            if (result == QDialog::Accepted)
                FunctionRemove();
        });
    }
    m_removeWin->open();
}

void MainWin::SearchButton_Action()
{
    requestSearch();
}

void MainWin::requestSearch()
{
    setMode(Mode::Searching);
    if (!askToSaveChanges()) {
        setMode(Mode::Browsing);
        return;
    }
    m_commands.askForSearchWindow();
}
