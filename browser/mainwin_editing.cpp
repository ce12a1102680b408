// Noticing edits, and the four card operations: new, save, quick save, remove.
#include "browser/mainwin.h"
#include "dialogs/removewin.h"
#include "dialogs/savewin.h"
#include "store/cardstring.h"

#include <QScopedValueRollback>

namespace {
const QColor FocusBorder(100, 155, 255);
const QColor PlainBorder(127, 127, 127);

void showFocusFrame(Shape *frame, bool focused)
{
    frame->setBorderWidth(focused ? 2 : 1);
    frame->setBorderColor(focused ? FocusBorder : PlainBorder);
}
} // namespace

void MainWin::Textarea_TextChange()
{
    if (!InTextArea || Rubrik->fieldText().isEmpty())
        return;
    const QString joined = Rubrik->fieldText() + card::Delta + Textarea->fieldText();
    if (joined != Store.slot(currentSlot())) {
        m_editor.showUnsaved();
    } else {
        m_editor.showSaved();
    }
}

void MainWin::Rubrik_TextChange()
{
    if (CurField != Field::Headline)
        return;
    const QString headline = Rubrik->fieldText();
    const QString joined = headline + card::Delta + Textarea->fieldText();
    if (joined != Store.slot(currentSlot())) {
        // Several pasted lines: the first stays the headline, the rest
        // becomes the whole text.
        const qsizetype lineBreak = headline.indexOf(card::LineBreak);
        if (lineBreak >= 0) {
            Rubrik->setFieldText(headline.left(lineBreak));
            Textarea->setInsertionPoint(0);
            Textarea->setFieldText(QString());
            Textarea->setTextStyle(Prefs.TxtStil, Prefs.TxtSize);
            Textarea->insertText(headline.mid(lineBreak + 1));
        }
    }
    if (!Rubrik->fieldText().isEmpty()) {
        m_editor.showUnsaved();
    } else {
        m_editor.showSaved();
    }
}

bool MainWin::Textarea_KeyDown(QChar key)
{
    InTextArea = true;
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

void MainWin::Rubrik_GotFocus()
{
    CurField = Field::Headline;
    showFocusFrame(RoundRectangle1, true);
}

void MainWin::Rubrik_LostFocus()
{
    CurField = Field::None;
    showFocusFrame(RoundRectangle1, false);
}

void MainWin::Textarea_GotFocus()
{
    CurField = Field::Text;
    InTextArea = true;
    showFocusFrame(RoundRectangle2, true);
}

void MainWin::Textarea_LostFocus()
{
    CurField = Field::None;
    InTextArea = false;
    showFocusFrame(RoundRectangle2, false);
}

void MainWin::Rubrik_MouseMove(int, int)
{
    Rubrik->setCursor(Qt::IBeamCursor);
}

void MainWin::Rubrik_MouseExit()
{
    Rubrik->unsetCursor();
}

void MainWin::Textarea_MouseMove(int x, int)
{
    Textarea->viewport()->setCursor(x > Textarea->width() ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void MainWin::Textarea_MouseExit()
{
    Textarea->viewport()->setCursor(Qt::ArrowCursor);
}

void MainWin::saveOrStartNew()
{
    if (editorHoldsUnsavedCard()) {
        SaveButton->setEnabled(false);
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
    Rubrik->setFieldText(QString());
    Textarea->setFieldText(QString());
    Rubrik->setFocus(Qt::OtherFocusReason);
    RemoveButton->setEnabled(false);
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
    if (!mayWriteRegister())
        return;
    if (!showsStoredCard() && Store.isFull()) {
        showCapacityMessage();
        m_editor.showUnsaved();
        return;
    }
    {
        // The lists are rebuilt and the editor emptied: no card is chosen.
        const QScopedValueRollback building(JustBuilding, true);
        storeEditorCard();
        BuildTabPop();
        TabPop->setListIndex(-1);
        RubPop->setEnabled(false);
        m_editor.setShownSlot(0);
        Rubrik->setFieldText(QString());
        Textarea->setFieldText(QString());
        Rubrik->setFocus(Qt::OtherFocusReason);
        RubPop->setListIndex(-1);
        PrintButton->setEnabled(true);
        m_editor.markClean();
        SaveArrow->setVisible(false);
        NewArrow->setVisible(true);
    }
    // A register that could not be written has been reported; the card is
    // stored in the open register, which stays unsaved until a write holds it.
    (void)SaveSettings();
}

bool MainWin::FunctionQuickSave()
{
    SaveButton->setEnabled(false);
    if (!showsStoredCard()) {
        if (Store.isFull()) {
            showCapacityMessage();
            m_editor.showUnsaved();
            return false;
        }
    }
    storeEditorCard();
    BuildTabPop();
    Rubrik->setFieldText(QString());
    Textarea->setFieldText(QString());
    m_editor.setShownSlot(0);
    return true;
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
        saved = FunctionQuickSave();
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
            if (slot >= 1 && slot <= Store.Poster) {
                Rubrik->setFieldText(card::headline(Store.Post[slot]));
                Textarea->setFieldText(card::text(Store.Post[slot]));
            }
        }
        if (m_mode == Mode::Searching) {
            Textarea->setFieldText(QString());
            Rubrik->setFieldText(QString());
            RubPop->setListIndex(-1);
            LastTab = -1;
            m_editor.setShownSlot(0);
        }
    } else if (m_mode == Mode::Searching) {
        Textarea->setFieldText(QString());
        Rubrik->setFieldText(QString());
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
    RemoveButton->setEnabled(false);
    Rubrik->setFieldText(QString());
    Textarea->setFieldText(QString());
    m_editor.setShownSlot(0);
    if (countBefore == 1)
        PrintButton->setEnabled(false);
    setTitleFromStore();
}

void MainWin::Update()
{
    const int slot = currentSlot();
    if (slot < 1 || slot > Store.Poster)
        return;
    m_register.storeCard(editorCard());
}

void MainWin::storeEditorCard()
{
    const bool isNew = !showsStoredCard();
    const int slot = m_register.storeCard(editorCard());
    // From here the editor shows the stored card, whatever the buttons say.
    if (slot > 0)
        m_editor.markStored();
    if (isNew && slot > 0) {
        m_editor.setShownSlot(slot);
        setTitleFromStore();
    }
}

bool MainWin::editorHoldsUnsavedCard() const
{
    return m_register.differsFromStored(editorCard());
}

void MainWin::NewButt_Action()
{
    setMode(Mode::NewCard);
    if (!askToSaveChanges())
        return;
    FunctionNew();
}

void MainWin::SaveButton_Action()
{
    SaveButton->setEnabled(false);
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
    emit searchWindowWanted();
}
