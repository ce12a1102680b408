#include "browser/cardeditor.h"
#include "platform/fields.h"
#include "platform/shapes.h"

#include <QPushButton>

void CardEditor::setShownSlot(int slot)
{
    m_shownSlot = slot > 0 ? slot : 0;
    m_controls.slotLabel->setText(m_shownSlot > 0 ? QString::number(m_shownSlot) : QString());
}

EditorCard CardEditor::card() const
{
    return {m_shownSlot, m_controls.headline->fieldText(), m_controls.text->fieldText(), m_edited};
}

void CardEditor::showUnsaved()
{
    m_edited = true;
    m_controls.saveButton->setEnabled(true);
    m_controls.removeButton->setEnabled(false);
    m_controls.saveArrow->setVisible(true);
    m_controls.newArrow->setVisible(false);
}

void CardEditor::showSaved()
{
    m_edited = false;
    m_controls.saveButton->setEnabled(false);
    m_controls.removeButton->setEnabled(true);
    m_controls.saveArrow->setVisible(false);
    m_controls.newArrow->setVisible(true);
}

void CardEditor::markClean()
{
    m_edited = false;
    m_controls.saveButton->setEnabled(false);
}
