#include "search/searchwin.h"
#include "browser/mainwin.h"
#include "dialogs/dialoglayout.h"
#include "store/cardstring.h"

SearchWin::SearchWin()
    : SingleDialog(MainWin::exists() ? MainWin::instance() : nullptr)
{
    dialoglayout::setUp(this, "SearchWin", tr("Search"), {330, 150}, false);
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
    connect(Begin, &QPushButton::clicked, this, &SearchWin::Begin_Action);
    connect(Avbryt, &QPushButton::clicked, this, &SearchWin::Avbryt_Action);
}

void SearchWin::Event_Open()
{
    dialoglayout::placeOverMainWindow(this);
    EditField1->setFocus();
}

void SearchWin::paintEvent(QPaintEvent *)
{
    dialoglayout::paintIcon(this, toolkit::Icon::Note, {20, 18});
}

void SearchWin::Begin_Action()
{
    MainWin *main = MainWin::instance();
    main->SearchWord = EditField1->text();
    if (main->SearchWord.isEmpty())
        main->SearchWord = QString(card::AllCards);
    main->FunctionSearch();
    accept();
}

void SearchWin::Avbryt_Action()
{
    MainWin *main = MainWin::instance();
    main->SearchWord.clear();
    if (!main->info->text().isEmpty()) {
        main->RubOverride = true;
        main->TabPop->setListIndex(main->LastTab);
    } else {
        main->TabPop->setListIndex(-1);
    }
    main->Rubrik->setFocus(Qt::OtherFocusReason);
    reject();
}

void SearchWin::Event_Close()
{
    MainWin *main = MainWin::instance();
    main->Search = false;
    main->NewPost = false;
}
