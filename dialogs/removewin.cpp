/*
 * Asks before a card is removed: Remove accepts, Cancel rejects, and Remove is the default so
 * Enter confirms. Whichever way the dialog closes, activation returns to the parent's window, and
 * a caution icon is painted left of the text.
 */
#include "dialogs/removewin.h"
#include "dialogs/dialoglayout.h"

RemoveWin::RemoveWin(QWidget *parent)
    : QDialog(parent)
{
    dialoglayout::setUp(this, "RemoveWin", QStringLiteral("Warning! "), {269, 125});
    StaticText1 = dialoglayout::label(
        this, "StaticText1", tr("A removed card is not recoverable! Do you really want to remove this card?"),
        {67, 17, 182, 46});
    CancelButton = dialoglayout::button(this, "CancelButton", tr("Cancel"), {67, 81, 75, 21});
    OKButton = dialoglayout::button(this, "OKButton", tr("Remove"), {164, 81, 75, 21});
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this] { dialoglayout::returnToParent(this); });
    dialoglayout::placeOverParent(this);
}

void RemoveWin::paintEvent(QPaintEvent *)
{
    // The icon is drawn at each repaint, beside the text, which starts at x 67.
    dialoglayout::paintIcon(this, toolkit::Icon::Caution, {20, 15});
}
