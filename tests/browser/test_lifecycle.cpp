// The main window from start to close: defaults and preferences, what
// closing asks and writes, the remembered card, and files that cannot be
// read or written.
#include "support/scenario.h"
#include "dialogs/namewin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace scenario;

namespace {
// The single character U+2206; in card strings it separates the headline from the text, and a
// preference entry 6 equal to it means no register file was named.
const QString Delta(QChar(0x2206));

// Writes a register holding the given cards as a file called name inside folder, and returns the
// path that writeRegister reports.
QString registerIn(const QString &folder, const QString &name, const QStringList &cards)
{
    return writeRegister(QDir(folder).filePath(name), cards);
}

QString documentsFolder()
{
    // A new register that gets a name through the name window is written here, and init empties
    // this folder before each test.
    return QDir::home().filePath(QStringLiteral("Documents"));
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, so an emptiness check also catches dot-files.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The inode shows whether a file was replaced, for example by a rename, rather than left alone;
// when stat fails the result is 0.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Answers the name window: types the name, then presses the button. The
// press comes after the answer returns, so that a question the window
// asks in turn can be answered too.
void answerNameWindow(const QString &name, const QString &button)
{
    whenModal(QStringLiteral("NameWIn"), [name, button](QDialog *dialog) {
        auto *window = static_cast<NameWIn *>(dialog);
        // The field is cleared first, so any name already filled in does not mix with the typed
        // one.
        named<QLineEdit>(window, "EditField1")->selectAll();
        named<QLineEdit>(window, "EditField1")->del();
        typeInto(named<QLineEdit>(window, "EditField1"), name);
        // Any button text other than "Save", such as "Don't save", presses Cancel.
        QPushButton *pressed = button == QStringLiteral("Save") ? named<QPushButton>(window, "OKButton") : named<QPushButton>(window, "CancelButton");
        QTimer::singleShot(0, pressed, &QPushButton::click);
    });
}

// Builds the eleven preference entries in the order checked elsewhere: left, top, width, height,
// remembered tab, remembered row, register path (empty here), text size, font name, left margin 65
// and upper margin 45.
QStringList preferenceFile(const QString &left, const QString &top, const QString &width, const QString &height,
                        const QString &textSize = QStringLiteral("10"))
{
    return {left,          top, width, height, QStringLiteral("0"), QStringLiteral("0"), QString(),
            textSize,      QStringLiteral("Geneva"), QStringLiteral("65"), QStringLiteral("45")};
}

// True when the rectangle overlaps the available area of at least one screen; a single shared
// pixel is enough, and with no screens the result is false.
bool onSomeScreen(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->availableGeometry().intersects(rect))
            return true;
    }
    return false;
}

// Chooses which path the preferences remember in rememberedCardIsSelected: the register itself,
// its path upper-cased, or a different register.
enum class RememberedFile { Same, SameOtherCase, Other };
} // namespace

// Needed so that a QTest data column can hold the enum.
Q_DECLARE_METATYPE(RememberedFile)

class TestLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startWithoutPreferences();
    void textSizeFromPreferences_data();
    void textSizeFromPreferences();
    void closingWithoutChangeLeavesRegisterAlone();
    void closingWithUnsavedEditsAsks_data();
    void closingWithUnsavedEditsAsks();
    void closingNewRegisterAsksForName_data();
    void closingNewRegisterAsksForName();
    void closingAsksAboutCardBeforeName();
    void nameOfExistingFileAsksFirst_data();
    void nameOfExistingFileAsksFirst();
    void rememberedCardIsSelected_data();
    void rememberedCardIsSelected();
    void savingClearsRememberedRows();
    void openedRegisterIsRememberedAtOnce();
    void registerThatCannotBeWritten_data();
    void registerThatCannotBeWritten();
    void registerThatCannotBeRead_data();
    void registerThatCannotBeRead();
    void garbagePreferences_data();
    void garbagePreferences();
    void windowComesBackOnScreen_data();
    void windowComesBackOnScreen();
};

void TestLifecycle::init()
{
    // Each test starts with no preferences and an empty Documents folder, so file listings can be
    // compared exactly.
    removePreferences();
    QDir documents(documentsFolder());
    for (const QString &name : filesIn(documents.path()))
        documents.remove(name);
}

void TestLifecycle::cleanup()
{
    // Closes without saving, so an unfinished edit left by a failed test cannot raise a dialog
    // during cleanup.
    closeWithoutSaving();
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestLifecycle::startWithoutPreferences()
{
    MainWin *main = start();
    QCOMPARE(main->size(), QSize(592, 633));
    // The title has the form " name (count) ", padded with spaces; a new register has no cards.
    QCOMPARE(main->windowTitle(), QStringLiteral(" New file (0) "));
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    QVERIFY(ui(main).NewButt->isEnabled());
    for (QWidget *control : std::initializer_list<QWidget *>{ui(main).SearchButton, ui(main).RemoveButton, ui(main).SaveButton,
                                                             ui(main).PrintButton, ui(main).TabPop, ui(main).RubPop})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // Defaults used when no preference file exists.
    QCOMPARE(main->prefs().TxtSize, 10);
    QCOMPARE(main->prefs().TxtStil, QStringLiteral("Geneva"));
    QCOMPARE(main->prefs().UpperMarg, 45);
    QCOMPARE(main->prefs().LeftMarg, 65);

    closeMainWindow();
    const QStringList lines = preferenceLines();
    // Closing writes all eleven entries; width and height are 592 and 633, and the register path
    // stays empty because nothing was saved.
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.mid(2, 2), (QStringList{QStringLiteral("592"), QStringLiteral("633")}));
    QCOMPARE(lines.mid(6), (QStringList{QString(), QStringLiteral("10"), QStringLiteral("Geneva"),
                                        QStringLiteral("65"), QStringLiteral("45")}));
    QVERIFY(filesIn(documentsFolder()).isEmpty());
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestLifecycle::textSizeFromPreferences_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("used");
    // Sizes from 9 to 18 are accepted as stored; 8, 19 and an empty entry fall back to 10.
    QTest::newRow("8") << QStringLiteral("8") << 10;
    QTest::newRow("9") << QStringLiteral("9") << 9;
    QTest::newRow("14") << QStringLiteral("14") << 14;
    QTest::newRow("18") << QStringLiteral("18") << 18;
    QTest::newRow("19") << QStringLiteral("19") << 10;
    QTest::newRow("empty") << QString() << 10;
}

void TestLifecycle::textSizeFromPreferences()
{
    QFETCH(QString, stored);
    QFETCH(int, used);
    writePreferences(preferenceFile(QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("600"),
                                 QStringLiteral("640"), stored));
    MainWin *main = start();
    QCOMPARE(main->prefs().TxtSize, used);
    // A stored size above the minimum is used as it is.
    QCOMPARE(main->size(), QSize(600, 640));
    closeMainWindow();
    // Entry 7 is rewritten with the size in use, so an invalid stored value is replaced by 10.
    QCOMPARE(preferenceLines().value(7), QString::number(used));
}

void TestLifecycle::closingWithoutChangeLeavesRegisterAlone()
{
    const QString path = registerIn(freshFolder(), QStringLiteral("Reg"),
                                    {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b"), QStringLiteral("Cherry∆c")});
    // Comparing both the bytes and the inode after closing shows the file was neither rewritten
    // nor replaced, because browsing to a card is not a change.
    const QByteArray before = readBytes(path);
    const ino_t inode = inodeOf(path);
    MainWin *main = start({path});
    chooseWithMouse(ui(main).TabPop, 2);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Banana"));
    closeMainWindow();

    QCOMPARE(readBytes(path), before);
    QCOMPARE(inodeOf(path), inode);
    const QStringList lines = preferenceLines();
    QCOMPARE(lines.size(), 11);
    // The tab chosen with the mouse, row 0 and the register path are remembered for the next
    // start.
    QCOMPARE(lines.at(4), QStringLiteral("2"));
    QCOMPARE(lines.at(5), QStringLiteral("0"));
    QCOMPARE(lines.at(6), path);
}

void TestLifecycle::closingWithUnsavedEditsAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("cardsAfter");
    // Save writes the edited card "Apple∆red!"; Don't save leaves the file as it was.
    QTest::newRow("Save") << QStringLiteral("Save")
                          << QStringList{QStringLiteral("Apple∆red!"), QStringLiteral("Banana∆b")};
    QTest::newRow("Don't save") << QStringLiteral("Don't save")
                                << QStringList{QStringLiteral("Apple∆red"), QStringLiteral("Banana∆b")};
}

void TestLifecycle::closingWithUnsavedEditsAsks()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, cardsAfter);
    const QString path =
        registerIn(freshFolder(), QStringLiteral("Reg"), {QStringLiteral("Apple∆red"), QStringLiteral("Banana∆b")});
    MainWin *main = start({path});
    // Appends "!" to the text of the card on display, leaving unsaved changes.
    editShownCard(main, QStringLiteral("!"));
    // The answer must be queued before closing, because the modal dialog opens during
    // closeMainWindow.
    whenModalClick(QStringLiteral("SaveWin"), answer);
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(readCards(path), cardsAfter);
}

void TestLifecycle::closingNewRegisterAsksForName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("written");
    QTest::newRow("name, Save") << QStringLiteral("Mine") << QStringLiteral("Save") << true;
    // Only the field counts, not the button.
    QTest::newRow("name, Don't save") << QStringLiteral("Mine") << QStringLiteral("Don't save") << true;
    QTest::newRow("empty, Save") << QString() << QStringLiteral("Save") << false;
    QTest::newRow("delta") << Delta << QStringLiteral("Save") << false;
}

void TestLifecycle::closingNewRegisterAsksForName()
{
    QFETCH(QString, name);
    QFETCH(QString, button);
    QFETCH(bool, written);
    MainWin *main = start();
    type(main, QStringLiteral("Tea"));
    // Return moves the typing from the headline to the card text.
    press(main, Qt::Key_Return);
    type(main, QStringLiteral("green"));
    click(ui(main).SaveButton);
    // The Save button puts the card into the register in memory, but no file is written yet
    // because the register has no name.
    QCOMPARE(main->reg().cards().PostCnt, 1);
    QVERIFY(filesIn(documentsFolder()).isEmpty());

    answerNameWindow(name, button);
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    if (written) {
        QCOMPARE(filesIn(documentsFolder()), QStringList{name});
        // The file holds only the single card, byte for byte.
        QCOMPARE(readBytes(QDir(documentsFolder()).filePath(name)), QByteArray("Tea\xC6green\r"));
        // The preferences remember the name exactly as it was entered.
        QCOMPARE(preferenceLines().value(6), name);
    } else {
        QVERIFY(filesIn(documentsFolder()).isEmpty());
        QCOMPARE(preferenceLines().value(6), Delta);
    }
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestLifecycle::closingAsksAboutCardBeforeName()
{
    MainWin *main = start();
    type(main, QStringLiteral("Tea"));
    press(main, Qt::Key_Return);
    type(main, QStringLiteral("green"));
    QVERIFY(ui(main).SaveButton->isEnabled());
    // The typed card is not yet in the register, so closing must first ask about the card and then
    // ask for a name.
    QCOMPARE(main->reg().cards().PostCnt, 0);

    // Answering Save to the card question files the card, and the name window then names the file
    // "Mine".
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Save"));
    answerNameWindow(QStringLiteral("Mine"), QStringLiteral("Save"));
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(readBytes(QDir(documentsFolder()).filePath(QStringLiteral("Mine"))), QByteArray("Tea\xC6green\r"));
}

void TestLifecycle::nameOfExistingFileAsksFirst_data()
{
    QTest::addColumn<QString>("choice");
    QTest::newRow("choose another name") << QStringLiteral("Choose Another Name");
    QTest::newRow("replace") << QStringLiteral("Replace");
}

void TestLifecycle::nameOfExistingFileAsksFirst()
{
    QFETCH(QString, choice);
    const QString taken = QDir(documentsFolder()).filePath(QStringLiteral("Taken"));
    const QByteArray otherBytes("someone else's file\n");
    {
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(otherBytes);
    }
    MainWin *main = start();
    type(main, QStringLiteral("Tea"));
    press(main, Qt::Key_Return);
    type(main, QStringLiteral("green"));
    click(ui(main).SaveButton);

    answerNameWindow(QStringLiteral("Taken"), QStringLiteral("Save"));
    // Choose Another Name opens a second name window, which is answered with "Fresh"; Replace
    // writes over the taken file.
    whenModalClick(QStringLiteral("Problem"), choice);
    const bool replace = choice == QStringLiteral("Replace");
    if (!replace)
        answerNameWindow(QStringLiteral("Fresh"), QStringLiteral("Save"));
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    // The message shown names the taken file.
    QVERIFY(anyMessageMentions(QStringLiteral("Taken")));

    const QByteArray ours("Tea\xC6green\r");
    if (replace) {
        QCOMPARE(readBytes(taken), ours);
        // Replacing overwrites the file in place and creates no other file.
        QCOMPARE(filesIn(documentsFolder()), QStringList{QStringLiteral("Taken")});
    } else {
        QCOMPARE(readBytes(taken), otherBytes);
        QCOMPARE(readBytes(QDir(documentsFolder()).filePath(QStringLiteral("Fresh"))), ours);
    }
}

void TestLifecycle::rememberedCardIsSelected_data()
{
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<int>("lastRubrik");
    QTest::addColumn<RememberedFile>("lastFile");
    QTest::addColumn<bool>("otherOpenedFirst");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("headline");

    // Remembered tab 3 and row 1 lead to Cranberry, also when the path differs only in case or
    // when another register was opened earlier in the run.
    QTest::newRow("remembered register") << 3 << 1 << RememberedFile::Same << false << 3 << QStringLiteral("Cranberry");
    QTest::newRow("path in other case") << 3 << 1 << RememberedFile::SameOtherCase << false << 3
                                        << QStringLiteral("Cranberry");
    QTest::newRow("opened later in the run") << 2 << 0 << RememberedFile::Same << true << 2 << QStringLiteral("Banana");
    // A remembered path to another register, or tab 0, selects the first card instead; a tab
    // beyond the register shows no card at all (index −1).
    QTest::newRow("another register") << 3 << 1 << RememberedFile::Other << false << 1 << QStringLiteral("Apple");
    QTest::newRow("no remembered tab") << 0 << 1 << RememberedFile::Same << false << 1 << QStringLiteral("Apple");
    QTest::newRow("tab that no longer exists") << 9 << 0 << RememberedFile::Same << false << -1 << QString();
}

void TestLifecycle::rememberedCardIsSelected()
{
    QFETCH(int, lastIndex);
    QFETCH(int, lastRubrik);
    QFETCH(RememberedFile, lastFile);
    QFETCH(bool, otherOpenedFirst);
    QFETCH(int, tab);
    QFETCH(QString, headline);
    const QString folder = freshFolder();
    const QString path = registerIn(folder, QStringLiteral("Fruit"),
                                    {QStringLiteral("Apple∆1"), QStringLiteral("Avocado∆2"), QStringLiteral("Banana∆3"),
                                     QStringLiteral("Cranberry∆5"), QStringLiteral("Cherry∆4")});
    const QString other = registerIn(folder, QStringLiteral("Other"), {QStringLiteral("Zebra∆z")});
    QString remembered = path;
    // The upper-cased path tests that the remembered path is matched without regard to case.
    if (lastFile == RememberedFile::SameOtherCase)
        remembered = path.toUpper();
    else if (lastFile == RememberedFile::Other)
        remembered = other;
    QStringList prefs = preferenceFile(QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("592"),
                                    QStringLiteral("633"));
    // Entries 4, 5 and 6 hold the remembered tab, the remembered row and the register path.
    prefs[4] = QString::number(lastIndex);
    prefs[5] = QString::number(lastRubrik);
    prefs[6] = remembered;
    writePreferences(prefs);

    MainWin *main = start(otherOpenedFirst ? QStringList{other, path} : QStringList{path});
    QCOMPARE(main->windowTitle(), QStringLiteral(" Fruit (5) "));
    QCOMPARE(ui(main).TabPop->listIndex(), tab);
    QCOMPARE(ui(main).Rubrik->fieldText(), headline);
    // An empty expected headline means no card is shown, so the row popup is not checked.
    if (!headline.isEmpty())
        QCOMPARE(ui(main).RubPop->selectedText(), headline);
    // Selecting the remembered card leaves nothing unsaved.
    QVERIFY(!ui(main).SaveButton->isEnabled());
}

// A program that is killed or crashes must come back to the register it
// showed, not to an empty one: the preferences name it from its opening on.
void TestLifecycle::openedRegisterIsRememberedAtOnce()
{
    const QString path = registerIn(freshFolder(), QStringLiteral("Fruit"),
                                    {QStringLiteral("Apple∆1"), QStringLiteral("Banana∆2")});
    MainWin *main = start({path});
    // Waits until the preferences name the register while the window is still open, then checks
    // that the stored tab and row match what is shown.
    QTRY_COMPARE(preferenceLines().value(6), path);
    QCOMPARE(preferenceLines().value(4), QString::number(ui(main).TabPop->listIndex()));
    QCOMPARE(preferenceLines().value(5), QString::number(ui(main).RubPop->listIndex()));
}

void TestLifecycle::savingClearsRememberedRows()
{
    const QString path = registerIn(freshFolder(), QStringLiteral("Reg"), {QStringLiteral("Apple∆a")});
    MainWin *main = start({path});
    editShownCard(main, QStringLiteral("!"));
    click(ui(main).SaveButton);
    const QStringList lines = preferenceLines();
    QCOMPARE(lines.size(), 11);
    // After a save, the remembered tab and row are both reset to −1, while the path stays.
    QCOMPARE(lines.at(4), QStringLiteral("-1"));
    QCOMPARE(lines.at(5), QStringLiteral("-1"));
    QCOMPARE(lines.at(6), path);
    QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple∆a!")});
}

void TestLifecycle::registerThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("folderBecomesFile");
    QTest::newRow("folder without write permission") << false;
    // Permissions do not stop root; a folder replaced by a file does.
    QTest::newRow("folder replaced by a file") << true;
}

void TestLifecycle::registerThatCannotBeWritten()
{
    QFETCH(bool, folderBecomesFile);
    if (!folderBecomesFile && runningAsRoot())
        QSKIP("permission bits do not stop root");
    const QString outer = freshFolder();
    const QString folder = QDir(outer).filePath(QStringLiteral("cards"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = registerIn(folder, QStringLiteral("Reg"), {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b")});
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});

    // Break the folder, and say how to mend it.
    std::function<void()> mend;
    if (folderBecomesFile) {
        const QString moved = QDir(outer).filePath(QStringLiteral("moved"));
        // The folder is renamed away and an empty file takes its path, so writing at the old path
        // fails even for root.
        QVERIFY(QDir().rename(folder, moved));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        mend = [=] {
            QFile::remove(folder);
            QDir().rename(moved, folder);
        };
    } else {
        // The owner keeps read and execute permission but loses write permission.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        mend = [=] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); };
    }

    editShownCard(main, QStringLiteral("!"));
    // The register went with its folder; saved at its old name, it fails.
    if (folderBecomesFile)
        whenModalClick(QStringLiteral("MovedAway"), QStringLiteral("Save at the Old Name"));
    // Queues an answer for the problem message the failed save should raise; pendingAnswers
    // falling to 0 shows that the message came.
    expectProblem();
    click(ui(main).SaveButton);
    // The result is captured and the folder mended before any check can end the test early, so a
    // failure never leaves a broken folder behind.
    const bool asked = pendingAnswers() == 0;
    mend();
    QVERIFY2(asked, "no message about the failed save");
    QVERIFY(anyMessageMentions(QStringLiteral("Reg")));
    // The failed save leaves the file, path and title unchanged, while the edit stays in memory as
    // card 1 (cards count from 1).
    QCOMPARE(readBytes(path), before);
    QCOMPARE(main->filePath(), path);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Reg (2) "));
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Apple∆a!"));
    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("Banana∆b"));

    // Once the folder is back, closing writes the cards that were kept.
    closeMainWindow();
    // With the folder back, closing writes the edited card kept in memory.
    QCOMPARE(readCards(path), (QStringList{QStringLiteral("Apple∆a!"), QStringLiteral("Banana∆b")}));
}

void TestLifecycle::registerThatCannotBeRead_data()
{
    QTest::addColumn<bool>("directory");
    QTest::newRow("no read permission") << false;
    QTest::newRow("a folder") << true;
}

void TestLifecycle::registerThatCannotBeRead()
{
    QFETCH(bool, directory);
    if (!directory && runningAsRoot())
        QSKIP("permission bits do not stop root");
    const QString folder = freshFolder();
    const QString good = registerIn(folder, QStringLiteral("Good"), {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b")});
    const QString bad = QDir(folder).filePath(QStringLiteral("Locked"));
    // The unreadable path is either a folder or a file with every permission bit removed.
    if (directory) {
        QVERIFY(QDir().mkpath(bad));
    } else {
        writeRegister(bad, {QStringLiteral("Zebra∆z")});
        QVERIFY(QFile::setPermissions(bad, QFileDevice::Permissions()));
    }
    MainWin *main = start({good});
    chooseWithMouse(ui(main).TabPop, 2);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Banana"));

    expectProblem();
    // The bad file is delivered as a document opened from outside the window.
    app()->deliverDocuments({bad});
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("Locked")));
    // The good register stays loaded in the same window, with card 2 still shown.
    QCOMPARE(main->filePath(), good);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Good (2) "));
    QCOMPARE(main->reg().cards().Poster, 2);
    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("Banana∆b"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Banana"));
    QCOMPARE(MainWin::instance(), main);
    // Restores owner read and write permission on the bad file once the checks are done.
    QFile::setPermissions(bad, QFile::ReadOwner | QFile::WriteOwner);
}

void TestLifecycle::garbagePreferences_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 600 bytes produced by a fixed formula, so this row is identical on every run.
    QByteArray noise;
    for (int i = 0; i < 600; ++i)
        noise.append(static_cast<char>((i * 151 + 7) % 256));
    QTest::newRow("binary noise") << noise;
    // Only one number followed by the end of the file, far fewer than eleven entries.
    QTest::newRow("two lines") << QByteArray("12\r");
    // Values beyond the int range, negative positions and sizes, the smallest int, an empty entry
    // and a non-number.
    QTest::newRow("huge and negative numbers")
        << QByteArray("99999999999\r-99999999999\r-5\r2147483647\r77\r-3\r\r-2147483648\rx\r-1\r99999\r300\r-1\r");
    QTest::newRow("empty") << QByteArray();
}

void TestLifecycle::garbagePreferences()
{
    QFETCH(QByteArray, bytes);
    // Called with an empty list first; the raw bytes then replace whatever it wrote.
    writePreferences({});
    {
        QFile file(preferencesPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    MainWin *main = start();
    QVERIFY(main->isVisible());
    QCOMPARE(main->windowTitle(), QStringLiteral(" New file (0) "));
    // Whatever the file holds, the text size stays within 9 to 18 and the window keeps its minimum
    // size and stays on a screen.
    QVERIFY(main->prefs().TxtSize >= 9 && main->prefs().TxtSize <= 18);
    QVERIFY(main->width() >= 420 && main->height() >= 320);
    QVERIFY(onSomeScreen(main->geometry()));
    QVERIFY(unexpectedMessages().isEmpty());

    // The program still works: a card can be typed and the file is
    // rewritten in its proper form at the end.
    type(main, QStringLiteral("Tea"));
    QVERIFY(ui(main).SaveButton->isEnabled());
    click(ui(main).SaveButton);
    // A card typed only as a headline is stored with empty text after the delta.
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Tea∆"));
    // The name is left empty, so nothing is written and entry 6 ends up as the delta character.
    answerNameWindow(QString(), QStringLiteral("Don't save"));
    closeMainWindow();
    // The file is rewritten with at least the eleven entries.
    QVERIFY(preferenceLines().size() >= 11);
    QCOMPARE(preferenceLines().at(6), Delta);
}

void TestLifecycle::windowComesBackOnScreen_data()
{
    QTest::addColumn<QStringList>("prefs");
    // The rows cover positions far beyond every screen, a size below the minimum, and a zero size
    // to the left of the screens.
    QTest::newRow("far right and below")
        << preferenceFile(QStringLiteral("50000"), QStringLiteral("50000"), QStringLiteral("600"), QStringLiteral("640"));
    QTest::newRow("far left and above")
        << preferenceFile(QStringLiteral("-9000"), QStringLiteral("-9000"), QStringLiteral("600"), QStringLiteral("640"));
    QTest::newRow("too small") << preferenceFile(QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10"),
                                              QStringLiteral("10"));
    QTest::newRow("zero size off screen")
        << preferenceFile(QStringLiteral("-5000"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
}

void TestLifecycle::windowComesBackOnScreen()
{
    QFETCH(QStringList, prefs);
    writePreferences(prefs);
    MainWin *main = start();
    // The window is grown to at least its 420 × 320 minimum and moved onto a screen.
    QVERIFY2(main->width() >= 420 && main->height() >= 320,
             qPrintable(QStringLiteral("%1 x %2").arg(main->width()).arg(main->height())));
    QVERIFY2(onSomeScreen(main->geometry()),
             qPrintable(QStringLiteral("%1, %2").arg(main->geometry().x()).arg(main->geometry().y())));
}

PINAFILE_SCENARIO_MAIN(TestLifecycle)
#include "test_lifecycle.moc"
