// Ending without loss: a stop signal, or a logout with nobody to answer,
// saves the open card, names an unnamed register and writes both files;
// what cannot be written is logged with the file and the reason.
#include "support/scenario.h"
#include "app/sessionend.h"
#include "dialogs/namewin.h"
#include "platform/stopsignals.h"

#include <QtGui/private/qguiapplication_p.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace scenario;

namespace {
// Standard error of this process, caught in a file while the object lives.
class CaughtStderr
{
public:
    // Order matters here: the temporary file must be open before its handle is used, and stderr is
    // flushed first so text already buffered goes to the old target rather than into the capture.
    CaughtStderr()
    {
        // Creates the temporary file on disk so that handle() below returns a real descriptor.
        m_file.open();
        std::fflush(stderr);
        // Keeps a duplicate of the original descriptor 2 so restore() can put it back; the dup2 on
        // the next line then points descriptor 2 at the file.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    // Restores descriptor 2 even when text() was never called, so a failing test leaves stderr as
    // it found it.
    ~CaughtStderr() { restore(); }
    // Gives everything written to stderr since construction; after it, stderr is no longer caught,
    // so later output does not appear in a second call.
    QString text()
    {
        // Restoring first flushes whatever the process still buffered, so the file holds all of it
        // before it is read.
        restore();
        // Descriptor 2 shared the file's open description, so the offset sits at the end after the
        // writes; without the seek readAll would return nothing.
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    // Can be called more than once: the first call puts descriptor 2 back and later calls do
    // nothing.
    void restore()
    {
        if (m_saved < 0)
            return;
        // Flushes while descriptor 2 still points at the file, so buffered text lands in the
        // capture and not on the real stderr.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        // Marks the redirection as undone; the guard above then turns the destructor's call after
        // text() into a no-op.
        m_saved = -1;
    }
    // Holds the caught text; QTemporaryFile removes it from disk when the object dies.
    QTemporaryFile m_file;
    // The saved original descriptor, or -1 when stderr is not redirected.
    int m_saved = -1;
};

// A new card typed into the blank editor and left unsaved.
void typeUnsavedCard(MainWin *main, const QString &headline, const QString &text)
{
    // Starts a blank card, then types the headline, presses Return, and types the body, which the
    // tests later read back as headline∆text.
    click(ui(main).NewButt);
    type(main, headline);
    press(main, Qt::Key_Return);
    type(main, text);
    // An enabled save button shows the editor counts the card as unsaved, which every stop test
    // needs in order to have something to rescue.
    QVERIFY(ui(main).SaveButton->isEnabled());
}

// Typed as an input method hands over text: characters beyond the basic
// plane arrive whole.
void typeWhole(const QString &text)
{
    // Key events go to whichever widget has focus, so the helper fails if nothing does.
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    // A key event with Key_unknown carries the whole string as its text, so a surrogate pair
    // arrives in one event instead of being split into two halves.
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, text, Qt::NoModifier);
}

// Folder in the writable application data location where cards that no register can hold are
// written at a stop.
QString rescueFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Rescued cards"));
}

// Every file under the folder, with its size.
QStringList filesUnder(const QString &folder)
{
    QStringList found;
    // Hidden and system files are included and subfolders walked, so any file written anywhere
    // below the folder shows up.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The size is part of each entry, so a file that was rewritten with a different length
        // also changes the list.
        found << QStringLiteral("%1 (%2)").arg(it.filePath()).arg(it.fileInfo().size());
    }
    // Sorting makes a before/after comparison independent of the order the iterator happens to
    // visit files.
    found.sort();
    return found;
}
} // namespace

// Each slot is one scenario; QtTest runs init before and cleanup after every slot, and a slot's
// _data function supplies its rows.
class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stopSignalSavesTheOpenCard_data();
    void stopSignalSavesTheOpenCard();
    void stopSavesAnEditedCardOfAFullRegister();
    void unnamedRegisterGetsAFreeName();
    void emptyUnnamedRegisterIsWrittenNowhere_data();
    void emptyUnnamedRegisterIsWrittenNowhere();
    void logoutWithoutInteractionSavesEverything();
    void logoutWithInteractionAsksAsClosingDoes();
    void failedWriteIsLoggedWithFileAndReason();
    void versionNotKeptIsLoggedAtStop();
    void registerChangedByAnotherProgramKeepsBoth();
    void cardsGoSomewhereOrTheStatusSaysNot_data();
    void cardsGoSomewhereOrTheStatusSaysNot();
    void stopWhileAQuestionIsOpenKeepsTheCard_data();
    void stopWhileAQuestionIsOpenKeepsTheCard();
    void cardsAStopCannotKeepExactlyAreNamed_data();
    void cardsAStopCannotKeepExactlyAreNamed();
    void movedRegisterIsSavedWhereItIsNow();
    void preferencesProblemLoggedOnceAtStop();
    void unwatchedStopSignalsAreLogged();

private:
    // Set by the quit callback given to SessionEnd; -1 means it has not been called yet, so tests
    // poll until it changes.
    int m_quitStatus = -1;
    // Built anew for every test in init; resetting it removes that test's stop handling, which
    // some tests do before building their own.
    std::unique_ptr<SessionEnd> m_sessionEnd;
};

void TestSessionEnd::init()
{
    // Removing the preferences means each start opens no register left over from an earlier test.
    removePreferences();
    m_quitStatus = -1;
    // The callback only records the status instead of ending the process, so the test can inspect
    // files after the simulated quit.
    m_sessionEnd = std::make_unique<SessionEnd>([this](int status) { m_quitStatus = status; });
}

void TestSessionEnd::cleanup()
{
    // The session end is dropped before the windows close without saving.
    m_sessionEnd.reset();
    closeWithoutSaving();
    // Every answer queued with whenModal must have been used by a dialog; a leftover means an
    // expected question never appeared.
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestSessionEnd::stopSignalSavesTheOpenCard_data()
{
    QTest::addColumn<int>("signalNumber");
    // Both stop signals take the same path, so the same checks run for each.
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestSessionEnd::stopSignalSavesTheOpenCard()
{
    QFETCH(int, signalNumber);
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Recipes")),
                                       {QStringLiteral("Apple∆red")});
    MainWin *main = start({path});
    typeUnsavedCard(main, QStringLiteral("Pear"), QStringLiteral("green"));

    // Sends the signal to this same process; it is handled later through the event loop, so
    // QTRY_COMPARE keeps processing events until the status arrives or its timeout passes.
    QCOMPARE(::kill(::getpid(), signalNumber), 0);
    QTRY_COMPARE(m_quitStatus, 0);

    // The typed card is appended after the stored one; ∆ separates headline from text in
    // readCards' result.
    QCOMPARE(readCards(path), QStringList({QStringLiteral("Apple∆red"), QStringLiteral("Pear∆green")}));
    // The path in the preferences is what makes the next start open this register again.
    QVERIFY(preferenceLines().contains(path));
    // A stop must finish without showing any window, since nobody is there to answer.
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(unexpectedMessages().isEmpty());
}

// A full register has no room for a new card, but an edit of a stored one
// needs none.
void TestSessionEnd::stopSavesAnEditedCardOfAFullRegister()
{
    QStringList cards;
    // 999 cards fill the register; zero-padding to width 3 gives names from "Card 001" to "Card
    // 999", each with empty text.
    for (int i = 1; i <= 999; ++i)
        cards << QStringLiteral("Card %1∆").arg(i, 3, 10, QLatin1Char('0'));
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Full")), cards);
    MainWin *main = start({path});
    // The first stored card is the one shown after start, so the edit below changes it rather than
    // adding a card.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Card 001"));
    // Focusing the text area makes the typing an edit of the shown card.
    ui(main).Textarea->setFocus(Qt::OtherFocusReason);
    type(main, QStringLiteral("edited"));
    QVERIFY(ui(main).SaveButton->isEnabled());

    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_COMPARE(m_quitStatus, 0);

    // Only the first card changes: its empty text becomes "edited", and the count stays at 999.
    cards[0] = QStringLiteral("Card 001∆edited");
    QCOMPARE(readCards(path), cards);
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestSessionEnd::unnamedRegisterGetsAFreeName()
{
    const QDir documents(QDir::home().filePath(QStringLiteral("Documents")));
    // "New file" is already taken, so the name chosen at the stop must be another one, expected
    // below as "New file 2".
    const QString taken = writeRegister(documents.filePath(QStringLiteral("New file")), {QStringLiteral("Old∆card")});
    MainWin *main = start();
    typeUnsavedCard(main, QStringLiteral("Plum"), QStringLiteral("purple"));

    // Caught before the signal so the log line naming where the cards went is captured.
    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_COMPARE(m_quitStatus, 0);

    const QString saved = documents.filePath(QStringLiteral("New file 2"));
    QCOMPARE(readCards(saved), QStringList({QStringLiteral("Plum∆purple")}));
    // The existing file with the taken name keeps its content.
    QCOMPARE(readCards(taken), QStringList({QStringLiteral("Old∆card")}));
    QVERIFY2(caught.text().contains(saved), "where the cards went is logged");
    QVERIFY(shownMessages().isEmpty());
}

void TestSessionEnd::emptyUnnamedRegisterIsWrittenNowhere_data()
{
    QTest::addColumn<bool>("cardStoredAndRemoved");
    // One row never had a card; the other stored one and removed it, so the register was changed
    // but is empty again.
    QTest::newRow("nothing typed") << false;
    QTest::newRow("a card stored, then removed") << true;
}

void TestSessionEnd::emptyUnnamedRegisterIsWrittenNowhere()
{
    QFETCH(bool, cardStoredAndRemoved);
    const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    MainWin *main = start();
    if (cardStoredAndRemoved) {
        type(main, QStringLiteral("Plum"));
        // Saving the typed headline stores one card, as the count check on the next line confirms.
        click(ui(main).SaveButton);
        QCOMPARE(main->reg().cards().PostCnt, 1);
        // Selecting list entry 1 shows the stored card, as the headline check confirms, so that it
        // can be removed.
        ui(main).TabPop->setListIndex(1);
        QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Plum"));
        removeShownCard(main);
        QCOMPARE(main->reg().cards().PostCnt, 0);
    }
    // Snapshots taken after any saving, so only files written by the stop would make the lists
    // differ.
    const QStringList documentsBefore = filesUnder(documents);
    const QStringList dataBefore = filesUnder(dataFolder);

    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_COMPARE(m_quitStatus, 0);

    // Equal lists mean the stop made no file and resized none in either place.
    QCOMPARE(filesUnder(documents), documentsBefore);
    QCOMPARE(filesUnder(dataFolder), dataBefore);
    const QString log = caught.text();
    // The log must not report the empty register as written under any name.
    QVERIFY2(!log.contains(QStringLiteral("written as")), qPrintable(log));
    // The window and register both stay unnamed, so the empty register was not given a path.
    QVERIFY(main->filePath().isEmpty());
    QVERIFY(main->reg().path().isEmpty());
    QVERIFY(shownMessages().isEmpty());
}

void TestSessionEnd::logoutWithoutInteractionSavesEverything()
{
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Books")),
                                       {QStringLiteral("Dune∆desert")});
    MainWin *main = start({path});
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Dune"));
    ui(main).Textarea->setFocus(Qt::OtherFocusReason);
    // Moving to the end makes " planet" extend the stored text, giving "desert planet".
    ui(main).Textarea->moveCursor(QTextCursor::End);
    type(main, QStringLiteral(" planet"));
    QVERIFY(ui(main).SaveButton->isEnabled());

    // As Qt does when the session manager asks; offscreen allows no interaction.
    QGuiApplicationPrivate::instance()->commitData();

    // The edit is written into the open register itself.
    QCOMPARE(readCards(path), QStringList({QStringLiteral("Dune∆desert planet")}));
    QVERIFY(preferenceLines().contains(path));
    QVERIFY(shownMessages().isEmpty());
    // The session may go on: the program has not quit.
    QCOMPARE(m_quitStatus, -1);
    QVERIFY(main->isVisible());
}

void TestSessionEnd::logoutWithInteractionAsksAsClosingDoes()
{
    MainWin *main = start();
    typeUnsavedCard(main, QStringLiteral("Fig"), QStringLiteral("sweet"));
    // Answers are queued in the order the dialogs appear: first the save question, then the name
    // window.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Save"));
    whenModal(QStringLiteral("NameWIn"), [](QDialog *dialog) {
        auto *window = static_cast<NameWIn *>(dialog);
        named<QLineEdit>(window, "EditField1")->setText(QStringLiteral("Pantry"));
        // Clicking OK from a zero-length timer lets the handler return first, so the click arrives
        // while the name window's own loop is running.
        QTimer::singleShot(0, named<QPushButton>(window, "OKButton"), &QPushButton::click);
    });

    // What it wrote is read back below.
    (void)main->maybeSave(SavePolicy::LogoutWithQuestions);

    // Both queued answers were used, so both questions were asked, as closing would ask them.
    QCOMPARE(pendingAnswers(), 0);
    // The chosen name is placed in the Documents folder under the home directory.
    const QString saved = QDir::home().filePath(QStringLiteral("Documents/Pantry"));
    QCOMPARE(readCards(saved), QStringList({QStringLiteral("Fig∆sweet")}));
    QVERIFY(preferenceLines().contains(QStringLiteral("Pantry")));
    // Asking at logout does not close the window.
    QVERIFY(main->isVisible());
}

void TestSessionEnd::failedWriteIsLoggedWithFileAndReason()
{
    const QString folder = QDir(freshFolder()).filePath(QStringLiteral("cards"));
    QVERIFY(QDir().mkpath(folder));
    // The register lives in its own subfolder, so that folder can be replaced by a plain file
    // below.
    const QString path = writeRegister(QDir(folder).filePath(QStringLiteral("Tools")), {QStringLiteral("Saw∆sharp")});
    MainWin *main = start({path});
    typeUnsavedCard(main, QStringLiteral("Drill"), QStringLiteral("cordless"));
    // The folder is gone and a file has its name: nothing can be written there.
    QVERIFY(QDir(folder).removeRecursively());
    // Opening for writing creates an empty file where the folder was; the temporary QFile closes
    // it when it goes out of scope.
    QVERIFY(QFile(folder).open(QIODevice::WriteOnly));

    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_COMPARE(m_quitStatus, 0);

    const QString log = caught.text();
    // The log must name the file that could not be written and give a reason.
    QVERIFY2(log.contains(path), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Reason:")), qPrintable(log));
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(unexpectedMessages().isEmpty());
    // The cards went to the data folder, and the next start opens them there.
    const QString rescued = main->reg().path();
    // The rescued register lies under the application data location.
    QVERIFY2(rescued.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)), qPrintable(rescued));
    QVERIFY2(log.contains(rescued), qPrintable(log));
    // The rescued register holds both the stored card and the typed one.
    QCOMPARE(readCards(rescued), QStringList({QStringLiteral("Saw∆sharp"), QStringLiteral("Drill∆cordless")}));
    // The preferences now point at the rescued copy, so the next start opens it.
    QVERIFY(preferenceLines().contains(rescued));
}

void TestSessionEnd::versionNotKeptIsLoggedAtStop()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(data));
    const QString versions = QDir(data).filePath(QStringLiteral("Previous versions"));
    // The value returned by blockFolder is kept alive for the whole test.
    const auto versionsBlocked = blockFolder(versions);
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Tools")), {QStringLiteral("Saw∆sharp")});
    MainWin *main = start({path});
    typeUnsavedCard(main, QStringLiteral("Drill"), QStringLiteral("cordless"));

    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_COMPARE(m_quitStatus, 0);
    const QString log = caught.text();
    // The log names the register whose previous content could not be kept and the versions folder
    // involved.
    QVERIFY2(log.contains(QStringLiteral("could not keep what the register “Tools” held")), qPrintable(log));
    QVERIFY2(log.contains(versions), qPrintable(log));
    QVERIFY(unexpectedMessages().isEmpty());
    // Failing to keep the previous content does not stop the register itself from being written.
    QCOMPARE(readCards(path), QStringList({QStringLiteral("Saw∆sharp"), QStringLiteral("Drill∆cordless")}));
}

void TestSessionEnd::cardsGoSomewhereOrTheStatusSaysNot_data()
{
    QTest::addColumn<bool>("dataFolderWorks");
    // One row leaves the data folder usable; the other moves it somewhere that cannot be created.
    QTest::newRow("data folder takes them") << true;
    QTest::newRow("nowhere at all") << false;
}

void TestSessionEnd::cardsGoSomewhereOrTheStatusSaysNot()
{
    QFETCH(bool, dataFolderWorks);
    // No documents folder can be made: a file holds its name.
    const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
    QVERIFY(QDir(documents).removeRecursively());
    // A plain file with the Documents name prevents the folder from being created again.
    QVERIFY(QFile(documents).open(QIODevice::WriteOnly));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // The guard restores the variable and the Documents folder on every exit, including a failed
    // check that returns early.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", dataHome);
        QFile::remove(documents);
        QDir().mkpath(documents);
    });
    if (!dataFolderWorks)
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(documents).filePath(QStringLiteral("data"))));
    MainWin *main = start();
    typeUnsavedCard(main, QStringLiteral("Plum"), QStringLiteral("purple"));

    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    // Waits for any status, because the two rows expect different ones.
    QTRY_VERIFY(m_quitStatus != -1);

    const QString log = caught.text();
    if (dataFolderWorks) {
        QCOMPARE(m_quitStatus, 0);
        QCOMPARE(readCards(main->reg().path()), QStringList({QStringLiteral("Plum∆purple")}));
        QVERIFY2(log.contains(main->reg().path()), qPrintable(log));
    } else {
        // Status 1 reports that the cards reached no file at all.
        QCOMPARE(m_quitStatus, 1);
        QVERIFY2(log.contains(QStringLiteral("could not be written anywhere")), qPrintable(log));
    }
}

void TestSessionEnd::stopWhileAQuestionIsOpenKeepsTheCard_data()
{
    QTest::addColumn<QString>("question");
    // Each row is the object name of the question that is open when the stop arrives.
    QTest::newRow("changed by another program") << "ChangedOnDisk";
    QTest::newRow("save failed") << "SaveFailed";
}

void TestSessionEnd::stopWhileAQuestionIsOpenKeepsTheCard()
{
    QFETCH(QString, question);
    const QString folder = QDir(freshFolder()).filePath(QStringLiteral("cards"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = writeRegister(QDir(folder).filePath(QStringLiteral("Recipes")), {QStringLiteral("Apple∆red")});
    MainWin *main = start({path});
    typeUnsavedCard(main, QStringLiteral("Typed"), QStringLiteral("card"));
    if (question == QStringLiteral("ChangedOnDisk")) {
        // Another program writes a new file and renames it over the register.
        const QString other = writeRegister(QDir(folder).filePath(QStringLiteral(".tmp")),
                                            {QStringLiteral("Apple∆red"), QStringLiteral("Phone∆123")});
        // QFile::rename does not replace an existing file, so if it fails the register is removed
        // and the rename is tried again.
        QVERIFY(QFile::rename(other, path) || (QFile::remove(path) && QFile::rename(other, path)));
    } else {
        // With the folder replaced by a file, saving on close fails; the queued Save answer leads
        // to the failed-save question.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Save"));
    }
    // The stop arrives while the question's own loop runs; the handler waits for it to be handled
    // before rejecting the dialog.
    whenModal(question, [this](QDialog *dialog) {
        ::kill(::getpid(), SIGTERM);
        (void)QTest::qWaitFor([this] { return m_quitStatus != -1; });
        dialog->reject();
    });
    CaughtStderr caught;
    // The changed-on-disk question comes from saving, the failed-save question from closing the
    // window.
    if (question == QStringLiteral("ChangedOnDisk"))
        click(ui(main).SaveButton);
    else
        main->close();
    QTRY_VERIFY(m_quitStatus != -1);
    // Even with a question open, the stop ends with status 0.
    QCOMPARE(m_quitStatus, 0);
    QCOMPARE(pendingAnswers(), 0);

    // Wherever the cards went, the typed card went with them.
    const QString written = main->reg().path();
    // The check goes by the register's current path, because the cards may have gone somewhere
    // other than the original file.
    QVERIFY2(readCards(written).contains(QStringLiteral("Typed∆card")), qPrintable(caught.text()));
    if (question == QStringLiteral("ChangedOnDisk"))
        QCOMPARE(readCards(path), QStringList({QStringLiteral("Apple∆red"), QStringLiteral("Phone∆123")}));
}

void TestSessionEnd::registerChangedByAnotherProgramKeepsBoth()
{
    const QString folder = freshFolder();
    const QString path = writeRegister(QDir(folder).filePath(QStringLiteral("Garden")), {QStringLiteral("Rose∆red")});
    MainWin *main = start({path});
    typeUnsavedCard(main, QStringLiteral("Tulip"), QStringLiteral("yellow"));
    // Overwriting the file while it is open makes the copy on disk differ from what the window
    // loaded.
    writeRegister(path, {QStringLiteral("Rose∆red"), QStringLiteral("Lily∆white, added elsewhere")});

    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_COMPARE(m_quitStatus, 0);

    // The other program's version is left untouched.
    QCOMPARE(readCards(path), QStringList({QStringLiteral("Rose∆red"), QStringLiteral("Lily∆white, added elsewhere")}));
    const QString beside = QDir(folder).filePath(QStringLiteral("Garden 2"));
    // The window's cards go to a new file beside it: its loaded card plus the typed one.
    QCOMPARE(readCards(beside), QStringList({QStringLiteral("Rose∆red"), QStringLiteral("Tulip∆yellow")}));
    const QString log = caught.text();
    // Both files are named in the log, so the user can find and merge them.
    QVERIFY2(log.contains(path) && log.contains(beside), qPrintable(log));
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(unexpectedMessages().isEmpty());
}

// An unattended end writes the preferences again after the cards went
// elsewhere: a folder that takes none is logged once, not at each write.
void TestSessionEnd::preferencesProblemLoggedOnceAtStop()
{
    // A plain file where the configuration folder should be, and later one
    // where the register's folder was.
    const QString config = QFileInfo(preferencesPath()).absolutePath();
    // The register sits in its own subfolder so that folder can be blocked after start.
    const QString folder = QDir(freshFolder()).filePath(QStringLiteral("cards"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = writeRegister(QDir(folder).filePath(QStringLiteral("Recipes")), {QStringLiteral("Apple∆red")});
    // Blocking the configuration folder before start makes the preferences unwritable from the
    // start.
    const auto configBlocked = blockFolder(config);
    MainWin *main = start({path});
    // Told in a window once the register's card is painted.
    QTRY_COMPARE(unexpectedMessages().size(), 1);
    // The message box just closed may have left no window active.
    main->activateWindow();
    // Waits until the window is active again, so typed keys reach it.
    QVERIFY(QTest::qWaitForWindowActive(main));
    typeUnsavedCard(main, QStringLiteral("Pear"), QStringLiteral("green"));
    // Blocked only now, after opening, so the stop cannot write the register where it was.
    const auto folderBlocked = blockFolder(folder);

    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_VERIFY(m_quitStatus != -1);

    const QString log = caught.text();
    QCOMPARE(m_quitStatus, 0);
    // The register was written elsewhere, since its own folder was blocked.
    QVERIFY2(main->reg().path() != path, qPrintable(log));
    QCOMPARE(readCards(main->reg().path()), QStringList({QStringLiteral("Apple∆red"), QStringLiteral("Pear∆green")}));
    QVERIFY2(log.contains(main->reg().path()), qPrintable(log));
    // Exactly one line about the preferences, although they are written again after the cards
    // move.
    QCOMPARE(log.count(QStringLiteral("pinafile: Pinafile could not save its preferences.")), 1);
    // Still only the message from start; the stop showed no new window.
    QCOMPARE(unexpectedMessages().size(), 1);
}

// Without its pipe the program cannot hear a stop; whoever started it is
// told so on standard error.
void TestSessionEnd::unwatchedStopSignalsAreLogged()
{
    // One watcher at a time: the test's own goes first.
    m_sessionEnd.reset();
    CaughtStderr caught;
    // Zero-initialised, then filled with the current soft and hard limits.
    rlimit files{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
    // Every descriptor below the lowest free one is taken: with the limit
    // there, no pipe can be made.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    // Only the soft limit is lowered. Descriptors take the lowest free number and must be below
    // the limit: if the open above returned 7, the limit becomes 7 and no new descriptor can be
    // made.
    const rlimit lowered{rlim_t(lowestFree), files.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    {
        // Built while the limit is lowered, so it fails to make its pipe and logs why.
        const StopSignals watcher;
        // Restored inside the scope, so the watcher's destruction and everything after it can open
        // descriptors again.
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);
    const QString log = caught.text();
    // The expected line ends with the C library's text for EMFILE, the error a full descriptor
    // table gives.
    QVERIFY2(log.contains(QStringLiteral("pinafile: cannot watch for stop signals: %1\n")
                              .arg(QString::fromLocal8Bit(std::strerror(EMFILE)))),
             qPrintable(log));
}

// Supplies main for the test class; the moc include after it is needed because the Q_OBJECT class
// is declared in this source file.
PINAFILE_SCENARIO_MAIN(TestSessionEnd)
#include "test_sessionend.moc"

void TestSessionEnd::cardsAStopCannotKeepExactlyAreNamed_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("text");
    // The first row can be stored exactly but has no room; the others use characters the register
    // cannot keep, with and without room.
    QTest::newRow("full register") << true << QStringLiteral("Pear") << QStringLiteral("green");
    QTest::newRow("full register, characters it cannot keep")
        << true << QStringLiteral("Борщ") << QStringLiteral("🍲 ★");
    QTest::newRow("characters a register cannot keep") << false << QStringLiteral("Борщ") << QStringLiteral("🍲 ★");
}

// At a stop every typed card reaches a file; one that no register can hold
// exactly is also written out as typed, both files are named, the status
// says so, and the window tells it at the next start.
void TestSessionEnd::cardsAStopCannotKeepExactlyAreNamed()
{
    QFETCH(bool, full);
    QFETCH(QString, headline);
    QFETCH(QString, text);
    // Clears rescued files from earlier rows so only this run's files are counted; removing a
    // folder that does not exist also succeeds.
    QVERIFY(QDir(rescueFolder()).removeRecursively());
    QStringList cards;
    // Full rows make the 999-card register, the other row a single card.
    for (int i = 1; i <= (full ? 999 : 1); ++i)
        cards << QStringLiteral("Card %1∆").arg(i, 3, 10, QLatin1Char('0'));
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Soups")), cards);
    MainWin *main = start({path});
    typeUnsavedCard(main, headline, QString());
    // The text goes in as one whole input, so the emoji is not split; the next line checks it
    // arrived as typed.
    typeWhole(text);
    QCOMPARE(ui(main).Textarea->fieldText(), text);

    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_VERIFY(m_quitStatus != -1);
    const QString log = caught.text();

    // Only the "Pear" row can be kept exactly; the status is 0 for it and 1 for the rows that lose
    // characters.
    const bool exact = headline == QStringLiteral("Pear");
    QCOMPARE(m_quitStatus, exact ? 0 : 1);
    const QStringList rescued = QDir(rescueFolder()).entryList(QDir::Files, QDir::Name);
    QStringList registers;
    QStringList texts;
    for (const QString &name : rescued)
        (name.endsWith(QStringLiteral(".txt")) ? texts : registers).append(QDir(rescueFolder()).filePath(name));
    if (full) {
        // The register is as it was; the card is in a register of its own.
        QCOMPARE(readCards(path), cards);
        // With no room, the original stays as written and the card gets one rescue register of its
        // own, named in the log.
        QCOMPARE(registers.size(), 1);
        QVERIFY2(log.contains(registers.constFirst()), qPrintable(log));
        const QStringList held = readCards(registers.constFirst());
        QCOMPARE(held.size(), 1);
        // That register's single card equals the typed card only in the exact row.
        QCOMPARE(held.constFirst() == headline + QStringLiteral("∆") + text, exact);
    } else {
        // With room, the card is appended; the four-letter headline comes back as four question
        // marks, so the card is kept but not exactly.
        QCOMPARE(readCards(path).size(), 2);
        QCOMPARE(readCards(path).constFirst(), cards.constFirst());
        QVERIFY(readCards(path).constLast().startsWith(QStringLiteral("????∆")));
        QVERIFY2(log.contains(path), qPrintable(log));
    }
    // A text copy exists only when characters were lost.
    QCOMPARE(texts.size(), exact ? 0 : 1);
    if (!exact) {
        QVERIFY2(log.contains(texts.constFirst()), qPrintable(log));
        // The copy holds the headline, a newline, the text and two newlines, encoded as UTF-8.
        QCOMPARE(readBytes(texts.constFirst()), (headline + u'\n' + text + QStringLiteral("\n\n")).toUtf8());
    }
    QVERIFY(unexpectedMessages().isEmpty());

    // The next start tells what the stop could not keep, once.
    m_sessionEnd.reset();
    // The next start must come from a closed window and no session end, as after a real stop.
    closeWithoutSaving();
    QString told;
    if (!exact) {
        // Records what the note at start says, then accepts it so start can go on.
        whenModal(QStringLiteral("Note"), [&told](QDialog *dialog) {
            told = static_cast<QMessageBox *>(dialog)->informativeText();
            dialog->accept();
        });
    }
    main = start();
    // Waits until the note has been answered, then gives late messages a short time to appear.
    QTRY_COMPARE(pendingAnswers(), 0);
    QTest::qWait(50);
    QVERIFY(unexpectedMessages().isEmpty());
    if (!exact)
        QVERIFY2(told.contains(texts.constFirst()), qPrintable(told));
    // A second start must show nothing, so the note appears only once.
    closeWithoutSaving();
    main = start();
    QTest::qWait(50);
    QVERIFY(unexpectedMessages().isEmpty());
}

// Nobody can be asked at a stop: the register is saved where it went.
void TestSessionEnd::movedRegisterIsSavedWhereItIsNow()
{
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Tools")), {QStringLiteral("Saw∆sharp")});
    MainWin *main = start({path});
    const QString moved = path + QStringLiteral(" (moved)");
    // Moved while open, so the original path no longer exists when the stop saves.
    QVERIFY(QFile::rename(path, moved));
    typeUnsavedCard(main, QStringLiteral("Drill"), QStringLiteral("cordless"));

    CaughtStderr caught;
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    QTRY_COMPARE(m_quitStatus, 0);
    const QString log = caught.text();
    // Nothing is recreated at the old path.
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(readCards(moved), QStringList({QStringLiteral("Saw∆sharp"), QStringLiteral("Drill∆cordless")}));
    // The new location is both logged and kept in the preferences for the next start.
    QVERIFY2(log.contains(moved), qPrintable(log));
    QVERIFY(preferenceLines().contains(moved));
}
