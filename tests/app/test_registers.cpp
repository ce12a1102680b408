// Registers from the Pinafile menu: a new one, one chosen in the file
// dialog or from the recent ones, and one saved under another name; what
// each writes, read back as bytes.
#include "support/failingcall.h"
#include "menudriver.h"
#include "support/scenario.h"
#include "dialogs/namewin.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

using namespace scenario;
using namespace Qt::Literals::StringLiterals;

namespace {
QAction *item(MainWin *main, const QString &name)
{
    QAction *action = menuOf(main)->item(name);
    if (!action)
        qFatal("no menu item %s", qPrintable(name));
    return action;
}

QString documentsFolder()
{
    return QDir::home().filePath(u"Documents"_s);
}

QString recentListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(u"Pinafile Recent Registers"_s);
}

QByteArray recentListFor(const QStringList &paths)
{
    QByteArray bytes;
    for (const QString &path : paths)
        bytes += QUrl::fromLocalFile(path).toEncoded() + '\n';
    return bytes;
}

QString desktopListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(u"recently-used.xbel"_s);
}

// Answers a file dialog with this path; `startedIn` learns the folder it
// opened in. The press comes after the answer returns, so that a question
// the dialog or the window asks in turn is answered too.
void answerFileDialog(const QString &objectName, const QString &path, QString *startedIn = nullptr)
{
    whenModal(objectName, [path, startedIn](QDialog *dialog) {
        auto *chooser = static_cast<QFileDialog *>(dialog);
        if (startedIn)
            *startedIn = chooser->directory().absolutePath();
        chooser->selectFile(path);
        // As the Open or Save button does: the dialog checks the name first.
        QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
    });
}

void answerNameWindow(const QString &name)
{
    whenModal(u"NameWIn"_s, [name](QDialog *dialog) {
        typeInto(named<QLineEdit>(dialog, "EditField1"), name);
        QTimer::singleShot(0, named<QPushButton>(dialog, "OKButton"), &QPushButton::click);
    });
}

// A desktop hands the focus back to the main window when a dialog closes;
// the offscreen platform leaves no window active.
void backToWindow(MainWin *main)
{
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
}

// Types a new card, left unsaved.
void typeNewCard(MainWin *main, const QString &headline, const QString &text)
{
    click(ui(main).NewButt);
    type(main, headline);
    press(main, Qt::Key_Return);
    type(main, text);
    QVERIFY(ui(main).SaveButton->isEnabled());
}

// The registers the Open Recent submenu lists, as it opens.
QStringList listedInOpenRecent(MainWin *main)
{
    menudriver::openTo(main, u"ClearRecent"_s);
    QStringList paths;
    for (const QAction *listed : menuOf(main)->recentItems())
        paths << listed->data().toString();
    return paths;
}

} // namespace

class TestRegisters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void itemsSitAboveTheCardCommands();
    void newRegisterIsNamedWhenPutAway();
    void openRegisterAsksAboutTheTypedCardFirst();
    void openRegisterRefusesWhatIsNotARegister_data();
    void openRegisterRefusesWhatIsNotARegister();
    void openRecentListsNewestFirstAndClears();
    void saveRegisterAsGoesOnWithTheNewFile();
    void saveRegisterAsThatFailsChangesNothing();
};

void TestRegisters::init()
{
    removePreferences();
    QFile::remove(recentListPath());
    QFile::remove(desktopListPath());
    QDir documents(documentsFolder());
    for (const QString &name : documents.entryList(QDir::Files | QDir::Hidden))
        documents.remove(name);
}

void TestRegisters::cleanup()
{
    menudriver::closeMenus();
    closeWithoutSaving();
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
    clearUnexpectedMessages();
}

void TestRegisters::itemsSitAboveTheCardCommands()
{
    MainWin *main = start();
    QStringList names;
    QStringList keys;
    for (const QAction *action : menuOf(main)->menus().constFirst()->actions().mid(0, 6)) {
        names << action->objectName();
        keys << action->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(names, (QStringList{u"NewRegister"_s, u"OpenRegister"_s, u"OpenRecent"_s, u"SaveRegisterAs"_s,
                                 u"RegisterCommands"_s, u"ArkivNypost"_s}));
    QCOMPARE(keys, (QStringList{u"Ctrl+Shift+N"_s, u"Ctrl+O"_s, QString(), u"Ctrl+Shift+S"_s, QString(), u"Ctrl+N"_s}));
    QCOMPARE(item(main, u"NewRegister"_s)->text(), u"New Register"_s);
    QCOMPARE(item(main, u"OpenRegister"_s)->text(), u"Open Register…"_s);
    QCOMPARE(item(main, u"OpenRecent"_s)->text(), u"Open Recent"_s);
    QCOMPARE(item(main, u"SaveRegisterAs"_s)->text(), u"Save Register As…"_s);
    // An empty list: the submenu holds only Clear Menu, which cannot act.
    const QList<QAction *> recent = item(main, u"OpenRecent"_s)->menu()->actions();
    QCOMPARE(recent.size(), 2);
    QVERIFY(recent.at(0)->isSeparator() && !recent.at(0)->isVisible());
    QCOMPARE(recent.at(1)->objectName(), u"ClearRecent"_s);
    QCOMPARE(recent.at(1)->text(), u"Clear Menu"_s);
    menudriver::openTo(main, u"ClearRecent"_s);
    QVERIFY(!recent.at(1)->isEnabled());
}

void TestRegisters::newRegisterIsNamedWhenPutAway()
{
    QString first;
    MainWin *main = openRegister({u"Apple∆a"_s}, &first);
    const QByteArray firstBytes = readBytes(first);

    // The shortcut, as a user would press it.
    press(main, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(main->windowTitle(), u" New file (0) "_s);
    QVERIFY(main->filePath().isEmpty());
    QCOMPARE(ui(main).TabPop->rowCount(), 0);
    typeNewCard(main, u"Tea"_s, u"green"_s);
    pressKeypadEnter(main);
    QCOMPARE(main->windowTitle(), u" New file (1) "_s);
    // Like the new register of a first start: the card is kept, and the
    // name is asked for when the register is put away.
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(QDir(documentsFolder()).entryList(QDir::Files).isEmpty());

    answerNameWindow(u"Teas"_s);
    item(main, u"NewRegister"_s)->trigger();
    QCOMPARE(pendingAnswers(), 0);
    const QString teas = QDir(documentsFolder()).filePath(u"Teas"_s);
    QCOMPARE(readBytes(teas), QByteArray("Tea\xC6green\r"));
    QCOMPARE(readBytes(first), firstBytes);
    QCOMPARE(main->windowTitle(), u" New file (0) "_s);
    QCOMPARE(main->reg().cards().PostCnt, 0);
    // Saved under a new name, it joins the recent registers.
    QTRY_COMPARE(readBytes(recentListPath()), recentListFor({teas, first}));

    // An empty new register is put away without a question.
    item(main, u"NewRegister"_s)->trigger();
    QCOMPARE(main->windowTitle(), u" New file (0) "_s);
    QCOMPARE(QDir(documentsFolder()).entryList(QDir::Files), QStringList{u"Teas"_s});
}

void TestRegisters::openRegisterAsksAboutTheTypedCardFirst()
{
    QString first;
    MainWin *main = openRegister({u"Apple∆a"_s}, &first);
    const QString second = writeRegister(QDir(freshFolder()).filePath(u"Second"_s), {u"Zebra∆z"_s});
    const QByteArray secondBytes = readBytes(second);
    typeNewCard(main, u"Tea"_s, u"green"_s);

    QString startedIn;
    answerFileDialog(u"OpenRegisterDialog"_s, second, &startedIn);
    whenModalClick(u"SaveWin"_s, u"Save"_s);
    press(main, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(startedIn, QFileInfo(first).absolutePath());
    QCOMPARE(readBytes(first), QByteArray("Apple\xC6" "a\rTea\xC6green\r"));
    QCOMPARE(readBytes(second), secondBytes);
    QCOMPARE(main->windowTitle(), u" Second (1) "_s);
    QCOMPARE(main->filePath(), second);
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Zebra"_s);
    // Opened from the menu, it is the newest register on both lists.
    QTRY_COMPARE(readBytes(recentListPath()), recentListFor({second, first}));
    QVERIFY(readBytes(desktopListPath()).contains(QUrl::fromLocalFile(second).toEncoded()));

    // Cancelled: nothing changes, nothing is asked.
    whenModal(u"OpenRegisterDialog"_s, [](QDialog *dialog) { QTimer::singleShot(0, dialog, &QDialog::reject); });
    item(main, u"OpenRegister"_s)->trigger();
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(main->filePath(), second);
}

void TestRegisters::openRegisterRefusesWhatIsNotARegister_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << u"text"_s << u"is not a Pinafile register"_s;
    QTest::newRow("named pipe") << u"fifo"_s << u"could not be opened"_s;
}

void TestRegisters::openRegisterRefusesWhatIsNotARegister()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString first;
    MainWin *main = openRegister({u"Apple∆a"_s}, &first);
    const QString other = QDir(freshFolder()).filePath(u"Other"_s);
    if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
    } else {
        QFile text(other);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just some text\n");
    }
    answerFileDialog(u"OpenRegisterDialog"_s, other);
    expectProblem();
    item(main, u"OpenRegister"_s)->trigger();
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY2(anyMessageMentions(message), qPrintable(shownMessages().join(u'\n')));
    QCOMPARE(main->filePath(), first);
    QCOMPARE(main->windowTitle(), u" Register (1) "_s);
}

void TestRegisters::openRecentListsNewestFirstAndClears()
{
    const QString folder = freshFolder();
    const QString a = writeRegister(QDir(folder).filePath(u"A"_s), {u"Apple∆a"_s});
    const QString b = writeRegister(QDir(folder).filePath(u"B"_s), {u"Banana∆b"_s});
    const QString c = writeRegister(QDir(folder).filePath(u"C"_s), {u"Cherry∆c"_s});
    MainWin *main = start({a, b, c});
    QTRY_COMPARE(readBytes(recentListPath()), recentListFor({c, b, a}));
    QCOMPARE(listedInOpenRecent(main), (QStringList{c, b, a}));
    menudriver::closeMenus();

    // A register that is gone is left out.
    QVERIFY(QFile::remove(b));
    QCOMPARE(listedInOpenRecent(main), (QStringList{c, a}));
    QVERIFY(item(main, u"ClearRecent"_s)->isEnabled());
    QMenu *recent = item(main, u"OpenRecent"_s)->menu();
    QCOMPARE(recent->actions().at(1)->text(), u"A"_s);
    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(recent->actions().at(1)).center());
    menudriver::closeMenus();
    QCOMPARE(main->filePath(), a);
    QCOMPARE(main->windowTitle(), u" A (1) "_s);
    QTRY_COMPARE(readBytes(recentListPath()), recentListFor({a, c, b}));

    menudriver::openTo(main, u"ClearRecent"_s);
    QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(item(main, u"ClearRecent"_s)).center());
    menudriver::closeMenus();
    QCOMPARE(readBytes(recentListPath()), QByteArray());
    QVERIFY(QFileInfo::exists(recentListPath()));
    QCOMPARE(listedInOpenRecent(main), QStringList());
    QVERIFY(!item(main, u"ClearRecent"_s)->isEnabled());
    // The desktop's list is the desktop's: clearing ours leaves it.
    QVERIFY(readBytes(desktopListPath()).contains(QUrl::fromLocalFile(c).toEncoded()));
}

void TestRegisters::saveRegisterAsGoesOnWithTheNewFile()
{
    QString old;
    MainWin *main = openRegister({u"Apple∆a"_s, u"Banana∆b"_s}, &old);
    const QByteArray oldBytes = readBytes(old);
    typeNewCard(main, u"Cherry"_s, u"red"_s);
    const QString copy = QDir(freshFolder()).filePath(u"Copy of fruit"_s);

    QString startedIn;
    answerFileDialog(u"SaveRegisterAs"_s, copy, &startedIn);
    press(main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(startedIn, QFileInfo(old).absolutePath());
    // The card on screen went into the new file, and nothing into the old.
    QCOMPARE(readBytes(copy), QByteArray("Apple\xC6" "a\rBanana\xC6" "b\rCherry\xC6red\r"));
    QCOMPARE(readBytes(old), oldBytes);
    QCOMPARE(main->windowTitle(), u" Copy of fruit (3) "_s);
    QCOMPARE(main->filePath(), copy);
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QCOMPARE(preferenceLines().value(6), copy);
    QCOMPARE(readBytes(recentListPath()), recentListFor({copy, old}));

    // The next save goes to the new file.
    backToWindow(main);
    typeNewCard(main, u"Date"_s, u"sweet"_s);
    pressKeypadEnter(main);
    QCOMPARE(readCards(copy).size(), 4);
    QCOMPARE(readCards(copy).last(), u"Date∆sweet"_s);
    QCOMPARE(readBytes(old), oldBytes);

    // Over a file that is there: the dialog asks, and what it held is kept
    // among the previous versions.
    const QString other = writeRegister(QDir(freshFolder()).filePath(u"Other"_s), {u"Zebra∆z"_s});
    answerFileDialog(u"SaveRegisterAs"_s, other);
    whenModal(u"Problem"_s, [](QDialog *dialog) {
        static_cast<QMessageBox *>(dialog)->button(QMessageBox::Yes)->click();
    });
    item(main, u"SaveRegisterAs"_s)->trigger();
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(readBytes(other), readBytes(copy));
    QCOMPARE(main->filePath(), other);
    QCOMPARE(main->reg().versions().list(other).size(), 1);
}

void TestRegisters::saveRegisterAsThatFailsChangesNothing()
{
    QString old;
    MainWin *main = openRegister({u"Apple∆a"_s}, &old);
    const QByteArray oldBytes = readBytes(old);
    typeNewCard(main, u"Cherry"_s, u"red"_s);
    const QString copy = QDir(freshFolder()).filePath(u"Copy"_s);
    {
        // The disk refuses to make the new file durable.
        const FailingCall failing("fsync:1:EIO");
        answerFileDialog(u"SaveRegisterAs"_s, copy);
        expectProblem();
        item(main, u"SaveRegisterAs"_s)->trigger();
        QCOMPARE(pendingAnswers(), 0);
    }
    QVERIFY2(anyMessageMentions(u"could not be saved as “Copy”"_s), qPrintable(shownMessages().join(u'\n')));
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(readBytes(old), oldBytes);
    QCOMPARE(main->filePath(), old);
    QCOMPARE(main->windowTitle(), u" Register (1) "_s);
    QCOMPARE(main->reg().cards().PostCnt, 1);
    // The card is still on screen, unsaved; saving it now goes to the old file.
    backToWindow(main);
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Cherry"_s);
    QVERIFY(ui(main).SaveButton->isEnabled());
    pressKeypadEnter(main);
    QCOMPARE(readBytes(old), QByteArray("Apple\xC6" "a\rCherry\xC6red\r"));
    QTRY_COMPARE(readBytes(recentListPath()), recentListFor({old}));
}

PINAFILE_SCENARIO_MAIN(TestRegisters)
#include "test_registers.moc"
