/*
 * Keeps one weak pointer to the newest MainWin, which both instance() functions return and the
 * constructor sets before it builds and wires its controls. Event_Open resets the window for a new
 * empty register from the preferences file, and the Qt event overrides handle closing, the first
 * show and resizing.
 */
#include "browser/mainwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {
QPointer<MainWin> &theMainWindow()
{
    // A QPointer becomes null when the window is destroyed, so instance() then returns null rather
    // than a dangling pointer.
    static QPointer<MainWin> window;
    return window;
}
} // namespace

MainWin *MainWin::instance()
{
    return theMainWindow();
}

CardWindow *CardWindow::instance()
{
    return MainWin::instance();
}

CardWindow *CardWindow::create()
{
    return new MainWin;
}

MainWin::MainWin()
{
    // Set first, so instance() already returns this window while the controls are being created
    // and wired.
    theMainWindow() = this;
    setObjectName(QStringLiteral("MainWin"));
    createControls();
    wireHandlers();
    wireCommandState();
}

MainWin::~MainWin() = default;

void MainWin::setTitleFromStore()
{
    setWindowTitle(QStringLiteral(" %1 (%2) ").arg(RegName).arg(Store.PostCnt));
}

void MainWin::setTextStyle(const QString &family, int points)
{
    Prefs.TxtStil = family;
    Prefs.TxtSize = points;
    m_editor.setTextStyle(Prefs.TxtStil, Prefs.TxtSize);
    m_commands.tellTextStyleChanged();
}

void MainWin::Event_Open()
{
    hide();
    FilePath.clear();
    m_register.startEmpty();
    Prefs = Preferences();
    LoadSettings();
    // A size outside 9 to 18 points, such as 24 read from the file, falls back to the default.
    if (Prefs.TxtSize < 9 || Prefs.TxtSize > 18)
        Prefs.TxtSize = Preferences::DefaultTxtSize;
    BuildTabPop();
    RegName = tr("New file");
    RubPop->setEnabled(false);
    SearchWord.clear();
    Textarea->setInsertionPoint(0);
    Textarea->setFieldText(QString());
    setTextStyle(Prefs.TxtStil, Prefs.TxtSize);
    whenShown([this] { tellNoteFromLastStop(); });
}

void MainWin::setPrintMargins(int upper, int left)
{
    Prefs.UpperMarg = upper;
    Prefs.LeftMarg = left;
}

void MainWin::setPageSetup(const QByteArray &setting)
{
    Prefs.Psetting = setting;
}

int MainWin::headlineRows() const
{
    return RubPop->rowCount();
}

bool MainWin::headlineChosen() const
{
    return RubPop->listIndex() >= 0;
}

void MainWin::Event_Resized()
{
    // With no headline row chosen (index -1), a resize leaves the headline popup disabled.
    if (RubPop->listIndex() < 0)
        RubPop->setEnabled(false);
}

void MainWin::closeEvent(QCloseEvent *event)
{
    // Qt may ask twice (window system and quit); the questions come once.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    if (!maybeSave(SavePolicy::Interactive)) {
        // Cleared again on refusal, so a later close asks anew.
        m_closing = false;
        event->ignore();
        return;
    }
    event->accept();
}

void MainWin::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Now that the frame is known, the whole of it must be on the screen.
    if (!m_placed) {
        // Set before placing, so only the first show moves the window.
        m_placed = true;
        placeOnScreen(geometry());
    }
}

void MainWin::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Event_Resized();
}
