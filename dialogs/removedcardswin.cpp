/*
 * Shows cards that earlier versions of a register hold and the register does not, and lets the
 * user choose some to put back. The constructor builds the explanation, a filter field and a split
 * of card list and card text. fillList then adds one row per card, storing the card's index so
 * each row maps back into m_cards. applyFilter hides rows, chosen collects the selected visible
 * rows, and showChosen updates the button and the text from them. putBack accepts only when the
 * choice fits m_room; the caller then reads chosen().
 */
#include "dialogs/removedcardswin.h"
#include "dialogs/dialoglayout.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using versionedcards::Card;

namespace {
// Column numbers of the tree, in the order of the header labels set in the constructor.
enum Column { Headline, LastHeld, Since };

QString explanation(const QString &registerName, qsizetype cards, int unreadableVersions)
{
    // With no cards, the text says all are present instead of explaining Put Back.
    QString text = cards == 0
        ? RemovedCardsWin::tr("Every card of the previous versions of “%1” is in the register.").arg(registerName)
        : RemovedCardsWin::tr("Cards that previous versions of “%1” hold and the register does not. Put Back "
                              "adds the chosen ones to the register as new cards, saved with its next save.")
              .arg(registerName);
    // Example: 3 unreadable versions append the plural sentence with 3; zero appends nothing.
    if (unreadableVersions == 1)
        text += QLatin1Char(' ')
            + RemovedCardsWin::tr("One previous version could not be read; its cards are not listed.");
    else if (unreadableVersions > 1)
        text += QLatin1Char(' ')
            + RemovedCardsWin::tr("%1 previous versions could not be read; their cards are not listed.")
                  .arg(unreadableVersions);
    return text;
}
} // namespace

RemovedCardsWin::RemovedCardsWin(QWidget *parent, const QString &registerName, const QList<Card> &cards, int room,
                                 int unreadableVersions)
    : QDialog(parent)
    , m_room(room)
    , m_cards(cards)
{
    setObjectName(QStringLiteral("RemovedCardsWin"));
    setWindowTitle(tr("Removed and Changed Cards of “%1”").arg(registerName));
    auto *layout = new QVBoxLayout(this);
    Explanation = new QLabel(explanation(registerName, cards.size(), unreadableVersions), this);
    Explanation->setObjectName(QStringLiteral("Explanation"));
    Explanation->setWordWrap(true);
    layout->addWidget(Explanation);

    FilterField = new QLineEdit(this);
    FilterField->setObjectName(QStringLiteral("FilterField"));
    FilterField->setAccessibleName(tr("Filter"));
    FilterField->setPlaceholderText(tr("Type to filter by headline or text"));
    FilterField->setClearButtonEnabled(true);
    layout->addWidget(FilterField);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("CardSplit"));
    CardList = new QTreeWidget(split);
    CardList->setObjectName(QStringLiteral("CardList"));
    CardList->setAccessibleName(tr("Removed and changed cards"));
    CardList->setRootIsDecorated(false);
    CardList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CardList->setHeaderLabels({tr("Headline"), tr("Last held"), tr("Since")});
    CardText = new QPlainTextEdit(split);
    CardText->setObjectName(QStringLiteral("CardText"));
    CardText->setAccessibleName(tr("Card text"));
    CardText->setReadOnly(true);
    // At three to one, the list takes about three quarters of the splitter's extra height.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // Stretch 1 gives the splitter all the dialog's spare height.
    layout->addWidget(split, 1);
    fillList(cards);

    auto *buttons = new QDialogButtonBox(this);
    PutBackButton = buttons->addButton(tr("Put Back"), QDialogButtonBox::AcceptRole);
    PutBackButton->setObjectName(QStringLiteral("PutBackButton"));
    PutBackButton->setAccessibleName(tr("Put Back"));
    PutBackButton->setDefault(true);
    CloseButton = buttons->addButton(QDialogButtonBox::Close);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAccessibleName(tr("Close"));
    layout->addWidget(buttons);

    connect(FilterField, &QLineEdit::textChanged, this, &RemovedCardsWin::applyFilter);
    connect(CardList, &QTreeWidget::itemSelectionChanged, this, &RemovedCardsWin::showChosen);
    // Activating a row, by double-click or Enter, goes through the same room check as the button.
    connect(CardList, &QTreeWidget::itemActivated, this, &RemovedCardsWin::putBack);
    // accepted is routed to putBack rather than accept, so the room check can keep the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, &RemovedCardsWin::putBack);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This runs for every way the dialog closes: Put Back, Close or Escape.
    connect(this, &QDialog::finished, this, [this] { dialoglayout::returnToParent(this); });
    // The selection made in fillList came before the selection signal was connected, so the text
    // and button are set here once.
    showChosen();
    FilterField->setFocus();
    resize(560, 440);
}

void RemovedCardsWin::fillList(const QList<Card> &cards)
{
    const QLocale locale;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const Card &card = cards.at(i);
        // Any Since value other than Removed is shown as changed.
        const QString since = card.since == Card::Since::Removed ? tr("removed") : tr("changed");
        auto *row = new QTreeWidgetItem(
            CardList, {card.headline, locale.toString(card.lastHeld.toLocalTime(), QLocale::ShortFormat), since});
        // The row's position in the given list, used by applyFilter, chosen and showChosen to find
        // its card in m_cards.
        row->setData(Headline, Qt::UserRole, i);
    }
    CardList->header()->setSectionResizeMode(Headline, QHeaderView::Stretch);
    CardList->header()->setSectionResizeMode(LastHeld, QHeaderView::ResizeToContents);
    CardList->header()->setSectionResizeMode(Since, QHeaderView::ResizeToContents);
    // With no cards, nothing becomes current and Put Back stays disabled.
    if (CardList->topLevelItemCount() > 0)
        CardList->setCurrentItem(CardList->topLevelItem(0));
}

void RemovedCardsWin::applyFilter(const QString &typed)
{
    QTreeWidgetItem *firstShown = nullptr;
    for (int i = 0; i < CardList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = CardList->topLevelItem(i);
        const Card &card = m_cards.at(row->data(Headline, Qt::UserRole).toInt());
        // An empty filter matches every card, so clearing the field shows all rows again.
        const bool shown = card.headline.contains(typed, Qt::CaseInsensitive)
            || card.text.contains(typed, Qt::CaseInsensitive);
        row->setHidden(!shown);
        // A hidden card is never put back unseen.
        if (!shown)
            row->setSelected(false);
        if (shown && !firstShown)
            firstShown = row;
    }
    // When the filter leaves nothing selected, the first matching row becomes current; with no
    // match nothing does, and Put Back is disabled.
    if (CardList->selectedItems().isEmpty() && firstShown)
        CardList->setCurrentItem(firstShown);
    showChosen();
}

QList<int> RemovedCardsWin::chosen() const
{
    QList<int> indexes;
    for (int i = 0; i < CardList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = CardList->topLevelItem(i);
        // Rows are in the given list's order, so the indexes come out ascending.
        if (row->isSelected() && !row->isHidden())
            indexes.append(row->data(Headline, Qt::UserRole).toInt());
    }
    return indexes;
}

void RemovedCardsWin::showChosen()
{
    const QList<int> indexes = chosen();
    PutBackButton->setEnabled(!indexes.isEmpty());
    // Lines of a card end in CR, which the text box does not break at.
    QString text = indexes.size() == 1 ? m_cards.at(indexes.constFirst()).text : QString();
    CardText->setPlainText(text.replace(u'\r', u'\n'));
}

void RemovedCardsWin::putBack()
{
    const QList<int> indexes = chosen();
    if (indexes.isEmpty())
        return;
    // All or none: half of a choice carried out would leave the user to
    // find out which cards came back. The choice stays for a smaller one.
    if (indexes.size() > m_room) {
        // Example: with room 2 and 3 cards chosen, the message says 3 cards are chosen under "Only
        // 2 more cards fit", and the dialog stays open.
        toolkit::showProblem(this, roomText(), tr("%1 cards are chosen. A register holds at most %2 cards, removed "
                                                  "cards included until the register is opened again. Choose fewer "
                                                  "cards, or save the register and open it again to free the "
                                                  "places of removed cards.")
                                                   .arg(indexes.size())
                                                   .arg(CardStore::Capacity));
        return;
    }
    accept();
}

QString RemovedCardsWin::roomText() const
{
    // Zero and one get their own wording; any other room count takes the plural text.
    if (m_room == 0)
        return tr("The register is full: no card was put back.");
    if (m_room == 1)
        return tr("Only 1 more card fits in the register: no card was put back.");
    return tr("Only %1 more cards fit in the register: no card was put back.").arg(m_room);
}
