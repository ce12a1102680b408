/*
 * Builds the save question at fixed places over its parent and turns how it ends into an Answer.
 * Only the Save button accepts, and Escape ends nothing because reject() is left empty.
 */
#include "dialogs/savewin.h"
#include "dialogs/dialoglayout.h"

SaveWin::SaveWin(QWidget *parent)
    : QDialog(parent)
{
    dialoglayout::setUp(this, "SaveWin", QStringLiteral(" Varning "), {309, 109}, false);
    StaticText1 = dialoglayout::label(this, "StaticText1",
                                      tr("You have made changes in this card,\ndo you wish to save the changes?"),
                                      {67, 17, 229, 42});
    CancelButton = dialoglayout::button(this, "CancelButton", tr("Don't save"), {67, 64, 94, 21});
    OKButton = dialoglayout::button(this, "OKButton", tr("Save"), {199, 64, 80, 21});
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Calls done() itself, because the overridden reject() does nothing and would leave this
    // button without effect.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    dialoglayout::placeOverParent(this);
}

SaveWin::Answer SaveWin::ask(QWidget *parent)
{
    SaveWin window(parent);
    const int result = window.exec();
    dialoglayout::returnToParent(&window);
    // Accepted comes only from the Save button, which Enter also presses as the default; Don't
    // save ends with Rejected.
    return result == QDialog::Accepted ? Answer::Save : Answer::DontSave;
}

void SaveWin::paintEvent(QPaintEvent *)
{
    dialoglayout::paintIcon(this, toolkit::Icon::Stop, {20, 15});
}

void SaveWin::reject()
{
    // Escape must not leave the edits half-handled while the command that
    // asked goes on.
}
