// Finding every card that holds a text.
#include "search/cardsearch.h"
#include "browser/cardwindow.h"
#include "search/searchwin.h"
#include "store/cardstring.h"

#include <QMainWindow>

CardSearch::CardSearch(CardWindow *main)
    : QObject(main->widget())
    , m_main(main)
{
    connect(&m_main->commands(), &CommandState::searchWindowWanted, this, &CardSearch::openSearchWindow);
}

void CardSearch::openSearchWindow()
{
    if (!m_searchWin) {
        m_searchWin = new SearchWin(m_main->widget());
        m_searchWin->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_searchWin, &QDialog::finished, this, [this](int result) {
            searchAnswered(result == QDialog::Accepted, m_searchWin->searchText());
            // Closed is gone: the next request builds a new window.
            m_searchWin.clear();
        });
    } else if (!m_searchWin->isVisible()) {
        // Its answer is being acted on; the search it asked for runs now.
        return;
    }
    m_searchWin->show();
    m_searchWin->raise();
    m_searchWin->activateWindow();
}

void CardSearch::searchAnswered(bool begin, const QString &text)
{
    if (begin)
        FunctionSearch(text.isEmpty() ? QString(card::AllCards) : text);
    else
        m_main->returnToChosenTab();
    m_main->endSearch();
}

void CardSearch::FunctionSearch(const QString &word)
{
    // The all-cards marker is an empty word to the store: it is in every card.
    const bool everyCard = word == QString(card::AllCards);
    m_main->showFoundCards(word, m_main->reg().cards().slotsContaining(everyCard ? QString() : word));
}
