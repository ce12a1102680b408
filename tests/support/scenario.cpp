/*
 * Helpers that drive the real application in tests. They write and read the program's files in Mac
 * OS Roman with a CR after each line, start the program through App::deliverDocuments, and send it
 * real key and mouse events. A single ModalWatcher, made on first use and never deleted, polls for
 * the active modal dialog every 5 ms. It answers each dialog from a first-in, first-out queue of
 * answers matched by object name. A message box with no queued answer is closed and its text
 * recorded. Tests queue answers with whenModal before the step that opens a dialog, and inspect
 * what was shown afterwards.
 */
#include "support/scenario.h"
#include "import/wordloader.h"
#include "store/macroman.h"
#include "store/registerfile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <unistd.h>

namespace scenario {

namespace {
// One queued reply: the dialog name that must match, and an action that is expected to close the
// dialog.
struct Answer {
    QString objectName;
    std::function<void(QDialog *)> action;
};

// answers is a queue, and only its head is ever compared. shown records every message box seen,
// while unexpected holds only those that had no answer.
struct ModalWatcher {
    QList<Answer> answers;
    QStringList unexpected;
    QStringList shown;
    QTimer timer;
    // The dialog the watcher is already acting on. The timer keeps firing inside the dialog's own
    // event loop, so without this guard one dialog could be answered twice. Being a QPointer, it
    // clears itself when that dialog is destroyed.
    QPointer<QWidget> handling;

    ModalWatcher()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }

    static QString messageText(QMessageBox *box)
    {
        return box->text() + QStringLiteral("\n") + box->informativeText();
    }

    void poll()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Nothing is done while there is no visible modal dialog, or when the active dialog is the
        // one already being handled.
        if (!dialog || !dialog->isVisible() || dialog == handling)
            return;
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box)
            shown.append(messageText(box));
        // A message box without an object name is given the name "Problem", which is what
        // expectProblem queues. Any other dialog keeps its own name, even when that name is empty.
        const QString name = box && dialog->objectName().isEmpty() ? QStringLiteral("Problem") : dialog->objectName();
        // When a different dialog comes first, the queued answer stays put for a later dialog. A
        // dialog that is not a message box and has no matching answer is left open.
        if (!answers.isEmpty() && answers.first().objectName == name) {
            const Answer answer = answers.takeFirst();
            handling = dialog;
            answer.action(dialog);
            return;
        }
        // Unexpected message boxes are closed so that no test hangs. The OK button is tried first,
        // then the escape button, and failing both, done(0).
        if (box) {
            unexpected.append(messageText(box));
            handling = dialog;
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else if (QAbstractButton *escape = box->escapeButton())
                escape->click();
            else
                box->done(0);
        }
    }
};

ModalWatcher &watcher()
{
    // Allocated once and never deleted, so the watcher and its timer last for the rest of the
    // process.
    static ModalWatcher *instance = new ModalWatcher;
    return *instance;
}
} // namespace

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

QString freshFolder()
{
    // The folder is named "t-" followed by 32 hex digits from a fresh UUID and placed under HOME.
    // homeIsPrivate requires HOME to lie under the temporary folder.
    const QString path = QDir::home().filePath(QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(path);
    return path;
}

std::shared_ptr<void> blockFolder(const QString &path)
{
    // A slip here would empty a real folder of the user's.
    if (!QDir::cleanPath(path).startsWith(QDir(QDir::tempPath()).canonicalPath() + QLatin1Char('/')) || !homeIsPrivate())
        qFatal("refusing to block %s outside the test's own home", qPrintable(path));
    // The folder is swapped for an empty file of the same path, so any write into it fails. Both
    // steps must succeed, or the test aborts.
    if (!QDir(path).removeRecursively() || !QFile(path).open(QIODevice::WriteOnly))
        qFatal("could not put a file in place of %s", qPrintable(path));
    // The guard owns a null pointer with a deleter. When the last copy goes, the deleter removes
    // the file and recreates the folder empty.
    return std::shared_ptr<void>(nullptr, [path](void *) {
        QFile::remove(path);
        QDir().mkpath(path);
    });
}

bool homeIsPrivate()
{
    // The trailing slash keeps a sibling such as "/tmpdir" from passing as lying inside "/tmp".
    const QString temporary = QDir(QDir::tempPath()).canonicalPath() + QLatin1Char('/');
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        // canonicalPath is empty for an unset variable or a folder that does not exist, so either
        // case fails the check.
        const QString folder = QDir(qEnvironmentVariable(variable)).canonicalPath();
        if (folder.isEmpty() || !folder.startsWith(temporary)) {
            std::fprintf(stderr, "%s is not a private temporary folder: run this test through tests/run_isolated.sh\n",
                         variable);
            return false;
        }
    }
    return true;
}

QString writeRegister(const QString &path, const QStringList &cardStrings)
{
    QByteArray bytes;
    // Every card is followed by a CR, the last card included. An empty list therefore writes an
    // empty file.
    for (const QString &cardString : cardStrings)
        bytes += macroman::encode(cardString) + '\r';
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so readCards then parses nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList readCards(const QString &path)
{
    return registerfile::parse(readBytes(path));
}

QString preferencesPath()
{
    // GenericConfigLocation follows XDG_CONFIG_HOME, which homeIsPrivate checks.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Pinafile Preferences"));
}

QStringList preferenceLines()
{
    const QByteArray bytes = readBytes(preferencesPath());
    // The CR after the last line leaves an empty piece, which is dropped. "a\rb\r" gives ["a",
    // "b"], and a missing file gives [].
    QStringList lines = macroman::decode(bytes).split(QLatin1Char('\r'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writePreferences(const QStringList &lines)
{
    // The config folder may not exist yet in a fresh private home, so it is created first.
    QDir().mkpath(QFileInfo(preferencesPath()).absolutePath());
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += macroman::encode(line) + '\r';
    QFile file(preferencesPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the preferences");
}

void removePreferences()
{
    QFile::remove(preferencesPath());
}

App *app()
{
    // The cast holds because PINAFILE_SCENARIO_MAIN builds an App as the application object.
    return static_cast<App *>(QCoreApplication::instance());
}

Controls ui(const MainWin *main)
{
    Controls controls;
// Expands once per control to a named<Class> lookup, so a missing control stops the test.
#define PINAFILE_FIND_CONTROL(Class, name) controls.name = named<Class>(main, #name);
    PINAFILE_MAINWIN_CONTROLS(PINAFILE_FIND_CONTROL)
#undef PINAFILE_FIND_CONTROL
    return controls;
}

MainWin *start(const QStringList &paths)
{
    // The watcher is made before any documents are delivered, so a dialog shown while opening is
    // already answered.
    watcher();
    app()->deliverDocuments(paths);
    MainWin *main = MainWin::instance();
    if (!main)
        qFatal("starting made no main window");
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main))
        qWarning("the main window did not become active");
    return main;
}

void closeMainWindow()
{
    QPointer<MainWin> main = MainWin::instance();
    if (!main)
        return;
    main->close();
    // The QPointer becomes null once the window is destroyed. The test fails if that has not
    // happened within 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(main.isNull(), 5000);
}

void closeWithoutSaving()
{
    if (MainWin *main = MainWin::instance()) {
        // These answers are queued before close, because closing shows the dialogs modally. A
        // register that is still untitled but has cards is asked for a name.
        if (main->editorHoldsUnsavedCard())
            whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Don't save"));
        if (main->filePath().isEmpty() && main->reg().cards().PostCnt > 0)
            whenModalClick(QStringLiteral("NameWIn"), QStringLiteral("Don't save"));
    }
    QPointer<MainWin> main = MainWin::instance();
    if (!main)
        return;
    main->close();
    // The window is still there when closing was refused. Answers for a failed save and for a file
    // changed on disk are queued, and closing is tried again. Leftover answers are then dropped,
    // so they cannot answer a later test's dialogs.
    if (main) {
        // A register that could not be written keeps the window open; the
        // test is over, so it goes without its cards.
        whenModalClick(QStringLiteral("SaveFailed"), QStringLiteral("Quit without saving"));
        whenModalClick(QStringLiteral("ChangedOnDisk"), QStringLiteral("Overwrite"));
        main->close();
        forgetAnswers();
    }
    QTRY_VERIFY_WITH_TIMEOUT(main.isNull(), 5000);
}

void useBuiltWordReaders()
{
    wordloader::setFolders({QStringLiteral(PINAFILE_WORDREADERS_BUILT)});
}

MainWin *openRegister(const QStringList &cards, QString *path)
{
    // The register is written as "Register" in a new folder. Its path is handed back only when the
    // caller asks for it.
    const QString file = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Register")), cards);
    if (path)
        *path = file;
    return start({file});
}

void press(MainWin *main, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(main->windowHandle(), key, modifiers);
}

void pressKeypadEnter(MainWin *main)
{
    press(main, Qt::Key_Enter, Qt::KeypadModifier);
}

void type(MainWin *, const QString &text)
{
    // The focus widget is looked up again for each character, because a typed key can move the
    // focus. Sending Key_unknown with the character as text lets any character be typed.
    for (const QChar ch : text) {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            qFatal("no widget has the focus");
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void focusTextarea(MainWin *main)
{
    // The click goes to the viewport, which is the part of the text area that takes mouse clicks.
    // The test then waits until the text area itself has the focus.
    click(ui(main).Textarea->viewport());
    QTRY_COMPARE(QApplication::focusWidget(), ui(main).Textarea);
}

void editShownCard(MainWin *main, const QString &more)
{
    focusTextarea(main);
    // Ctrl+End puts the cursor after the last character, so the typed text is appended.
    press(main, Qt::Key_End, Qt::ControlModifier);
    type(main, more);
    QVERIFY(ui(main).SaveButton->isEnabled());
}

void removeShownCard(MainWin *main)
{
    const int before = main->reg().cards().PostCnt;
    // The answer must be queued before the click, because the click opens the remove window. The
    // test then waits for one card fewer and for that answer to be used.
    whenModalClick(QStringLiteral("RemoveWin"), QStringLiteral("Remove"));
    click(ui(main).RemoveButton);
    QTRY_COMPARE(main->reg().cards().PostCnt, before - 1);
    QTRY_COMPARE(pendingAnswers(), 0);
    // A desktop hands the focus back to the main window when the sheet
    // closes; the offscreen platform leaves no window active.
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

QStringList rows(const Popup *popup)
{
    QStringList texts;
    for (int row = 0; row < popup->rowCount(); ++row)
        texts << popup->rowText(row);
    return texts;
}

void chooseWithMouse(Popup *popup, int row)
{
    // Real pointer events only: what the popup learns from hovering is
    // part of what is tested.
    QTest::mouseMove(popup->window()->windowHandle(), popup->mapTo(popup->window(), popup->rect().center()));
    popup->showPopup();
    QAbstractItemView *view = popup->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex index = view->model()->index(row, popup->modelColumn(), view->rootIndex());
    view->scrollTo(index);
    // A row may be wider than a narrow popup's list; click inside the list.
    const QPoint at(view->viewport()->width() / 2, view->visualRect(index).center().y());
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void whenModal(const QString &objectName, std::function<void(QDialog *)> action)
{
    // Answers go to the back of the queue and are used in the order they were added.
    watcher().answers.append({objectName, std::move(action)});
}

void whenModalClick(const QString &objectName, const QString &button)
{
    whenModal(objectName, [button](QDialog *dialog) {
        // The first push button whose object name or caption matches is clicked. If none matches,
        // a warning is given and the dialog is closed with done(0), so the test does not hang.
        for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
            if (candidate->objectName() == button || candidate->text() == button) {
                candidate->click();
                return;
            }
        }
        qWarning("no button %s in %s", qPrintable(button), qPrintable(dialog->objectName()));
        dialog->done(0);
    });
}

int pendingAnswers()
{
    return static_cast<int>(watcher().answers.size());
}

void forgetAnswers()
{
    watcher().answers.clear();
}

QStringList unexpectedMessages()
{
    return watcher().unexpected;
}

void clearUnexpectedMessages()
{
    // Clears the recorded texts of both kinds of message box, answered and unanswered.
    watcher().unexpected.clear();
    watcher().shown.clear();
}

QStringList shownMessages()
{
    return watcher().shown;
}

void expectProblem()
{
    whenModal(QStringLiteral("Problem"), [](QDialog *dialog) {
        // This relies on the message box having an OK button.
        qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
    });
}

bool anyMessageMentions(const QString &text)
{
    // Searches every message box recorded so far, whether it was answered or closed as unexpected.
    for (const QString &message : shownMessages()) {
        if (message.contains(text))
            return true;
    }
    return false;
}

} // namespace scenario
