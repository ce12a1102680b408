// The register and preferences files under faults: failing disks (through
// the preloaded failing-call shim), folders that vanish, files changed by
// another program, preferences that cannot be applied or held, and card
// texts that are hard to lay out.
#include "support/failingcall.h"
#include "support/scenario.h"
#include "dialogs/namewin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

using namespace scenario;

namespace {
const QString Delta(QChar(0x2206));


// A new card typed into the editor, not yet saved.
void typeNewCard(MainWin *main, const QString &headline, const QString &text)
{
    // A message box just closed may have left no window active.
    main->activateWindow();
    // Waiting for activation makes sure the click and key presses below reach this window and not
    // one that is still closing.
    QVERIFY(QTest::qWaitForWindowActive(main));
    click(ui(main).NewButt);
    type(main, headline);
    // Tab moves focus from the headline field to the text area, so the second string becomes the
    // card's text.
    press(main, Qt::Key_Tab);
    type(main, text);
    // An enabled Save button confirms that the editor now holds an unsaved card, which later save
    // clicks in a test depend on.
    QVERIFY(ui(main).SaveButton->isEnabled());
}

// Queues an answer for the next modal dialog named "ChangedOnDisk": the handler looks for the
// box's button whose text is exactly `button` and clicks it.
void answerChangedOnDisk(const QString &button)
{
    whenModal(QStringLiteral("ChangedOnDisk"), [button](QDialog *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == button) {
                // The click is deferred by a zero-length timer so that it runs from the dialog's
                // own event loop, after the handler has returned; with `candidate` as the context,
                // the call is dropped if the button is destroyed first.
                QTimer::singleShot(0, candidate, &QAbstractButton::click);
                return;
            }
        }
        // If no button text matches, the test fails and the failure names the button that was
        // asked for.
        QFAIL(qPrintable(QStringLiteral("no button %1").arg(button)));
    });
}

// Returns true if `rect` overlaps the available area of at least one screen, so a window that is
// only partly visible counts as on screen; with no screens it returns false.
bool onSomeScreen(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(),
                       [&](const QScreen *screen) { return screen->availableGeometry().intersects(rect); });
}
} // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it, and runs it
// once for each row its `_data` slot adds.
class TestFileFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failingDiskReported_data();
    void failingDiskReported();
    void vanishedFolderIsAWriteFailure();
    void changedOnDiskAsks_data();
    void changedOnDiskAsks();
    void hugeWindowNumbersStayOnScreen();
    void unmappablePreferencesReportedOnce();
    void nameWindowRefusesAFolder();
    void longUnbrokenRunWrapsAnywhere();
    void versionNotKeptToldOnce();
};

void TestFileFaults::init()
{
    // Each test starts with no preferences file, so a window position or register remembered by
    // one test does not carry over to the next.
    removePreferences();
}

void TestFileFaults::cleanup()
{
    // The variable is cleared before the window closes, so closing does not write under a failure
    // that a test left set.
    qunsetenv("PINAFILE_FAIL");
    closeWithoutSaving();
    // Every answer a test queued for a dialog must have been used by now; a leftover one means
    // that a dialog the test expected never appeared.
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestFileFaults::failingDiskReported_data()
{
    // Each save writes the preferences first (one file); the first save
    // also records in the versions folder whose they are (one more), then
    // writes the register. The versions folder's sync beside the new file's
    // is a folder's, not counted here.
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<QString>("reason");
    // The spec strings count calls in the order the comment above gives: preferences are call 1,
    // the versions record is call 2 and the register is call 3. So "filesync:3:EIO" fails the
    // register's sync and "write:3:ENOSPC:short" fails the register's own write.
    QTest::newRow("register sync") << QByteArray("filesync:3:EIO") << QStringLiteral("Input/output error");
    QTest::newRow("disk full after a short write")
        << QByteArray("write:3:ENOSPC:short") << QStringLiteral("No space left on device");
}

void TestFileFaults::failingDiskReported()
{
    QFETCH(QByteArray, failing);
    QFETCH(QString, reason);
    // The register starts with two cards, so the test can later check that the untouched second
    // card survives the failed save.
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Reg")),
                                       {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b")});
    // The bytes from before the failure are kept to prove that the failed save leaves the file
    // exactly as it was.
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    editShownCard(main, QStringLiteral("!"));
    expectProblem();
    {
        // The failing call lasts only until the closing brace, so only this first save meets the
        // fault and the save further down runs on a sound disk.
        const FailingCall failingCall(failing);
        click(ui(main).SaveButton);
    }
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("“Reg” could not be saved")));
    // On failure, all messages shown so far are printed, which shows what was reported in place of
    // the expected system reason.
    QVERIFY2(anyMessageMentions(reason), qPrintable(shownMessages().join(u'\n')));
    QCOMPARE(readBytes(path), before);
    // Hidden files are listed too, so a temporary or half-written file left next to "Reg" would
    // make this comparison fail.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Reg")});
    QVERIFY(unexpectedMessages().isEmpty());

    // The cards are still open, and the next save, on a sound disk, keeps them.
    typeNewCard(main, QStringLiteral("Cherry"), QStringLiteral("c"));
    click(ui(main).SaveButton);
    // Both the edit whose save failed and the card added afterwards reach the file, so the failed
    // save lost nothing that was held in memory.
    QCOMPARE(readCards(path), (QStringList{QStringLiteral("Apple∆a!"), QStringLiteral("Banana∆b"),
                                           QStringLiteral("Cherry∆c")}));
}

void TestFileFaults::vanishedFolderIsAWriteFailure()
{
    const QString folder = QDir(freshFolder()).filePath(QStringLiteral("Drive"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = writeRegister(QDir(folder).filePath(QStringLiteral("Reg")), {QStringLiteral("Apple∆a")});
    MainWin *main = start({path});
    // The folder is deleted after the register is opened, so the path that the open register keeps
    // now leads into a folder that no longer exists.
    QVERIFY(QDir(folder).removeRecursively());

    editShownCard(main, QStringLiteral("!"));
    expectProblem();
    click(ui(main).SaveButton);
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("is no longer there")));
    // The failed save must not create the missing folder again.
    QVERIFY(!QFileInfo::exists(folder));
    // Slots are numbered from 1. The edit stays in memory after the failure, ready for a later
    // save.
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Apple∆a!"));
}

void TestFileFaults::changedOnDiskAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("onDisk");
    QTest::addColumn<QStringList>("inStore");
    const QString ours = QStringLiteral("Apple∆a!");
    const QString theirs = QStringLiteral("Apple∆a");
    const QString other = QStringLiteral("Cherry∆from elsewhere");
    const QString typed = QStringLiteral("Date∆typed here");
    // Overwrite writes our cards over the other program's, so both the file and the store hold
    // ours plus the newly typed card.
    QTest::newRow("overwrite") << QStringLiteral("Overwrite") << QStringList{ours, typed} << QStringList{ours, typed};
    // Cancel leaves the other program's file alone; the store still holds only our card, because
    // the typed card is not saved yet.
    QTest::newRow("cancel") << QStringLiteral("Cancel") << QStringList{theirs, other} << QStringList{ours};
    // Merge takes in what is on disk, so the file and the store match and the typed card waits in
    // the editor.
    QTest::newRow("merge") << QStringLiteral("Merge") << QStringList{theirs, other} << QStringList{theirs, other};
}

void TestFileFaults::changedOnDiskAsks()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, onDisk);
    QFETCH(QStringList, inStore);
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Reg")), {QStringLiteral("Apple∆a")});
    MainWin *main = start({path});
    // A first save of ours: what is recorded then is what counts.
    editShownCard(main, QStringLiteral("!"));
    click(ui(main).SaveButton);
    QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple∆a!")});
    // Rewriting the file here plays the part of another program changing the register after our
    // save.
    writeRegister(path, {QStringLiteral("Apple∆a"), QStringLiteral("Cherry∆from elsewhere")});

    typeNewCard(main, QStringLiteral("Date"), QStringLiteral("typed here"));
    answerChangedOnDisk(answer);
    // Merging also shows a note that must be acknowledged, so an answer for it is queued before
    // the save.
    if (answer == QStringLiteral("Merge"))
        whenModalClick(QStringLiteral("Note"), QStringLiteral("OK"));
    click(ui(main).SaveButton);
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(readCards(path), onDisk);
    QStringList live;
    // Slots 1 through Poster are walked, and any card starting with Delta is left out, so `live`
    // is compared only with the cards the data row lists.
    for (int i = 1; i <= main->reg().cards().Poster; ++i) {
        if (!main->reg().cards().Post[i].startsWith(Delta))
            live.append(main->reg().cards().Post[i]);
    }
    QCOMPARE(live, inStore);
    // With Overwrite, the typed card was already saved by the first click, so there is nothing
    // left to check.
    if (answer == QStringLiteral("Overwrite"))
        return;
    // The typed card is still in the editor, unsaved; saved now, it goes
    // into the file as it is on disk, without a second question.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Date"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("typed here"));
    QVERIFY(ui(main).SaveButton->isEnabled());
    // With Cancel, the change on disk was never taken in, so the next save asks again; this time
    // Merge is chosen.
    if (answer == QStringLiteral("Cancel")) {
        answerChangedOnDisk(QStringLiteral("Merge"));
        whenModalClick(QStringLiteral("Note"), QStringLiteral("OK"));
    }
    // For Cancel, the first click merges and leaves the typed card in the editor, and the second
    // click saves it. For Merge, a single click saves it with no question.
    click(ui(main).SaveButton);
    if (answer == QStringLiteral("Cancel"))
        click(ui(main).SaveButton);
    QCOMPARE(readCards(path), (QStringList{QStringLiteral("Apple∆a"), QStringLiteral("Cherry∆from elsewhere"),
                                           QStringLiteral("Date∆typed here")}));
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestFileFaults::hugeWindowNumbersStayOnScreen()
{
    writePreferences({QStringLiteral("2147483647"), QStringLiteral("2147483647"), QStringLiteral("600"),
                      QStringLiteral("640"), QStringLiteral("0"), QStringLiteral("0"), QString(),
                      QStringLiteral("10"), QStringLiteral("Geneva"), QStringLiteral("65"), QStringLiteral("45")});
    MainWin *main = start();
    // If the check fails, the message shows the position the window got.
    QVERIFY2(onSomeScreen(main->geometry()),
             qPrintable(QStringLiteral("%1, %2").arg(main->geometry().x()).arg(main->geometry().y())));
    // Closing writes the preferences, including the window's position.
    closeMainWindow();
    const QStringList lines = preferenceLines();
    // The written position must also be on a screen, so that the next start does not have to rely
    // on correcting it again.
    const QRect written(lines.at(0).toInt(), lines.at(1).toInt(), lines.at(2).toInt(), lines.at(3).toInt());
    QVERIFY2(onSomeScreen(written), qPrintable(lines.mid(0, 4).join(u',')));
}

void TestFileFaults::unmappablePreferencesReportedOnce()
{
    // The folder has a name the preferences cannot hold, while the register inside it can still be
    // opened and saved.
    const QString folder = QDir(freshFolder()).filePath(QStringLiteral("Журнал"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = writeRegister(QDir(folder).filePath(QStringLiteral("Reg")), {QStringLiteral("Apple∆a")});
    // Told as the register opens, when its name is first remembered.
    expectProblem();
    MainWin *main = start({path});
    // QTRY_COMPARE is used because the message can appear after start has returned.
    QTRY_COMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("preferences")));
    QVERIFY2(anyMessageMentions(QStringLiteral("Журнал")), qPrintable(shownMessages().join(u'\n')));

    // Not again at the saves, nor at closing.
    editShownCard(main, QStringLiteral("!"));
    click(ui(main).SaveButton);
    typeNewCard(main, QStringLiteral("Cherry"), QStringLiteral("c"));
    click(ui(main).SaveButton);
    closeMainWindow();
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
    // Both saves went through in spite of the preferences problem.
    QCOMPARE(readCards(path), (QStringList{QStringLiteral("Apple∆a!"), QStringLiteral("Cherry∆c")}));
}

void TestFileFaults::nameWindowRefusesAFolder()
{
    const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
    // An "Archive" folder is created inside Documents, so the name typed below belongs to an
    // existing folder.
    QVERIFY(QDir().mkpath(QDir(documents).filePath(QStringLiteral("Archive"))));
    MainWin *main = start();
    typeNewCard(main, QStringLiteral("Apple"), QStringLiteral("a"));
    // The register has no file yet, so this save asks for a name in the name window.
    click(ui(main).SaveButton);

    // The folder's name is refused with a message, and the window stays
    // until a usable name is given.
    whenModal(QStringLiteral("NameWIn"), [](QDialog *dialog) {
        auto *window = static_cast<NameWIn *>(dialog);
        named<QLineEdit>(window, "EditField1")->setText(QStringLiteral("Archive"));
        QTimer::singleShot(0, named<QPushButton>(window, "OKButton"), &QPushButton::click);
    });
    expectProblem();
    // The second answer checks that the refused name is still in the field, then replaces it with
    // a usable name.
    whenModal(QStringLiteral("NameWIn"), [](QDialog *dialog) {
        auto *window = static_cast<NameWIn *>(dialog);
        QCOMPARE(named<QLineEdit>(window, "EditField1")->text(), QStringLiteral("Archive"));
        named<QLineEdit>(window, "EditField1")->setText(QStringLiteral("Fruit"));
        QTimer::singleShot(0, named<QPushButton>(window, "OKButton"), &QPushButton::click);
    });
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("“Archive” is a folder")));
    // The refused folder must be left as it was, and not be replaced by a file.
    QVERIFY(QFileInfo(QDir(documents).filePath(QStringLiteral("Archive"))).isDir());
    QCOMPARE(readCards(QDir(documents).filePath(QStringLiteral("Fruit"))), QStringList{QStringLiteral("Apple∆a")});
}

void TestFileFaults::longUnbrokenRunWrapsAnywhere()
{
    // Small enough to stay quick even where word wrapping would be used.
    const QString blob = QString(64 * 1024, u'Q');
    const QString prose = QStringLiteral("Words that wrap at their boundaries, as prose does.");
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Reg")),
                                       {QStringLiteral("Blob∆start ") + blob + QStringLiteral(" end"),
                                        QStringLiteral("Prose∆") + prose});
    MainWin *main = start({path});
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Blob"));
    // A card with an unbroken run of 65,536 characters is shown with wrapping anywhere, so the
    // text area never has to look for a word boundary that does not exist.
    QCOMPARE(ui(main).Textarea->wordWrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("start ") + blob + QStringLiteral(" end"));

    // Choosing the tab list's row 2 shows the second card, "Prose".
    chooseWithMouse(ui(main).TabPop, 2);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Prose"));
    // Ordinary prose goes back to wrapping at word boundaries, so the mode is chosen again for
    // each card shown.
    QCOMPARE(ui(main).Textarea->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(ui(main).Textarea->fieldText(), prose);
}

void TestFileFaults::versionNotKeptToldOnce()
{
    // A file where the versions folder goes: no save can keep a version.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(data));
    const QString versions = QDir(data).filePath(QStringLiteral("Previous versions"));
    // The block is held in `versionsBlocked` until the test ends, so every save in the test meets
    // it.
    const auto versionsBlocked = blockFolder(versions);
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Reg")), {QStringLiteral("Apple∆a")});
    MainWin *main = start({path});
    editShownCard(main, QStringLiteral("!"));
    expectProblem();
    click(ui(main).SaveButton);
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY2(anyMessageMentions(QStringLiteral("could not keep what the register “Reg” held")),
             qPrintable(shownMessages().join(u'\n')));
    // The message names the blocked path, so the user can see where the version could not go.
    QVERIFY(anyMessageMentions(versions));
    // Losing the old version does not stop the save itself.
    QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple∆a!")});
    // Told once a run: the next save says nothing more.
    typeNewCard(main, QStringLiteral("Cherry"), QStringLiteral("c"));
    click(ui(main).SaveButton);
    QCOMPARE(readCards(path), (QStringList{QStringLiteral("Apple∆a!"), QStringLiteral("Cherry∆c")}));
    QVERIFY(unexpectedMessages().isEmpty());
}

PINAFILE_SCENARIO_MAIN(TestFileFaults)
#include "test_filefaults.moc"
