#pragma once

#include "store/versionedcards.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// Lists the cards that previous versions of the register hold and the
// register does not: headline, when the register last held it, and whether
// it was removed or changed since. Typing filters the list; accepted means
// put the chosen cards back. It never takes more cards than the register
// has room for.
class RemovedCardsWin : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemovedCardsWin)

public:
    // `room`: how many new cards the register can still take.
    RemovedCardsWin(QWidget *parent, const QString &registerName, const QList<versionedcards::Card> &cards,
                    int room, int unreadableVersions = 0);

    // The chosen cards, as indexes into the list given, in its order.
    QList<int> chosen() const;

    QLineEdit *FilterField = nullptr;
    QTreeWidget *CardList = nullptr;
    QPlainTextEdit *CardText = nullptr;
    QLabel *Explanation = nullptr;
    QPushButton *PutBackButton = nullptr;
    QPushButton *CloseButton = nullptr;

private:
    void fillList(const QList<versionedcards::Card> &cards);
    void applyFilter(const QString &typed);
    void showChosen();
    void putBack();
    QString roomText() const;

    int m_room;
    QList<versionedcards::Card> m_cards;
};
