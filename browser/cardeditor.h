#pragma once

#include "browser/commandstate.h"
#include "store/register.h"

#include <QObject>

class Arrow;
class Label;
class Shape;
class TextArea;
class TextField;

// The card on screen: the headline and text fields, the slot of the stored
// card they show (kept in the hidden `info` label too), what counts as an
// edit of them, and the saved or unsaved indication: the Save and Remove
// commands and the arrows. The indication is for the eye only: whether the
// card is unsaved is the register's answer to card().
class CardEditor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardEditor)

public:
    struct Controls {
        TextField *headline = nullptr;
        TextArea *text = nullptr;
        Shape *headlineFrame = nullptr;
        Shape *textFrame = nullptr;
        Label *slotLabel = nullptr;
        Arrow *newArrow = nullptr;
        Arrow *saveArrow = nullptr;
    };
    // Edits are compared with the cards of `reg`; Save and Remove are
    // enabled in `commands`.
    CardEditor(const Register &reg, CommandState &commands, QObject *parent = nullptr);
    // Takes the controls and runs the handlers of their events.
    void attach(const Controls &controls);

    // --- the card shown ----------------------------------------------------
    // The slot of the stored card in the fields; 0 while they hold a new
    // card or none.
    int shownSlot() const { return m_shownSlot; }
    bool showsStoredCard() const { return m_shownSlot > 0; }
    void setShownSlot(int slot);
    // The card in the fields, as a value.
    EditorCard card() const;
    // Whether the fields hold a card the register does not.
    bool holdsUnsavedCard() const { return m_register.differsFromStored(card()); }
    // Puts a card into the fields, the text in the card style with the
    // insertion point at its start; nothing typed before it can be undone.
    // A card with a slot is that stored card; a changed one shows as unsaved.
    void showCard(const EditorCard &card);
    // Both fields emptied, the headline first.
    void clear();
    // Card text in this font and size.
    void setTextStyle(const QString &family, int points);

    // --- the saved or unsaved indication ------------------------------------
    // The user changed the card: Save on, Remove off, the save arrow shown.
    void showUnsaved();
    // The card is as stored: Save off, Remove on, the new-card arrow shown.
    void showSaved();
    // Nothing to save: Save off and the new-card arrow shown; Remove as it was.
    void showNothingToSave();
    // Save off, and nothing else shown differently: the card is being
    // stored or put back, and what that sets off must not ask about it.
    void disableSave();
    // The fields hold the stored card, or none: Save off.
    void markClean();
    // The card was stored: what the user typed is in the register now.
    void markStored() { m_edited = false; }
    void setRemovable(bool removable);

    // --- focus ---------------------------------------------------------------
    // Which of the card's fields has the keyboard.
    enum class Field { None, Headline, Text };
    Field focusedField() const { return CurField; }
    void focusHeadline();
    // The text area takes the keyboard, the insertion point at its start.
    void focusText();
    bool headlineIsEmpty() const;
    bool textIsEmpty() const;
    // A key reached the text area; its changes count as edits from now on.
    void keyInText() { InTextArea = true; }
    // The focused field's text selected, as far as a field selects at once.
    void selectAll();
    // The text area's selection, and selecting in it.
    int textSelectionStart() const;
    int textSelectionLength() const;
    void selectText(int start, int length);
    // Text dragged onto a field goes in as an edit: the field takes the
    // focus first, as for typing.
    void focusFieldUnder(const QObject *control);

    // --- handlers of the fields' events --------------------------------------
    void Textarea_TextChange();
    void Rubrik_TextChange();
    void Textarea_GotFocus();
    void Textarea_LostFocus();
    void Rubrik_GotFocus();
    void Rubrik_LostFocus();
    void Textarea_MouseMove(int x, int y);
    void Rubrik_MouseMove(int x, int y);
    void Textarea_MouseExit();
    void Rubrik_MouseExit();

private:
    // Whether the fields as they stand are the card of the shown slot,
    // letter case included.
    bool fieldsAreStored() const;
    // The text area holds `text` alone, in the card style.
    void putText(const QString &text);

    void enable(CommandState::Command command, bool enabled) { m_commands.setEnabled(command, enabled); }

    const Register &m_register;
    CommandState &m_commands;
    Controls m_controls;
    int m_shownSlot = 0;
    // Whether the user has edited the card since it was shown or stored;
    // handed to the register with the card.
    bool m_edited = false;
    QString m_textFamily;
    int m_textPoints = 0;
    Field CurField = Field::None;
    bool InTextArea = false;
};
