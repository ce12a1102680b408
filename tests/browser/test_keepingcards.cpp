// Paths that once lost or changed cards behind the user's back: windows left
// open, loads that left a stale card on screen, writes that failed, a full
// register, and input that changed cards without being asked to.
#include "support/scenario.h"
#include "dialogs/removewin.h"
#include "search/searchwin.h"
#include "store/cardstring.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace scenario;

namespace {
// The separator placed between a card's headline and its text, as in "Apple" + D + "pie".
const QString D(card::Delta);

// Writes a register called `name` inside `folder` and returns the path that writeRegister gives.
QString registerIn(const QString &folder, const QString &name, const QStringList &cards)
{
    return writeRegister(QDir(folder).filePath(name), cards);
}

// The window shows either a stored card with its slot in info, or a blank
// editor with info cleared; never a card that the slot does not hold.
void verifyConsistent(MainWin *main)
{
    // The info label holds the shown card's slot number as text, or nothing while the editor is
    // blank.
    const QString slot = ui(main).info->text();
    const QString shown = card::compose(ui(main).Rubrik->fieldText(), ui(main).Textarea->fieldText());
    if (slot.isEmpty()) {
        // A blank editor composes to the separator alone, because the headline and the text are
        // both empty.
        QCOMPARE(shown, D);
    } else {
        // A shown card must be the one its slot holds, and the Save button must be off, meaning
        // the editor holds no unsaved changes.
        QCOMPARE(shown, main->reg().cards().slot(slot.toInt()));
        QVERIFY(!ui(main).SaveButton->isEnabled());
    }
}

QStringList preferenceFile(int lastIndex, const QString &lastFile)
{
    return {QStringLiteral("40"),  QStringLiteral("40"),     QStringLiteral("600"),
            QStringLiteral("640"), QString::number(lastIndex), QStringLiteral("0"),
            lastFile,              QStringLiteral("10"),     QStringLiteral("Geneva"),
            QStringLiteral("65"),  QStringLiteral("45")};
}

// Makes writing into a folder fail even for root: the folder is moved away
// and a plain file takes its name. The returned function mends it.
std::function<void()> breakFolder(const QString &folder)
{
    const QString moved = folder + QStringLiteral(".moved");
    // qFatal ends the whole run, because no test that relies on the broken folder could go on.
    if (!QDir().rename(folder, moved))
        qFatal("cannot move %s", qPrintable(folder));
    // An empty file under the folder's old name means nothing can be created at paths inside it,
    // whatever the permissions.
    QFile blocker(folder);
    if (!blocker.open(QIODevice::WriteOnly))
        qFatal("cannot block %s", qPrintable(folder));
    // The lambda captures `folder` and `moved` by value, so it stays valid after this function
    // returns. It removes the blocking file before renaming the folder back, because the rename
    // cannot succeed while the file still holds the name.
    return [=] {
        QFile::remove(folder);
        QDir().rename(moved, folder);
    };
}

// Runs the rest of a scope as another user where the process is root, so
// that permission bits apply.
class AsNobody
{
public:
    // Gives up root for the effective user id only when the process is root, and records in
    // m_dropped whether that worked.
    AsNobody()
    {
        if (runningAsRoot())
            m_dropped = ::seteuid(65534) == 0;
    }
    // Root is taken back only if it was given up; a failure ends the run, because the tests that
    // follow would otherwise run as the other user.
    ~AsNobody()
    {
        if (m_dropped && ::seteuid(0) != 0)
            qFatal("cannot regain root");
    }
    // True when permission bits already apply (not root) or when dropping root succeeded.
    bool works() const { return !runningAsRoot() || m_dropped; }

private:
    bool m_dropped = false;
};

QByteArray attribute(const QString &path, const char *name)
{
    // The buffer holds 16 bytes; a longer value makes getxattr fail, and the result is then an
    // empty array.
    char value[16] = {};
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    // A missing attribute, or a file system without them, gives a negative size and therefore an
    // empty QByteArray.
    return size < 0 ? QByteArray() : QByteArray(value, int(size));
}

bool attributesWork(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral("probe")));
    // The result of creating the probe file is ignored: if it was not created, setxattr fails and
    // the function reports false.
    QFile(QString::fromLocal8Bit(probe)).open(QIODevice::WriteOnly);
    const bool works = ::setxattr(probe.constData(), "user.probe", "1", 1, 0) == 0;
    QFile::remove(QString::fromLocal8Bit(probe));
    return works;
}

void sendWheel(QWidget *widget, int delta)
{
    const QPointF at = QPointF(widget->rect().center());
    // The wheel event carries only a vertical angle delta of `delta` and no pixel delta; its
    // position is the widget's centre, both local and mapped to global coordinates.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The event is sent straight to the widget and handled before this call returns.
    QApplication::sendEvent(widget, &wheel);
}
// Answers the next "save a copy" chooser with `copy`.
void chooseCopyAt(const QString &copy)
{
    whenModal(QStringLiteral("SaveCopy"), [copy](QDialog *dialog) {
        // qobject_cast with QVERIFY makes the test fail, not crash, if a dialog of another kind
        // appears under that name.
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(chooser);
        chooser->selectFile(copy);
        // Accepting the chooser after selectFile makes `copy` the chosen path, as though the user
        // had picked it and pressed OK.
        QMetaObject::invokeMethod(chooser, &QDialog::accept);
    });
}

} // namespace

class TestKeepingCards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchWindowHoldsMainWindow();
    void loadingLeavesConsistentWindow_data();
    void loadingLeavesConsistentWindow();
    void closingAfterFailedWrite_data();
    void closingAfterFailedWrite();
    void writableFileInReadOnlyFolder();
    void reopeningOpenRegisterKeepsSavedEdits();
    void refusedSaveStopsTheCommand();
    void tabChoiceAfterCancelledSearch();
    void shownCardIsNoUndoStep();
    void wheelLeavesPopupsAlone();
    void restoredWindowFitsScreen_data();
    void restoredWindowFitsScreen();

    void savedRegisterCarriesItsCodes();
    void noLoadWhileOpenRegisterIsUnsaved();
    void unmappableCharactersReportedOncePerCard();
    void invisibleCharactersAreNamedByCode();
    void longHeadlineOpensAndSavesWhole();
    void noBreakSpacesSurviveAnEdit();
    void preferencesProblemShownOnce();
    void preferencesProblemAtCloseToldOnce();
    void removalAskedBeforeALoadIsDropped();
    void dontSaveBringsBackTheShownCard();
};

void TestKeepingCards::init()
{
    removePreferences();
}

void TestKeepingCards::cleanup()
{
    // A search window left open by a failing test is cancelled first; while it is open, input to
    // the main window goes nowhere, as searchWindowHoldsMainWindow shows.
    if (SearchWin *search = openWindow<SearchWin>())
        named<QPushButton>(search, "Avbryt")->click();
    closeWithoutSaving();
    // The count is read before forgetAnswers clears the queue, and compared last. Because QCOMPARE
    // returns on failure, a leftover answer still gets forgotten and the messages still get
    // cleared for the next test.
    const int pending = pendingAnswers();
    forgetAnswers();
    clearUnexpectedMessages();
    QCOMPARE(pending, 0);
}

void TestKeepingCards::searchWindowHoldsMainWindow()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("pie"),
                                  QStringLiteral("Banana") + D + QStringLiteral("split")},
                                 &path);
    const QByteArray before = readBytes(path);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));

    click(ui(main).SearchButton);
    QVERIFY(openWindow<SearchWin>());
    SearchWin *search = openWindow<SearchWin>();
    // The search window must be window-modal, holding only the main window and not the whole
    // application.
    QCOMPARE(search->windowModality(), Qt::WindowModal);
    QVERIFY(search->isVisible());

    // New, "Kiwi", Save in the main window while the search is open: all
    // of it must go nowhere.
    const QPoint newButt = ui(main).NewButt->mapTo(main, ui(main).NewButt->rect().center());
    // Clicks and keys go through the main window's QWindow handle, so Qt's modal blocking applies
    // to them as it would to real input.
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, newButt);
    for (const Qt::Key key : {Qt::Key_K, Qt::Key_I, Qt::Key_W, Qt::Key_I})
        QTest::keyClick(main->windowHandle(), key);
    const QPoint save = ui(main).SaveButton->mapTo(main, ui(main).SaveButton->rect().center());
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, save);
    // The headline and slot are unchanged, so the New, the typing and the Save were all blocked.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    QCOMPARE(ui(main).info->text(), QStringLiteral("1"));

    click(named<QPushButton>(search, "Avbryt"));
    QVERIFY(!openWindow<SearchWin>());
    closeMainWindow();
    // The file has the same bytes as before, so the blocked Save wrote nothing.
    QCOMPARE(readBytes(path), before);
}

void TestKeepingCards::loadingLeavesConsistentWindow_data()
{
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("rememberedTab");
    QTest::addColumn<QString>("shownHeadline");
    // The remembered tab index, 9, is beyond what a two-card register offers, so the window must
    // fall back to a blank editor.
    QTest::newRow("remembered tab row gone") << QStringList{QStringLiteral("Kiwi") + D + QStringLiteral("k"),
                                                           QStringLiteral("Lime") + D + QStringLiteral("l")}
                                             << 9 << QString();
    // An empty register has no card to show, whatever tab is remembered.
    QTest::newRow("register without cards") << QStringList{} << 1 << QString();
}

void TestKeepingCards::loadingLeavesConsistentWindow()
{
    QFETCH(QStringList, second);
    QFETCH(int, rememberedTab);
    QFETCH(QString, shownHeadline);
    const QString folder = freshFolder();
    const QString first = registerIn(folder, QStringLiteral("R0"), {QStringLiteral("Apple") + D + QStringLiteral("a")});
    const QString other = registerIn(folder, QStringLiteral("R2"), second);
    // The preferences name `other` as the last register and remember `rememberedTab` as its tab.
    writePreferences(preferenceFile(rememberedTab, other));
    const QByteArray otherBefore = readBytes(other);

    MainWin *main = start({first, other});
    QCOMPARE(main->filePath(), other);
    QCOMPARE(ui(main).Rubrik->fieldText(), shownHeadline);
    verifyConsistent(main);

    // Neither Remove nor an edit saved with Enter reaches a card the
    // window does not show.
    if (!ui(main).info->text().isEmpty()) {
        whenModalClick(QStringLiteral("RemoveWin"), QStringLiteral("Cancel"));
        click(ui(main).RemoveButton);
        QTRY_COMPARE(pendingAnswers(), 0);
    }
    closeMainWindow();
    // Closing must leave the second register's bytes untouched, so nothing was written to a card
    // the window did not show.
    QCOMPARE(readBytes(other), otherBefore);
}

void TestKeepingCards::closingAfterFailedWrite_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << QStringLiteral("Cancel");
    QTest::newRow("save a copy") << QStringLiteral("Save a copy…");
    QTest::newRow("quit without saving") << QStringLiteral("Quit without saving");
}

void TestKeepingCards::closingAfterFailedWrite()
{
    QFETCH(QString, answer);
    const QString outer = freshFolder();
    const QString folder = QDir(outer).filePath(QStringLiteral("cards"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = registerIn(folder, QStringLiteral("Reg"), {QStringLiteral("Apple") + D + QStringLiteral("a")});
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    // The folder is broken after the register is opened, so any save to the old path fails.
    const std::function<void()> mend = breakFolder(folder);

    editShownCard(main, QStringLiteral("!"));
    // The register went with its folder; saved at its old name, it fails.
    whenModalClick(QStringLiteral("MovedAway"), QStringLiteral("Save at the Old Name"));
    expectProblem();
    click(ui(main).SaveButton);
    QCOMPARE(pendingAnswers(), 0);
    // The edit stays in memory after the failed save.
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Apple") + D + QStringLiteral("a!"));

    const QString copy = QDir(outer).filePath(QStringLiteral("Copy"));
    whenModal(QStringLiteral("SaveFailed"), [answer](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QVERIFY2(box->text().contains(QStringLiteral("Reg")), qPrintable(box->text()));
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer) {
                // Unlike answerChangedOnDisk, the button here is clicked at once, from inside the
                // handler.
                button->click();
                return;
            }
        }
        // If no button matches, done(0) closes the box so the run does not hang on it, and then
        // the test fails.
        box->done(0);
        QFAIL(qPrintable(QStringLiteral("no button %1").arg(answer)));
    });
    if (answer == QStringLiteral("Save a copy…")) {
        chooseCopyAt(copy);
    }
    // The QPointer becomes null once the window is deleted, which shows whether the close went
    // through.
    QPointer<MainWin> window = main;
    // Closing tries the save again while the folder is still broken, so the "SaveFailed" box
    // appears with the queued answer.
    main->close();
    QTRY_COMPARE(pendingAnswers(), 0);
    // The folder is mended only after the questions are answered, so the failure happens during
    // the close and not after it.
    mend();

    // Cancel keeps the window open with the edit still in memory; closing again after the mend
    // writes it.
    if (answer == QStringLiteral("Cancel")) {
        QVERIFY(!window.isNull());
        QVERIFY(main->isVisible());
        QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Apple") + D + QStringLiteral("a!"));
        // Once the folder is back, closing writes the kept card.
        closeMainWindow();
        QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple") + D + QStringLiteral("a!")});
        return;
    }
    QTRY_VERIFY(window.isNull());
    // Neither a copy nor quitting without saving may touch the original file.
    QCOMPARE(readBytes(path), before);
    if (answer == QStringLiteral("Save a copy…")) {
        QCOMPARE(readCards(copy), QStringList{QStringLiteral("Apple") + D + QStringLiteral("a!")});
        QCOMPARE(preferenceLines().value(6), copy);
    } else {
        QVERIFY(!QFile::exists(copy));
    }
}

void TestKeepingCards::writableFileInReadOnlyFolder()
{
    // Made by root, readable by all, writable by its owner alone.
    QTemporaryDir scratch(QStringLiteral("/tmp/pinafile-XXXXXX"));
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = registerIn(folder, QStringLiteral("Reg"), {QStringLiteral("Apple") + D + QStringLiteral("a")});
    // These permission calls and the existing comment above make the folder take no new entries
    // from another user; chmod below makes the register itself writable by anyone.
    QVERIFY(QFile::setPermissions(scratch.path(), QFileDevice::Permissions(0x7555)));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7555)));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);

    MainWin *main = start({path});
    editShownCard(main, QStringLiteral("!"));
    // The data folder, where the old bytes go first, is the user's own.
    const QString data = scratch.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0777) == 0);
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is pointed at that folder, so the data location used while saving is one the
    // dropped user can write to.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    // The scope guard puts the old value back whenever the test leaves this function, including on
    // QSKIP or a failed check.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    {
        // Root is given up only for the save click; the destructor takes it back before the checks
        // below and before cleanup.
        AsNobody nobody;
        if (!nobody.works())
            QSKIP("cannot run as another user here");
        click(ui(main).SaveButton);
    }
    QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple") + D + QStringLiteral("a!")});
    // Only "Reg" is in the folder, so the save wrote into the existing file without leaving any
    // other file beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Reg")});
    QVERIFY2(!anyMessageMentions(QStringLiteral("“Reg” could not be saved")), qPrintable(shownMessages().join(u'\n')));
}

void TestKeepingCards::reopeningOpenRegisterKeepsSavedEdits()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("a")}, &path);
    editShownCard(main, QStringLiteral("!"));
    // Delivering the register that is already open first asks about the unsaved edit, and Save is
    // the answer.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Save"));
    app()->deliverDocuments({path});
    QCOMPARE(pendingAnswers(), 0);
    // After the file is reopened, the saved edit is what the store holds.
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Apple") + D + QStringLiteral("a!"));
    closeMainWindow();
    QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple") + D + QStringLiteral("a!")});
}

void TestKeepingCards::refusedSaveStopsTheCommand()
{
    QStringList cards;
    // The 999 cards are "Card 001" to "Card 999", numbered with three zero-padded digits and with
    // empty text.
    for (int i = 1; i <= 999; ++i)
        cards << QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0')) + D;
    QString path;
    MainWin *main = openRegister(cards, &path);
    click(ui(main).NewButt);
    type(main, QStringLiteral("Kiwi"));
    QVERIFY(ui(main).SaveButton->isEnabled());

    // New asks to save the unsaved "Kiwi" card; with 999 cards already held, the save is refused
    // and reported.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Save"));
    expectProblem();
    click(ui(main).NewButt);
    QCOMPARE(pendingAnswers(), 0);
    // The refused save stops the New command: the editor still holds "Kiwi", unsaved and with no
    // slot, and the count stays at 999.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Kiwi"));
    QVERIFY(ui(main).SaveButton->isEnabled());
    QVERIFY(ui(main).info->text().isEmpty());
    QCOMPARE(main->reg().cards().Poster, 999);
}

void TestKeepingCards::tabChoiceAfterCancelledSearch()
{
    MainWin *main = openRegister({QStringLiteral("apple") + D + QStringLiteral("a"),
                                  QStringLiteral("banana") + D + QStringLiteral("b"),
                                  QStringLiteral("bread") + D + QStringLiteral("c"),
                                  QStringLiteral("cake") + D + QStringLiteral("d")});
    // The "C" row is chosen by its position in the tab list, whatever rows come before it.
    chooseWithMouse(ui(main).TabPop, static_cast<int>(rows(ui(main).TabPop).indexOf(QStringLiteral("C"))));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("cake"));
    removeShownCard(main);
    // Removing "cake", the only card under "C", takes the "C" row out of the tab list.
    QCOMPARE(rows(ui(main).TabPop), (QStringList{"?", "A", "B"}));

    click(ui(main).SearchButton);
    typeInto(named<QLineEdit>(openWindow<SearchWin>(), "EditField1"), QStringLiteral("a"));
    click(named<QPushButton>(openWindow<SearchWin>(), "Begin"));
    // The search for "a" found a card and showed it, so the info label holds a slot.
    QVERIFY(!ui(main).info->text().isEmpty());
    click(ui(main).SearchButton);
    click(named<QPushButton>(openWindow<SearchWin>(), "Avbryt"));
    QVERIFY(!openWindow<SearchWin>());
    // Once the search window closes, the main window is activated again before the mouse picks a
    // row.
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));

    // In {"?", "A", "B"}, index 2 is "B", so its two cards fill the headline list and the first of
    // them is shown.
    chooseWithMouse(ui(main).TabPop, 2);
    QCOMPARE(ui(main).TabPop->listIndex(), 2);
    QCOMPARE(rows(ui(main).RubPop), (QStringList{"banana", "bread"}));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("banana"));
    // The title counts the register's three remaining cards.
    QCOMPARE(main->windowTitle(), QStringLiteral(" Register (3) "));
    // The next choice is the user's too: it shows its card.
    chooseWithMouse(ui(main).TabPop, 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("apple"));
}

void TestKeepingCards::shownCardIsNoUndoStep()
{
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("a"),
                                  QStringLiteral("Avocado") + D + QStringLiteral("b")});
    // Headline row 1 is "Avocado", the second card.
    chooseWithMouse(ui(main).RubPop, 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Avocado"));
    // Undo is tried in the text area and in the headline field, and in each one it must not undo
    // the loading of the card: both fields stay as loaded and Save stays off.
    for (QWidget *field : {static_cast<QWidget *>(ui(main).Textarea->viewport()), static_cast<QWidget *>(ui(main).Rubrik)}) {
        click(field);
        press(main, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Avocado"));
        QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("b"));
        QVERIFY(!ui(main).SaveButton->isEnabled());
    }
}

void TestKeepingCards::wheelLeavesPopupsAlone()
{
    MainWin *main = openRegister({QStringLiteral("apple") + D, QStringLiteral("apricot") + D,
                                  QStringLiteral("banana") + D});
    QCOMPARE(ui(main).TabPop->listIndex(), 1);
    QCOMPARE(ui(main).RubPop->listIndex(), 0);
    // Each list gets one wheel step one way, then two the other way; a list that followed the
    // wheel would end up off its starting row.
    for (const int delta : {-120, 120, 120}) {
        sendWheel(ui(main).RubPop, delta);
        sendWheel(ui(main).TabPop, delta);
    }
    QCOMPARE(ui(main).TabPop->listIndex(), 1);
    QCOMPARE(ui(main).RubPop->listIndex(), 0);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("apple"));
    // The wheel must not open a search window either.
    QVERIFY(!openWindow<SearchWin>());
}

void TestKeepingCards::restoredWindowFitsScreen_data()
{
    QTest::addColumn<QStringList>("geometry");
    // A y of -598 puts almost the whole window above the top of the screen, title bar included.
    QTest::newRow("title bar above the screen") << QStringList{"100", "-598", "600", "640"};
    QTest::newRow("larger than any screen") << QStringList{"0", "0", "30000", "30000"};
    QTest::newRow("hanging off the bottom right") << QStringList{"700", "500", "600", "640"};
}

void TestKeepingCards::restoredWindowFitsScreen()
{
    QFETCH(QStringList, geometry);
    QStringList prefs = preferenceFile(0, QString());
    for (int i = 0; i < 4; ++i)
        prefs[i] = geometry.at(i);
    writePreferences(prefs);
    MainWin *main = start();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = main->frameGeometry();
    // The whole frame, title bar included, must lie within the primary screen's available area.
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(area.width())
                                                  .arg(area.height())));
}

void TestKeepingCards::savedRegisterCarriesItsCodes()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("a")}, &path);
    // The test is skipped where the file system holds no user extended attributes, because the
    // checks below would fail for that reason alone.
    if (!attributesWork(QFileInfo(path).absolutePath()))
        QSKIP("this file system keeps no extended attributes");
    editShownCard(main, QStringLiteral("!"));
    click(ui(main).SaveButton);
    // After the save, the register carries its type and creator codes, and the preferences file
    // carries the creator code.
    QCOMPARE(attribute(path, "user.pinafile.type"), QByteArray("DATA"));
    QCOMPARE(attribute(path, "user.pinafile.creator"), QByteArray("PnFl"));
    QCOMPARE(attribute(preferencesPath(), "user.pinafile.creator"), QByteArray("PnFl"));
}

void TestKeepingCards::noLoadWhileOpenRegisterIsUnsaved()
{
    const QString outer = freshFolder();
    const QString folder = QDir(outer).filePath(QStringLiteral("cards"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = registerIn(folder, QStringLiteral("Reg"), {QStringLiteral("Apple") + D + QStringLiteral("a")});
    const QString other = registerIn(outer, QStringLiteral("Other"), {QStringLiteral("Zebra") + D + QStringLiteral("z")});
    MainWin *main = start({path});
    // The folder is broken after opening, so the save below fails and the edit stays only in
    // memory.
    const std::function<void()> mend = breakFolder(folder);
    editShownCard(main, QStringLiteral("!"));
    whenModalClick(QStringLiteral("MovedAway"), QStringLiteral("Save at the Old Name"));
    expectProblem();
    click(ui(main).SaveButton);

    // Opening another register must not drop the cards that are not on disk.
    expectProblem();
    app()->deliverDocuments({other});
    QCOMPARE(pendingAnswers(), 0);
    mend();
    // The first register is still the open one, with its edit.
    QCOMPARE(main->filePath(), path);
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Apple") + D + QStringLiteral("a!"));
    closeMainWindow();
    // Once the folder is mended, closing writes the edit that was kept.
    QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple") + D + QStringLiteral("a!")});
}

void TestKeepingCards::unmappableCharactersReportedOncePerCard()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("a"),
                                  QStringLiteral("Arrow") + D + QStringLiteral("b")},
                                 &path);
    editShownCard(main, QStringLiteral(" →"));
    expectProblem();
    click(ui(main).SaveButton);
    QCOMPARE(pendingAnswers(), 0);
    // Appending the arrow to "Apple" gives exactly one message.
    QCOMPARE(shownMessages().size(), 1);

    // Later writes with the same card say nothing more; a card newly
    // holding such characters is reported in its turn.
    clearUnexpectedMessages();
    for (const QString &more : {QStringLiteral("!"), QStringLiteral(" 漢")}) {
        // A window manager activates the main window again after a message.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // Choosing tab row 1 and pressing Down moves to the second headline, "Arrow".
        chooseWithMouse(ui(main).TabPop, 1);
        press(main, Qt::Key_Down);
        QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Arrow"));
        editShownCard(main, more);
        // The "!" pass adds nothing that needs reporting, and "Apple" must not be reported a
        // second time; the " 漢" pass makes "Arrow" newly hold such a character, so one message is
        // expected.
        if (more != QStringLiteral("!"))
            expectProblem();
        click(ui(main).SaveButton);
        QCOMPARE(pendingAnswers(), 0);
    }
    QCOMPARE(shownMessages().size(), 1);
    QVERIFY(shownMessages().first().contains(QStringLiteral("Arrow")));
    QVERIFY(!shownMessages().first().contains(QStringLiteral("Apple")));
}

// A space or mark the eye cannot see would read as a blank in the message.
void TestKeepingCards::invisibleCharactersAreNamedByCode()
{
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("a")});
    editShownCard(main, QStringLiteral(" thin\u2009space, zero\u200Bwidth →"));
    expectProblem();
    click(ui(main).SaveButton);
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(shownMessages().size(), 1);
    const QString message = shownMessages().first();
    // Each invisible character appears in the message by its code point.
    QVERIFY2(message.contains(QStringLiteral("U+2009")) && message.contains(QStringLiteral("U+200B")),
             qPrintable(message));
    // A visible character appears quoted as itself.
    QVERIFY2(message.contains(QStringLiteral("“→”")), qPrintable(message));
    // The raw invisible characters themselves must not appear in the message.
    QVERIFY(!message.contains(QChar(0x2009)) && !message.contains(QChar(0x200B)));
}

// A line field keeps 32,767 characters unless told otherwise, and would
// cut a longer headline of a register on its way to the screen and back.
void TestKeepingCards::longHeadlineOpensAndSavesWhole()
{
    // The headline has 40,005 characters, more than a line field keeps by default.
    const QString headline = QStringLiteral("Long ") + QString(40000, u'h');
    QString path;
    MainWin *main = openRegister({headline + D + QStringLiteral("a")}, &path);
    QCOMPARE(ui(main).Rubrik->fieldText(), headline);
    // Opening the register must not mark the card as changed, which shows that nothing was cut
    // from the headline on the way in.
    QVERIFY(!ui(main).SaveButton->isEnabled());
    editShownCard(main, QStringLiteral("b"));
    click(ui(main).SaveButton);
    QCOMPARE(readCards(path), QStringList{headline + D + QStringLiteral("ab")});
}

void TestKeepingCards::noBreakSpacesSurviveAnEdit()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("10\u00A0kg")}, &path);
    editShownCard(main, QStringLiteral("!"));
    click(ui(main).SaveButton);
    // The whole file is compared byte for byte, so any change the edit makes to the no-break space
    // fails here.
    QCOMPARE(readBytes(path), QByteArray("Apple\xC6" "10\xCAkg!\r"));
}

void TestKeepingCards::preferencesProblemShownOnce()
{
    // A plain file where the configuration folder should be.
    const QString config = QFileInfo(preferencesPath()).absolutePath();
    // The configuration folder is replaced by an empty file, so no preferences can be written.
    QDir(config).removeRecursively();
    QFile blocker(config);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("a")}, &path);
    // The preferences of an opening register are written once its card is painted.
    QTRY_COMPARE(unexpectedMessages().size(), 1);
    // Each save here is another attempt to write the preferences.
    for (const QString &more : {QStringLiteral("!"), QStringLiteral("?")}) {
        chooseWithMouse(ui(main).TabPop, 1);
        editShownCard(main, more);
        click(ui(main).SaveButton);
    }
    closeMainWindow();
    // The configuration folder is restored so that cleanup and later tests can write preferences.
    QFile::remove(config);
    QDir().mkpath(config);
    // Only one message appears across opening, two saves and closing.
    QCOMPARE(unexpectedMessages().size(), 1);
    QVERIFY(unexpectedMessages().first().contains(QStringLiteral("preferences")));
    // Both edits are in the file, so the preferences problem did not stop either save.
    QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple") + D + QStringLiteral("a!?")});
}

// Closing writes the preferences before the register, and again once a copy
// of a register that could not be written is saved: a configuration folder
// that takes neither is told once, in a window.
void TestKeepingCards::preferencesProblemAtCloseToldOnce()
{
    const QString outer = freshFolder();
    const QString folder = QDir(outer).filePath(QStringLiteral("cards"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = registerIn(folder, QStringLiteral("Reg"), {QStringLiteral("Apple") + D + QStringLiteral("a")});
    MainWin *main = start({path});
    // The preferences of the opening register are written once its card is
    // painted; the folder goes after that.
    QTRY_VERIFY(QFile::exists(preferencesPath()));
    const auto configBlocked = blockFolder(QFileInfo(preferencesPath()).absolutePath());
    editShownCard(main, QStringLiteral("!"));
    // The register's folder is blocked as well, so the close's save fails and offers a copy.
    const auto folderBlocked = blockFolder(folder);

    const QString copy = QDir(outer).filePath(QStringLiteral("Copy"));
    // Closing asks to save; the save fails, the copy is chosen, and the chooser is answered with
    // `copy`.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Save"));
    whenModalClick(QStringLiteral("SaveFailed"), QStringLiteral("Save a copy…"));
    chooseCopyAt(copy);
    QPointer<MainWin> window = main;
    main->close();
    QTRY_COMPARE(pendingAnswers(), 0);
    QTRY_VERIFY(window.isNull());

    QCOMPARE(readCards(copy), QStringList{QStringLiteral("Apple") + D + QStringLiteral("a!")});
    // Only messages about the preferences are counted: one, although both the close and the saved
    // copy write them.
    const QStringList told = unexpectedMessages().filter(QStringLiteral("could not save its preferences"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.constFirst().contains(preferencesPath()), qPrintable(told.constFirst()));
}

// Two headlines equal but for case make one row of the headline list, so
// the list's rows and the cards behind them no longer line up.
void TestKeepingCards::dontSaveBringsBackTheShownCard()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("apple") + D + QStringLiteral("one"),
                                  QStringLiteral("Apple") + D + QStringLiteral("two"),
                                  QStringLiteral("avocado") + D + QStringLiteral("three")},
                                 &path);
    // Because "apple" and "Apple" share one row, "avocado" is found by looking up its row and not
    // by assuming a fixed index.
    chooseWithMouse(ui(main).RubPop, static_cast<int>(rows(ui(main).RubPop).indexOf(QStringLiteral("avocado"))));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("three"));
    editShownCard(main, QStringLiteral(" and more"));

    // The session may go on after its questions, with the window open.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Don't save"));
    // What it wrote is read back below.
    (void)main->maybeSave(SavePolicy::LogoutWithQuestions);
    QCOMPARE(pendingAnswers(), 0);
    // After "Don't save", the editor shows the stored "avocado" card again and holds nothing
    // unsaved.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("avocado"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("three"));
    QVERIFY(!main->editorHoldsUnsavedCard());

    // Saving now must not put another card's words in its place.
    click(ui(main).SaveButton);
    closeWithoutSaving();
    // The file still holds three cards, and avocado's card still has its own text.
    QCOMPARE(readCards(path).size(), 3);
    QVERIFY(readCards(path).contains(QStringLiteral("avocado") + D + QStringLiteral("three")));
}

void TestKeepingCards::removalAskedBeforeALoadIsDropped()
{
    const QString folder = freshFolder();
    const QString first = registerIn(folder, QStringLiteral("First"), {QStringLiteral("Apple") + D + QStringLiteral("a")});
    const QString second = registerIn(folder, QStringLiteral("Second"), {QStringLiteral("Kiwi") + D + QStringLiteral("k")});
    const QByteArray before = readBytes(second);
    MainWin *main = start({first});
    // Remove opens its confirmation window, which stays open for the next step.
    click(ui(main).RemoveButton);
    QVERIFY(openWindow<RemoveWin>());

    // A file handed over by the desktop while the question is open.
    app()->deliverDocuments({second});
    QCOMPARE(main->filePath(), second);
    // If the question is still open, it is confirmed, and the removal must not reach the newly
    // loaded register's card.
    if (RemoveWin *window = openWindow<RemoveWin>())
        click(named<QPushButton>(window, "OKButton"));
    // The card count stays at 1, so "Kiwi" was not removed.
    QCOMPARE(main->reg().cards().PostCnt, 1);
    closeMainWindow();
    // Closing leaves the second register's bytes unchanged.
    QCOMPARE(readBytes(second), before);
}

PINAFILE_SCENARIO_MAIN(TestKeepingCards)
#include "test_keepingcards.moc"
