/*
 * Connects the headline and text fields to CardEditor's handlers and keeps the shown slot, the
 * edited flag and which field has focus. A text change is judged by joining the headline, the
 * delta character and the text, and comparing the result with the register's string for the shown
 * slot. The saved or unsaved indication then switches the Save and Remove commands in the shared
 * CommandState and swaps the two arrows. attach must run before any other method, because every
 * method uses the stored control pointers.
 */
#include "browser/cardeditor.h"
#include "platform/fields.h"
#include "platform/shapes.h"
#include "store/cardstring.h"


namespace {
// A focused frame has a 2-pixel border in FocusBorder; an unfocused one has 1 pixel in
// PlainBorder.
const QColor FocusBorder(100, 155, 255);
const QColor PlainBorder(127, 127, 127);

void showFocusFrame(Shape *frame, bool focused)
{
    frame->setBorderWidth(focused ? 2 : 1);
    frame->setBorderColor(focused ? FocusBorder : PlainBorder);
}
} // namespace

CardEditor::CardEditor(const Register &reg, CommandState &commands, QObject *parent)
    : QObject(parent)
    , m_register(reg)
    , m_commands(commands)
{
}

void CardEditor::attach(const Controls &controls)
{
    // The controls are copied by value; the pointers are used later without any null check.
    m_controls = controls;
    TextArea *text = controls.text;
    TextField *headline = controls.headline;
    connect(text, &TextArea::textChange, this, &CardEditor::Textarea_TextChange);
    connect(text, &TextArea::gotFocus, this, &CardEditor::Textarea_GotFocus);
    connect(text, &TextArea::lostFocus, this, &CardEditor::Textarea_LostFocus);
    connect(text, &TextArea::mouseMove, this, &CardEditor::Textarea_MouseMove);
    connect(text, &TextArea::mouseExit, this, &CardEditor::Textarea_MouseExit);
    connect(headline, &TextField::textChange, this, &CardEditor::Rubrik_TextChange);
    connect(headline, &TextField::gotFocus, this, &CardEditor::Rubrik_GotFocus);
    connect(headline, &TextField::lostFocus, this, &CardEditor::Rubrik_LostFocus);
    connect(headline, &TextField::mouseMove, this, &CardEditor::Rubrik_MouseMove);
    connect(headline, &TextField::mouseExit, this, &CardEditor::Rubrik_MouseExit);
}

void CardEditor::setShownSlot(int slot)
{
    // Slots below 1 become 0 and leave the label blank; for example, -3 shows nothing.
    m_shownSlot = slot > 0 ? slot : 0;
    m_controls.slotLabel->setText(m_shownSlot > 0 ? QString::number(m_shownSlot) : QString());
}

EditorCard CardEditor::card() const
{
    return {m_shownSlot, m_controls.headline->fieldText(), m_controls.text->fieldText(), m_edited};
}

void CardEditor::showCard(const EditorCard &card)
{
    // The fields are filled before the undo histories are cleared, so loading the card cannot be
    // undone. A card that is not changed leaves the indication as it was.
    m_controls.headline->setFieldText(card.headline);
    putText(card.text);
    m_controls.text->setInsertionPoint(0);
    m_controls.headline->clearUndoHistory();
    m_controls.text->clearUndoHistory();
    setShownSlot(card.slot);
    if (card.changed)
        showUnsaved();
}

void CardEditor::putText(const QString &text)
{
    // The field is emptied and the style set before inserting, so the whole text goes in at
    // position 0 in the card style.
    m_controls.text->setInsertionPoint(0);
    m_controls.text->setFieldText(QString());
    m_controls.text->setTextStyle(m_textFamily, m_textPoints);
    m_controls.text->insertText(text);
}

void CardEditor::clear()
{
    m_controls.headline->setFieldText(QString());
    m_controls.text->setFieldText(QString());
}

void CardEditor::setTextStyle(const QString &family, int points)
{
    m_textFamily = family;
    m_textPoints = points;
    m_controls.text->setTextStyle(family, points);
}

void CardEditor::showUnsaved()
{
    m_edited = true;
    // Save and Remove are always opposites here; showSaved sets them the other way round.
    enable(CommandState::Command::SaveCard, true);
    enable(CommandState::Command::RemoveCard, false);
    m_controls.saveArrow->setVisible(true);
    m_controls.newArrow->setVisible(false);
}

void CardEditor::showSaved()
{
    m_edited = false;
    enable(CommandState::Command::SaveCard, false);
    enable(CommandState::Command::RemoveCard, true);
    m_controls.saveArrow->setVisible(false);
    m_controls.newArrow->setVisible(true);
}

void CardEditor::showNothingToSave()
{
    // markClean touches only Save, so Remove keeps its state.
    markClean();
    m_controls.saveArrow->setVisible(false);
    m_controls.newArrow->setVisible(true);
}

void CardEditor::disableSave()
{
    enable(CommandState::Command::SaveCard, false);
}

void CardEditor::markClean()
{
    m_edited = false;
    enable(CommandState::Command::SaveCard, false);
}

void CardEditor::setRemovable(bool removable)
{
    enable(CommandState::Command::RemoveCard, removable);
}

void CardEditor::focusHeadline()
{
    m_controls.headline->setFocus(Qt::OtherFocusReason);
}

void CardEditor::focusText()
{
    m_controls.text->setFocus(Qt::OtherFocusReason);
    m_controls.text->setInsertionPoint(0);
}

bool CardEditor::headlineIsEmpty() const
{
    return m_controls.headline->text().isEmpty();
}

bool CardEditor::textIsEmpty() const
{
    return m_controls.text->document()->isEmpty();
}

void CardEditor::selectAll()
{
    // The fields clip the length to their text.
    if (CurField == Field::Headline)
        m_controls.headline->select(0, 32767);
    else
        m_controls.text->select(0, 32767);
}

int CardEditor::textSelectionStart() const
{
    return m_controls.text->selStart();
}

int CardEditor::textSelectionLength() const
{
    return m_controls.text->selLength();
}

void CardEditor::selectText(int start, int length)
{
    m_controls.text->select(start, length);
}

void CardEditor::focusFieldUnder(const QObject *control)
{
    // The headline matches as a widget, but the text area matches through its viewport. Anything
    // else takes no focus.
    if (control == m_controls.headline)
        m_controls.headline->setFocus(Qt::MouseFocusReason);
    else if (control == m_controls.text->viewport())
        m_controls.text->setFocus(Qt::MouseFocusReason);
}

bool CardEditor::fieldsAreStored() const
{
    const QString joined = m_controls.headline->fieldText() + card::Delta + m_controls.text->fieldText();
    return joined == m_register.cards().slot(m_shownSlot);
}

void CardEditor::Textarea_TextChange()
{
    // Text edits count only after the text area has had focus or a key, and never while the
    // headline is empty.
    if (!InTextArea || m_controls.headline->fieldText().isEmpty())
        return;
    if (!fieldsAreStored())
        showUnsaved();
    else
        showSaved();
}

void CardEditor::Rubrik_TextChange()
{
    // Changes made while the headline lacks focus, such as those from showCard or clear, are
    // ignored.
    if (CurField != Field::Headline)
        return;
    const QString headline = m_controls.headline->fieldText();
    if (!fieldsAreStored()) {
        // Several pasted lines: the first stays the headline, the rest
        // becomes the whole text.
        const qsizetype lineBreak = headline.indexOf(card::LineBreak);
        // For example, a pasted "Milk\nEggs" leaves "Milk" as the headline and "Eggs" as the whole
        // text.
        if (lineBreak >= 0) {
            m_controls.headline->setFieldText(headline.left(lineBreak));
            putText(headline.mid(lineBreak + 1));
        }
    }
    // Any edit that leaves a headline is one, even back to the stored one.
    if (!m_controls.headline->fieldText().isEmpty())
        showUnsaved();
    else
        showSaved();
}

void CardEditor::Rubrik_GotFocus()
{
    CurField = Field::Headline;
    showFocusFrame(m_controls.headlineFrame, true);
}

void CardEditor::Rubrik_LostFocus()
{
    // Losing focus sets the field to None, so selectAll then selects in the text area.
    CurField = Field::None;
    showFocusFrame(m_controls.headlineFrame, false);
}

void CardEditor::Textarea_GotFocus()
{
    CurField = Field::Text;
    InTextArea = true;
    showFocusFrame(m_controls.textFrame, true);
}

void CardEditor::Textarea_LostFocus()
{
    CurField = Field::None;
    InTextArea = false;
    showFocusFrame(m_controls.textFrame, false);
}

void CardEditor::Rubrik_MouseMove(int, int)
{
    m_controls.headline->setCursor(Qt::IBeamCursor);
}

void CardEditor::Rubrik_MouseExit()
{
    m_controls.headline->unsetCursor();
}

void CardEditor::Textarea_MouseMove(int x, int)
{
    // The cursor becomes an arrow when x is past the text area's width, and an I-beam otherwise.
    m_controls.text->viewport()->setCursor(x > m_controls.text->width() ? Qt::ArrowCursor : Qt::IBeamCursor);
}

void CardEditor::Textarea_MouseExit()
{
    m_controls.text->viewport()->setCursor(Qt::ArrowCursor);
}
