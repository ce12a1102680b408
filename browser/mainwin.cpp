#include "browser/mainwin.h"
#include "app/app.h"
#include "dialogs/namewin.h"
#include "dialogs/savewin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

MainWin *MainWin::instance()
{
    return SingleInstance<MainWin>::instance();
}

bool MainWin::exists()
{
    return SingleInstance<MainWin>::exists();
}

MainWin::MainWin()
{
    setObjectName(QStringLiteral("MainWin"));
    createControls();
    wireHandlers();
    AddMenuHandlers();
}

MainWin::~MainWin() = default;

void MainWin::setTitleFromStore()
{
    setWindowTitle(QStringLiteral(" %1 (%2) ").arg(RegName).arg(Store.PostCnt));
}

void MainWin::Event_Open()
{
    hide();
    FilePath.clear();
    Store.clear();
    TxtSize = 10;
    TxtStil = QStringLiteral("Geneva");
    UpperMarg = 45;
    LeftMarg = 65;
    LoadSettings();
    if (TxtSize < 9 || TxtSize > 18)
        TxtSize = 10;
    BuildTabPop();
    RegName = tr("New file");
    RubPop->setEnabled(false);
    SearchWord.clear();
    Textarea->setInsertionPoint(0);
    Textarea->setFieldText(QString());
    Textarea->setTextStyle(TxtStil, TxtSize);
    CreateFontMenu();
    UpdateMenus();
    enableDrops();
}

void MainWin::Event_Resized()
{
    if (RubPop->listIndex() < 0)
        RubPop->setEnabled(false);
}

bool MainWin::Event_CancelClose()
{
    if (SaveButton->isEnabled())
        SaveWin::instance()->exec();
    if (FilePath.isEmpty() && Store.PostCnt >= 1)
        NameWIn::instance()->exec();
    return false;
}

void MainWin::Event_Close()
{
    SaveSettings();
    App::quitProgram();
}

void MainWin::closeEvent(QCloseEvent *event)
{
    // Qt may ask twice (window system and quit); the questions come once.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    if (Event_CancelClose()) {
        m_closing = false;
        event->ignore();
        return;
    }
    Event_Close();
    event->accept();
}

void MainWin::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Event_Resized();
}
