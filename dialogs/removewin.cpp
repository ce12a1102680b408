#include "dialogs/removewin.h"
#include "browser/mainwin.h"
#include "dialogs/dialoglayout.h"

RemoveWin::RemoveWin()
    : SingleDialog(MainWin::exists() ? MainWin::instance() : nullptr)
{
    dialoglayout::setUp(this, "RemoveWin", QStringLiteral("Warning! "), {269, 125});
    StaticText1 = dialoglayout::label(
        this, "StaticText1", tr("A removed card is not recoverable! Do you really want to remove this card?"),
        {67, 17, 182, 46});
    CancelButton = dialoglayout::button(this, "CancelButton", tr("Cancel"), {67, 81, 75, 21});
    OKButton = dialoglayout::button(this, "OKButton", tr("Remove"), {164, 81, 75, 21});
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &RemoveWin::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &RemoveWin::CancelButton_Action);
}

void RemoveWin::Event_Open()
{
    dialoglayout::placeOverMainWindow(this);
}

void RemoveWin::paintEvent(QPaintEvent *)
{
    dialoglayout::paintIcon(this, toolkit::Icon::Caution, {20, 15});
}

void RemoveWin::OKButton_Action()
{
    MainWin::instance()->FunctionRemove();
    accept();
}

void RemoveWin::CancelButton_Action()
{
    reject();
}
