#pragma once

#include "store/register.h"

class Arrow;
class Label;
class QPushButton;
class TextArea;
class TextField;

// The card on screen: the headline and text fields, the slot of the stored
// card they show (kept in the hidden `info` label too), whether the user
// edited them since, and the saved or unsaved indication of the Save button
// and the arrows. The indication is for the eye only: whether the card is
// unsaved is the register's answer to card().
class CardEditor
{
public:
    struct Controls {
        TextField *headline = nullptr;
        TextArea *text = nullptr;
        Label *slotLabel = nullptr;
        QPushButton *saveButton = nullptr;
        QPushButton *removeButton = nullptr;
        Arrow *newArrow = nullptr;
        Arrow *saveArrow = nullptr;
    };
    void attach(const Controls &controls) { m_controls = controls; }

    // The slot of the stored card in the fields; 0 while they hold a new
    // card or none.
    int shownSlot() const { return m_shownSlot; }
    bool showsStoredCard() const { return m_shownSlot > 0; }
    void setShownSlot(int slot);

    // The card in the fields, as a value.
    EditorCard card() const;

    // The user changed the card: Save on, Remove off, the save arrow shown.
    void showUnsaved();
    // The card is as stored: Save off, Remove on, the new-card arrow shown.
    void showSaved();
    // The fields hold the stored card, or none: Save off.
    void markClean();
    // The card was stored: what the user typed is in the register now.
    void markStored() { m_edited = false; }

private:
    Controls m_controls;
    int m_shownSlot = 0;
    // Whether the user has edited the card since it was shown or stored;
    // handed to the register with the card.
    bool m_edited = false;
};
