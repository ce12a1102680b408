#pragma once

// Helpers for tests that drive the real program: start it as the desktop
// would, send keys to the window, answer its modal windows, and read the
// files it writes back as bytes.

#include "app/app.h"
#include "browser/mainwin.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

namespace scenario {

// --- files -----------------------------------------------------------------
bool runningAsRoot();
// A fresh folder under the test's private HOME.
QString freshFolder();
// Puts a plain file where the folder `path` was, so that nothing can be
// written into it; the folder comes back, empty, when the guard goes.
// Only ever a folder of the test's own private folders.
[[nodiscard]] std::shared_ptr<void> blockFolder(const QString &path);
// False, after saying why on standard error, when the home or the XDG
// folders are the user's own: the tests remove and block folders there.
bool homeIsPrivate();
// Writes cards ("headline∆text", text lines joined by "\r") as a register
// file: Mac OS Roman, each card ended by CR.
QString writeRegister(const QString &path, const QStringList &cardStrings);
QByteArray readBytes(const QString &path);
// The cards of a register file as the program would read them.
QStringList readCards(const QString &path);
QString preferencesPath();
QStringList preferenceLines();
// Writes a preferences file of these lines (CR-terminated).
void writePreferences(const QStringList &lines);
void removePreferences();

// --- the program ---------------------------------------------------------
App *app();
// Starts as the desktop does: one open-document event per path, or the
// new-document event when there are none. Returns the main window, shown
// and active.
MainWin *start(const QStringList &paths = {});
// Closes the main window as the close box does and waits until it is gone.
void closeMainWindow();
// Closes the main window answering "Don't save" to whatever closing asks,
// so that a test that failed half-way leaves nothing behind.
void closeWithoutSaving();

// Points the program at the Word readers' module of this build, which is
// not beside the test programs.
void useBuiltWordReaders();

// Writes a register named "Register" in a fresh folder and opens it.
MainWin *openRegister(const QStringList &cards, QString *path = nullptr);

// --- the main window's controls -----------------------------------------
// Found by their object names, as a user's tools would find them.
struct Controls {
#define PINAFILE_DECLARE_CONTROL(Class, name) Class *name = nullptr;
    PINAFILE_MAINWIN_CONTROLS(PINAFILE_DECLARE_CONTROL)
#undef PINAFILE_DECLARE_CONTROL
};
Controls ui(const MainWin *main);

// A control of any window by its object name; a test that cannot find it
// stops there.
template<typename Control>
Control *named(const QObject *window, const char *name)
{
    auto *found = window->findChild<Control *>(QLatin1StringView(name));
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(window->objectName()), Control::staticMetaObject.className(), name);
    return found;
}

// --- keys and mouse ------------------------------------------------------
// Keys go to the window, so the focus decides which control gets them.
void press(MainWin *main, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void pressKeypadEnter(MainWin *main);
void type(MainWin *main, const QString &text);
// Keys for any character, "∆" included, straight to this widget.
void typeInto(QWidget *widget, const QString &text);
void click(QWidget *widget);
void focusTextarea(MainWin *main);
// Appends to the text of the card on screen, leaving it unsaved.
void editShownCard(MainWin *main, const QString &more);
// Removes the card on screen through the remove window, as the user does.
void removeShownCard(MainWin *main);
// The row texts of a popup.
QStringList rows(const Popup *popup);
// Chooses a popup row with the mouse: pointer over the popup, list opened,
// row clicked.
void chooseWithMouse(Popup *popup, int row);

// --- windows ---------------------------------------------------------------
// The shown window of this class, if any.
template<typename Window>
Window *openWindow()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// --- modal windows -------------------------------------------------------
// Queues an answer for the next modal window whose object name matches
// ("SaveWin", "NameWIn", "Problem" for a message box ...). The action runs
// while the window is up; it must close it (click a button).
void whenModal(const QString &objectName, std::function<void(QDialog *)> action);
// Convenience: click the button with this object name (or caption).
void whenModalClick(const QString &objectName, const QString &button);
// Answers still waiting for a window that never came.
int pendingAnswers();
// Drops the answers still waiting, so that one failed test cannot answer
// the windows of the next.
void forgetAnswers();
// Message boxes that came without a queued answer; they are closed with OK
// so that no test hangs, and their texts are kept here.
QStringList unexpectedMessages();
void clearUnexpectedMessages();
// The texts of every message box answered so far (text + informative text).
QStringList shownMessages();
// Expects a message box about a failure next and answers it with OK.
void expectProblem();
bool anyMessageMentions(const QString &text);

} // namespace scenario

// A test main that builds the real application object.
#define PINAFILE_SCENARIO_MAIN(TestClass)                                                                  \
    int main(int argc, char *argv[])                                                                       \
    {                                                                                                      \
        if (!scenario::homeIsPrivate())                                                                    \
            return 2;                                                                                      \
        App app(argc, argv);                                                                               \
        scenario::useBuiltWordReaders();                                                                   \
        TestClass test;                                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&test, argc, argv);                                                            \
    }
