// Finding a card by typing the first letters of its headline.
#include "browser/mainwin.h"

namespace {
const QColor FindingColor(200, 255, 255);
const QColor IdleColor(230, 230, 230);
} // namespace

bool MainWin::Hiddenfield_KeyDown(QChar key)
{
    // Enter saves or starts a card, while Return and Tab only move focus to the headline field.
    if (key == keys::Enter) {
        saveOrStartNew();
    } else if (key == keys::Return || key == keys::Tab) {
        Rubrik->setFocus(Qt::OtherFocusReason);
    } else if (key == keys::Up && RubPop->isEnabled()) {
        if (RubPop->listIndex() > 0)
            RubPop->setListIndex(RubPop->listIndex() - 1);
    } else if (key == keys::Down && RubPop->isEnabled()) {
        if (RubPop->listIndex() < RubPop->rowCount() - 1)
            RubPop->setListIndex(RubPop->listIndex() + 1);
    } else {
        // Typed letters build up uppercase in Query until Timer2 fires and clears it.
        Query += QString(key.toUpper());
        Rectangle1->setFillColor(FindingColor);
        StaticText1->setText(QStringLiteral("FIND: \"%1\"").arg(Query));
        // The first letter picks a tab row; from the second letter on, the first headline starting
        // with Query is chosen. For example, "B" selects tab B, then "BA" selects the first
        // headline beginning with "ba".
        if (Query.size() > 1) {
            // The timer is stopped here and started again below, so each key gives a full pause
            // before Query is forgotten.
            Timer2->setMode(Timer::Off);
            for (int row = 0; row < RubPop->rowCount(); ++row) {
                if (RubPop->rowText(row).left(Query.size()).compare(Query, Qt::CaseInsensitive) == 0) {
                    RubPop->setListIndex(row);
                    break;
                }
            }
        } else {
            const QString tab = QString(key.toUpper());
            for (int row = 0; row < TabPop->rowCount(); ++row) {
                if (TabPop->rowText(row) == tab) {
                    TabPop->setListIndex(row);
                    break;
                }
            }
        }
        Timer2->setMode(Timer::Single);
    }
    return true;
}

void MainWin::Hiddenfield_GotFocus()
{
}

void MainWin::Hiddenfield_LostFocus()
{
    Rectangle1->setFillColor(IdleColor);
}

// When the pause runs out, the query, the caption and the colour all return to idle.
void MainWin::Timer2_Action()
{
    Query.clear();
    StaticText1->setText(tr("Pinafile Multi-purpose Organizer"));
    Rectangle1->setFillColor(IdleColor);
}

// Clicking the caption shows an empty prompt and starts the timer, so the caption reverts if
// nothing is typed.
bool MainWin::StaticText1_MouseDown(int, int)
{
    Timer2->setMode(Timer::Single);
    StaticText1->setText(QStringLiteral("FIND: \"\""));
    Rectangle1->setFillColor(FindingColor);
    return false;
}

bool MainWin::Event_MouseDown(int, int)
{
    // Any click on the window sends focus to the hidden field, so the next keys go to
    // type-to-find.
    Hiddenfield->setFocus(Qt::MouseFocusReason);
    return false;
}
