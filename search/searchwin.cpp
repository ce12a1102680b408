/*
 * Shows a small dialog asking for the text to search for: a label, a bold entry field, and Cancel
 * and Search.. buttons that reject and accept. Its owner reads searchText once finished is
 * emitted; paintEvent only draws the note icon.
 */
#include "search/searchwin.h"
#include "dialogs/dialoglayout.h"

SearchWin::SearchWin(QWidget *parent)
    : QDialog(parent)
{
    dialoglayout::setUp(this, "SearchWin", tr("Search"), {330, 150}, false);
    // Modal to the main window only: the cards must not change under a
    // half-finished search.
    setWindowModality(Qt::WindowModal);
    StaticText1 = dialoglayout::label(
        this, "StaticText1",
        tr("Type any text to search for... \nPinafile will find all cards containing the text..."),
        {67, 17, 223, 56});
    EditField1 = dialoglayout::field(this, "EditField1", {67, 76, 236, 22});
    EditField1->setAccessibleName(tr("Search text"));
    QFont bold = EditField1->font();
    bold.setBold(true);
    EditField1->setFont(bold);
    Avbryt = dialoglayout::button(this, "Avbryt", tr("Cancel"), {67, 111, 80, 21});
    Begin = dialoglayout::button(this, "Begin", tr("Search.."), {221, 111, 80, 21});
    Begin->setDefault(true);
    connect(Begin, &QPushButton::clicked, this, &QDialog::accept);
    connect(Avbryt, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this] { dialoglayout::returnToParent(this); });
    dialoglayout::placeOverParent(this);
    // Focus starts in the field, and Return presses the default Search.. button.
    EditField1->setFocus();
}

QString SearchWin::searchText() const
{
    // The text as typed, possibly empty; what an empty text means is left to the caller.
    return EditField1->text();
}

void SearchWin::paintEvent(QPaintEvent *)
{
    dialoglayout::paintIcon(this, toolkit::Icon::Note, {20, 18});
}
