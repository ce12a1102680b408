#include "dialogs/savewin.h"
#include "browser/mainwin.h"
#include "dialogs/dialoglayout.h"
#include "store/cardstring.h"

SaveWin::SaveWin()
    : SingleDialog(MainWin::exists() ? MainWin::instance() : nullptr)
{
    dialoglayout::setUp(this, "SaveWin", QStringLiteral(" Varning "), {309, 109}, false);
    StaticText1 = dialoglayout::label(this, "StaticText1",
                                      tr("You have made changes in this card,\ndo you wish to save the changes?"),
                                      {67, 17, 229, 42});
    CancelButton = dialoglayout::button(this, "CancelButton", tr("Don't save"), {67, 64, 94, 21});
    OKButton = dialoglayout::button(this, "OKButton", tr("Save"), {199, 64, 80, 21});
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &SaveWin::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &SaveWin::CancelButton_Action);
}

void SaveWin::Event_Open()
{
    dialoglayout::placeOverMainWindow(this);
}

void SaveWin::paintEvent(QPaintEvent *)
{
    dialoglayout::paintIcon(this, toolkit::Icon::Stop, {20, 15});
}

void SaveWin::OKButton_Action()
{
    MainWin *main = MainWin::instance();
    const int tab = main->TabPop->listIndex();
    const int row = main->RubPop->listIndex();
    main->FunctionQuickSave();
    if (!main->Search) {
        main->TabPop->setListIndex(tab);
        main->RubPop->setListIndex(row);
    } else {
        main->LastTab = -1;
        main->RubPop->setListIndex(-1);
    }
    accept();
}

void SaveWin::CancelButton_Action()
{
    MainWin *main = MainWin::instance();
    main->SaveButton->setEnabled(false);
    if (!main->info->text().isEmpty()) {
        if (!main->NewPost) {
            // The stored version of the card of the selected headline row.
            bool ok = false;
            const int slot = main->Sorter.cell(main->RubPop->listIndex(), 1).toInt(&ok);
            if (ok && slot >= 1 && slot <= main->Store.Poster) {
                const QString &cardString = main->Store.Post[slot];
                main->Rubrik->setFieldText(card::headline(cardString));
                main->Textarea->setFieldText(card::text(cardString));
            }
        }
        if (main->Search) {
            main->Textarea->setFieldText(QString());
            main->Rubrik->setFieldText(QString());
            main->RubPop->setListIndex(-1);
            main->LastTab = -1;
            main->info->clear();
        }
    } else if (main->Search) {
        main->Textarea->setFieldText(QString());
        main->Rubrik->setFieldText(QString());
        main->RubPop->setListIndex(-1);
    }
    done(QDialog::Rejected);
}

void SaveWin::reject()
{
    // No way around the question: Escape must not leave the edits
    // half-handled while the command that asked goes on.
}

void SaveWin::Event_Close()
{
    MainWin *main = MainWin::instance();
    if (!main->Search)
        main->NewPost = false;
}
