// Putting back cards that previous versions of the register hold and the
// register no longer does.
#include "browser/mainwin.h"
#include "dialogs/removedcardswin.h"

void MainWin::showRemovedCards()
{
    // The cards put back are shown in the editor, in place of its card.
    if (!askToSaveChanges())
        return;
    int unreadable = 0;
    const QList<versionedcards::Card> cards =
        versionedcards::missingFromVersions(Store, m_register.versions().list(m_register.path()), &unreadable);
    RemovedCardsWin window(this, RegName, cards, CardStore::Capacity - Store.Poster, unreadable);
    if (window.exec() == QDialog::Accepted)
        putBackCards(cards, window.chosen());
}

void MainWin::putBackCards(const QList<versionedcards::Card> &cards, const QList<int> &chosen)
{
    QList<int> added;
    for (const int index : chosen) {
        const versionedcards::Card &card = cards.at(index);
        const Result<int> slot = m_register.storeCard({0, card.headline, card.text, true});
        // The window took no more than there was room for.
        Q_ASSERT(slot.ok());
        if (slot)
            added.append(*slot);
    }
    BuildTabPop();
    m_commands.setEnabled(CommandState::Command::Print, true);
    // Listed like found cards, so the user sees what came back.
    showFoundCards(QString(), added);
}
