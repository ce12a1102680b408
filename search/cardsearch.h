#pragma once

#include <QObject>
#include <QPointer>

class CardWindow;
class SearchWin;

// Finding every card that holds a text: the search window, and the list of
// the cards found, shown in the window's headline popup. Built on the
// window and owned by it; the window's command state asks for the search
// window.
class CardSearch : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardSearch)

public:
    explicit CardSearch(CardWindow *main);

    // Shows the search window, window-modal; its answer comes to
    // searchAnswered.
    void openSearchWindow();
    void searchAnswered(bool begin, const QString &text);
    // Lists the cards holding the word in the window's headline popup; the
    // all-cards marker lists every card.
    void FunctionSearch(const QString &word);

private:
    CardWindow *m_main;
    QPointer<SearchWin> m_searchWin;
};
