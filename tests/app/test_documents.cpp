// Documents handed to the program by the desktop: which are opened as
// registers, and which are refused with a message naming the file.
#include "support/scenario.h"
#include "support/privatebus.h"
#include "app/runningprogram.h"
#include "store/files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <atomic>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace scenario;

namespace {
// Whether a launch's files went to the running program, ending the launch.
bool handedOver(const Result<RunningProgram::Launch> &launch)
{
    // Only a successful result holding HandedOver counts; an error result or any other Launch
    // value gives false.
    return launch && *launch == RunningProgram::Launch::HandedOver;
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY cannot be used in a function that returns a value, so a failed write aborts the run
    // instead.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList numberedCards(const QString &headline, int count)
{
    QStringList cards;
    // Cards "Recipe 1∆text 1", "Recipe 2∆text 2" and so on, numbered from 1; the part before ∆ is
    // the headline, as the Rubrik field later shows only "Recipe 1".
    for (int i = 1; i <= count; ++i)
        cards << QStringLiteral("%1 %2∆text %2").arg(headline).arg(i);
    return cards;
}

int mainWindowCount()
{
    int count = 0;
    // Counts only visible MainWin top-levels; a hidden one does not count.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWin *>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

// The register on screen is still the one that was open.
void verifyStillShowing(MainWin *main, const QString &path, const QString &title, const QString &lastCard)
{
    QVERIFY(main->isVisible());
    QCOMPARE(main->filePath(), path);
    QCOMPARE(main->windowTitle(), title);
    // Post is indexed from 1 and Poster holds the count, so this is the last card.
    QCOMPARE(main->reg().cards().Post[main->reg().cards().Poster], lastCard);
}

// Opens a named pipe for writing now and then while it lives, which frees a
// reader waiting in open(): a program that waits for a writer fails the
// test instead of hanging it. Whether it ever had to.
class PipeWriter
{
public:
    // The thread polls every 50 ms; after 2000 ms it keeps trying a non-blocking open for writing,
    // which on a FIFO succeeds only while a reader has it open, so helped() turns true only when
    // some reader was waiting.
    explicit PipeWriter(const QString &path)
        : m_thread(QThread::create([this, name = QFile::encodeName(path)] {
            for (int waited = 0; !m_done; waited += 50) {
                QThread::msleep(50);
                // The first two seconds leave the program under test time to refuse the pipe on
                // its own.
                if (waited < 2000)
                    continue;
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_helped = true;
                    ::close(fd);
                }
            }
        }))
    {
        m_thread->start();
    }
    ~PipeWriter()
    {
        // Ends the loop and joins the thread, so it never touches the object after it is gone; the
        // join can take up to one 50 ms sleep.
        m_done = true;
        m_thread->wait();
    }
    bool helped() const { return m_helped; }

private:
    // Set by the owning thread and read by the polling one, and the reverse for m_helped, hence
    // atomic.
    std::atomic<bool> m_done = false;
    std::atomic<bool> m_helped = false;
    std::unique_ptr<QThread> m_thread;
};
} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensPathsAndUris_data();
    void opensPathsAndUris();
    void twoFilesGiveOneWindowShowingTheSecond();
    void missingFileIsReported();
    void nameThatIsNotUtf8IsExplained();
    void otherFilesAreNamedInAMessage_data();
    void otherFilesAreNamedInAMessage();
    void registerWithTooManyCardsIsRefused();
    void registersWithoutCardLines_data();
    void registersWithoutCardLines();
    void openingAnotherRegisterSavesTheOpenOneFirst();
    void openingAnotherRegisterAsksAboutNewCards();
    void fileHandedOverUnderAQuestionWaitsForTheAnswer();
    void namedPipeIsRefusedWithoutWaiting_data();
    void namedPipeIsRefusedWithoutWaiting();
};

void TestDocuments::init()
{
    removePreferences();
}

void TestDocuments::cleanup()
{
    closeWithoutSaving();
    QCOMPARE(pendingAnswers(), 0);
    // Messages a test left behind are dropped so the next test starts clean.
    clearUnexpectedMessages();
}

void TestDocuments::opensPathsAndUris_data()
{
    QTest::addColumn<bool>("asUri");
    QTest::newRow("plain path") << false;
    QTest::newRow("file URI") << true;
}

void TestDocuments::opensPathsAndUris()
{
    QFETCH(bool, asUri);
    // A space in the folder makes the URI differ from the path.
    const QString folder = QDir(freshFolder()).filePath(QStringLiteral("my cards"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = writeRegister(QDir(folder).filePath(QStringLiteral("Recipes")),
                                       numberedCards(QStringLiteral("Recipe"), 12));
    // FullyEncoded turns the space into %20, which the next check requires so the row really hands
    // over an encoded URI.
    const QString argument = asUri ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : path;
    QVERIFY(!asUri || argument.contains(QStringLiteral("%20")));

    MainWin *main = start({argument});
    // The title pads the name and the card count with a blank on each side.
    QCOMPARE(main->windowTitle(), QStringLiteral(" Recipes (12) "));
    QCOMPARE(main->filePath(), path);
    QCOMPARE(main->registerName(), QStringLiteral("Recipes"));
    QCOMPARE(main->reg().cards().Poster, 12);
    // The tab shows the first letter of the first headline.
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("R"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Recipe 1"));
    QVERIFY(ui(main).PrintButton->isEnabled());
    QVERIFY(shownMessages().isEmpty());
}

void TestDocuments::twoFilesGiveOneWindowShowingTheSecond()
{
    const QString folder = freshFolder();
    const QString first = writeRegister(QDir(folder).filePath(QStringLiteral("First")), numberedCards(QStringLiteral("Alpha"), 3));
    const QString second = writeRegister(QDir(folder).filePath(QStringLiteral("Second")), numberedCards(QStringLiteral("Beta"), 2));
    const QByteArray firstBytes = readBytes(first);

    // Both files arrive in one launch; the later one is shown and the first is only read.
    MainWin *main = start({first, second});
    QCOMPARE(mainWindowCount(), 1);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Second (2) "));
    QCOMPARE(main->filePath(), second);
    QCOMPARE(main->reg().cards().Poster, 2);
    // Slot 3 is empty: nothing of First's three cards stayed in the store.
    QVERIFY(main->reg().cards().Post[3].isEmpty());
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Beta 1"));
    // Opening and leaving the first register did not rewrite it.
    QCOMPARE(readBytes(first), firstBytes);
    QVERIFY(shownMessages().isEmpty());
}

void TestDocuments::missingFileIsReported()
{
    const QString folder = freshFolder();
    const QString missing = QDir(folder).filePath(QStringLiteral("Gone Away"));
    expectProblem();
    MainWin *main = start({missing});
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("Gone Away")));
    QVERIFY(main->isVisible());
    // A failed open leaves no register: no path and no cards, while New still works.
    QVERIFY(main->filePath().isEmpty());
    QCOMPARE(main->reg().cards().Poster, 0);
    QVERIFY(ui(main).NewButt->isEnabled());
    closeMainWindow();

    // A register given after the missing file still opens.
    clearUnexpectedMessages();
    const QString good = writeRegister(QDir(folder).filePath(QStringLiteral("Good")), numberedCards(QStringLiteral("Card"), 2));
    expectProblem();
    // The missing file comes first and a good one after, in the same launch.
    main = start({missing, good});
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Good (2) "));
}

void TestDocuments::nameThatIsNotUtf8IsExplained()
{
    // The file exists under bytes that are not UTF-8; the name as the
    // program receives it has a replacement character in their place.
    const QString folder = freshFolder();
    // A lone \xe9 byte is not valid UTF-8, so the file's name on disk stays invalid.
    const QByteArray bytesOfName = QFile::encodeName(folder) + "/Caf\xe9";
    const int fd = ::open(bytesOfName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    // 5 bytes of "Apple", the separator byte, 3 of "red" and \r make 10.
    QCOMPARE(::write(fd, "Apple\xC6red\r", 10), 10);
    ::close(fd);
    expectProblem();
    // fromLocal8Bit puts a replacement character where the invalid byte was, so the path handed in
    // names no file on disk; the message must give the encoding as the reason, not a missing file.
    MainWin *main = start({QString::fromLocal8Bit(bytesOfName)});
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("not valid UTF-8")));
    QVERIFY(!anyMessageMentions(QStringLiteral("There is no such file")));
    QVERIFY(main->filePath().isEmpty());
    ::unlink(bytesOfName.constData());
}

void TestDocuments::otherFilesAreNamedInAMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QString other = QStringLiteral("Other");
    // Each row's bytes are not a register, though the name "Other" carries no extension to say so.
    QTest::newRow("picture") << other
                             << QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000000100000001008060000001FF3FF61");
    // The separator byte appears only on the second line, so the file does not start as a register
    // does.
    QTest::newRow("delta only on the second line") << other << QByteArray("Shopping list\rMilk\xC6 eggs\r");
    // The explicit length of 11 keeps the NUL inside the QByteArray; the literal alone would stop
    // at it.
    QTest::newRow("delta with a NUL byte") << other << QByteArray("Apple\xC6red\0\r", 11);
    QTest::newRow("Word document") << other << QByteArray::fromHex("D0CF11E0A1B11AE1000000000000000000000000");
    // Empty, its content alone would make it a register.
    QTest::newRow("empty file named as a Word document") << QStringLiteral("Other.doc") << QByteArray();
}

void TestDocuments::otherFilesAreNamedInAMessage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString folder = freshFolder();
    const QString other = writeBytes(QDir(folder).filePath(name), bytes);
    // The message quotes the name alone, and the next checks require the full path as well.
    const QString notARegister = QStringLiteral("“%1” is not a Pinafile register").arg(name);

    expectProblem();
    MainWin *main = start({other});
    QCOMPARE(pendingAnswers(), 0);
    // Exactly one message: the refusal is not repeated.
    QCOMPARE(shownMessages().size(), 1);
    QVERIFY(anyMessageMentions(notARegister));
    QVERIFY(anyMessageMentions(other));
    QVERIFY(main->isVisible());
    QVERIFY(main->filePath().isEmpty());
    QCOMPARE(main->reg().cards().Poster, 0);
    closeMainWindow();
    clearUnexpectedMessages();

    const QString good = writeRegister(QDir(folder).filePath(QStringLiteral("Good")), numberedCards(QStringLiteral("Card"), 2));
    expectProblem();
    // Good first, then the other file: the refused file must not replace the register the first
    // one opened.
    main = start({good, other});
    verifyStillShowing(main, good, QStringLiteral(" Good (2) "), QStringLiteral("Card 2∆text 2"));
    QVERIFY(anyMessageMentions(notARegister));
    // The refused file is left byte for byte as it was.
    QCOMPARE(readBytes(other), bytes);
}

void TestDocuments::registerWithTooManyCardsIsRefused()
{
    const QString folder = freshFolder();
    const QString good = writeRegister(QDir(folder).filePath(QStringLiteral("Good")), numberedCards(QStringLiteral("Card"), 2));
    // 1000 cards are refused while 999 below still open, so the limit lies between the two.
    const QString big = writeRegister(QDir(folder).filePath(QStringLiteral("Huge")), numberedCards(QStringLiteral("Card"), 1000));
    const QByteArray bigBytes = readBytes(big);
    MainWin *main = start({good});

    expectProblem();
    // Delivered to the running window, as the desktop does after start.
    app()->deliverDocuments({big});
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(anyMessageMentions(QStringLiteral("Huge")));
    verifyStillShowing(main, good, QStringLiteral(" Good (2) "), QStringLiteral("Card 2∆text 2"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Card 1"));
    QVERIFY(main->reg().cards().Post[3].isEmpty());
    // The refused register is not rewritten.
    QCOMPARE(readBytes(big), bigBytes);

    // 999 cards are still a register.
    const QString full = writeRegister(QDir(folder).filePath(QStringLiteral("Full")), numberedCards(QStringLiteral("Card"), 999));
    app()->deliverDocuments({full});
    QCOMPARE(main->windowTitle(), QStringLiteral(" Full (999) "));
    QCOMPARE(main->reg().cards().Poster, 999);
}

void TestDocuments::registersWithoutCardLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // marked rows also get the register type and creator codes written as extended attributes, and
    // skip where the file system cannot keep them.
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QStringList>("cards");
    // An empty file opens as a register with no cards, even unmarked.
    QTest::newRow("empty file") << QByteArray() << false << QStringList();
    QTest::newRow("text only, marked") << QByteArray("just some text\rno cards\r") << true << QStringList();
    // The stray line and the blank before the first card line are dropped; the card runs to the
    // end, its text keeping \r between its lines.
    QTest::newRow("lines before the first card, marked")
        << QByteArray("stray line\r\rApple\xC6red\rsecond line\r") << true
        << QStringList{QStringLiteral("Apple∆red\rsecond line")};
}

void TestDocuments::registersWithoutCardLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, marked);
    QFETCH(QStringList, cards);
    const QString path = writeBytes(QDir(freshFolder()).filePath(QStringLiteral("Plain")), bytes);
    if (marked && !files::writeCodes(path, {filecodes::RegisterType, filecodes::Creator}))
        QSKIP("this file system keeps no extended attributes");

    MainWin *main = start({path});
    QCOMPARE(main->filePath(), path);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Plain (%1) ").arg(cards.size()));
    QCOMPARE(main->reg().cards().Poster, cards.size());
    for (int i = 0; i < cards.size(); ++i)
        QCOMPARE(main->reg().cards().Post[i + 1], cards.at(i));
    QVERIFY(ui(main).PrintButton->isEnabled());
    // Tabs and search need at least one card; printing does not.
    QCOMPARE(ui(main).TabPop->isEnabled(), !cards.isEmpty());
    QCOMPARE(ui(main).SearchButton->isEnabled(), !cards.isEmpty());
    if (cards.isEmpty()) {
        QCOMPARE(ui(main).TabPop->rowCount(), 0);
        QVERIFY(!ui(main).RubPop->isEnabled());
    }
    QVERIFY(shownMessages().isEmpty());
    closeMainWindow();
    // Opening and closing never rewrote the file.
    QCOMPARE(readBytes(path), bytes);
}

void TestDocuments::openingAnotherRegisterSavesTheOpenOneFirst()
{
    const QString folder = freshFolder();
    const QString first = writeRegister(QDir(folder).filePath(QStringLiteral("First")),
                                        {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b"), QStringLiteral("Cherry∆c")});
    const QString second = writeRegister(QDir(folder).filePath(QStringLiteral("Second")), {QStringLiteral("Zebra∆z")});
    MainWin *main = start({first});
    // Set before the click that raises the dialog, and answered with Remove, which takes Apple
    // away.
    whenModalClick(QStringLiteral("RemoveWin"), QStringLiteral("Remove"));
    click(ui(main).RemoveButton);
    QTRY_COMPARE(main->reg().cards().PostCnt, 2);

    // Opening Second must first save First without Apple, as readCards checks below.
    app()->deliverDocuments({second});
    QCOMPARE(main->windowTitle(), QStringLiteral(" Second (1) "));
    // No trace of the first register is left in the store.
    QCOMPARE(main->reg().cards().Poster, 1);
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Zebra∆z"));
    for (int slot = 2; slot <= 3; ++slot)
        QVERIFY(main->reg().cards().Post[slot].isEmpty());
    QCOMPARE(readCards(first), (QStringList{QStringLiteral("Banana∆b"), QStringLiteral("Cherry∆c")}));
}

void TestDocuments::openingAnotherRegisterAsksAboutNewCards()
{
    const QString second = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Second")), {QStringLiteral("Zebra∆z")});
    MainWin *main = start();
    // Tea, Return and green give a new card with headline Tea and text green, in a register not
    // yet named.
    type(main, QStringLiteral("Tea"));
    press(main, Qt::Key_Return);
    type(main, QStringLiteral("green"));
    QVERIFY(ui(main).SaveButton->isEnabled());

    // The open card is saved, the new register named and written, and
    // only then is the other register read.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Save"));
    // The naming dialog gets "Teas" and is accepted.
    whenModal(QStringLiteral("NameWIn"), [](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("EditField1"));
        field->setText(QStringLiteral("Teas"));
        dialog->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    });
    app()->deliverDocuments({second});
    QCOMPARE(pendingAnswers(), 0);
    // The new register lands under Documents in the home folder with its one card: Tea, the
    // separator byte, green and \r.
    QCOMPARE(readBytes(QDir::home().filePath(QStringLiteral("Documents/Teas"))), QByteArray("Tea\xC6green\r"));
    QCOMPARE(main->windowTitle(), QStringLiteral(" Second (1) "));
    QCOMPARE(main->filePath(), second);
    // The card stays with the register it was typed for.
    QCOMPARE(main->reg().cards().Poster, 1);
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Zebra∆z"));
    // Nothing is left to save once Second is shown.
    QVERIFY(!ui(main).SaveButton->isEnabled());
}

void TestDocuments::fileHandedOverUnderAQuestionWaitsForTheAnswer()
{
    const QString folder = freshFolder();
    const QString first = writeRegister(QDir(folder).filePath(QStringLiteral("First")),
                                        {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b")});
    const QString second = writeRegister(QDir(folder).filePath(QStringLiteral("Second")), {QStringLiteral("Zebra∆z")});
    // A private bus carries the hand-over between two connections of the test's own, without the
    // session bus.
    PrivateBus bus;
    const QString busFolder = freshFolder();
    QVERIFY2(bus.start(busFolder, QProcessEnvironment::systemEnvironment()), qPrintable(bus.error()));
    MainWin *main = start({first});
    RunningProgram running(QDBusConnection::connectToBus(bus.address(), QStringLiteral("running")));
    QVERIFY2(!handedOver(running.handOver({})), "no other program runs: later launches reach this one");

    // A later launch hands its file over while the remove question is up,
    // and the question is answered only after the launch has ended.
    std::atomic<bool> handedOver = false;
    QString shownUnderTheQuestion;
    // Runs while the remove question is modal, inside its event loop.
    whenModal(QStringLiteral("RemoveWin"), [&](QDialog *dialog) {
        // A register opened now would close the question itself.
        const QPointer<QDialog> question = dialog;
        // The launch runs on a thread, so the question's event loop keeps serving the bus while
        // the launch waits.
        const std::unique_ptr<QThread> launch(
            QThread::create([&handedOver, &bus, second] {
                // A launch of its own: another connection to the bus.
                handedOver = ::handedOver(
                    RunningProgram(QDBusConnection::connectToBus(bus.address(), QStringLiteral("launch"))).handOver({second}));
            }));
        launch->start();
        // qWait keeps events flowing so the program can answer the launch; the wait is capped at
        // 20 seconds.
        for (int waited = 0; !launch->isFinished() && waited < 20000; waited += 20)
            QTest::qWait(20);
        // Joins even when the cap ran out, so the thread is done before the lambda's references
        // go.
        launch->wait();
        QTest::qWait(500); // several retries of a program waiting for the answer
        // Taken before answering: the handed file must not have replaced First while the question
        // was up.
        shownUnderTheQuestion = main->filePath();
        // The QPointer is null if the question was deleted meanwhile; then there is nothing to
        // click.
        if (question && question->isVisible())
            question->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    });
    click(ui(main).RemoveButton);
    QTRY_COMPARE(pendingAnswers(), 0);
    // The launch ended as handed over although its file had not been opened yet.
    QVERIFY(handedOver);
    QCOMPARE(shownUnderTheQuestion, first);

    // The answer removed the card it asked about; then the file opened.
    QTRY_COMPARE(main->filePath(), second);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Second (1) "));
    QCOMPARE(readCards(first), QStringList{QStringLiteral("Banana∆b")});
    QCOMPARE(readCards(second), QStringList{QStringLiteral("Zebra∆z")});
}

void TestDocuments::namedPipeIsRefusedWithoutWaiting_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("command line") << QStringLiteral("command line");
    QTest::newRow("a later launch over the bus") << QStringLiteral("bus");
    QTest::newRow("the window opening a register") << QStringLiteral("window");
}

void TestDocuments::namedPipeIsRefusedWithoutWaiting()
{
    QFETCH(QString, way);
    const QString folder = freshFolder();
    const QString recipes = writeRegister(QDir(folder).filePath(QStringLiteral("Recipes")),
                                          {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b")});
    const QString evil = QDir(folder).filePath(QStringLiteral("Evil"));
    // A FIFO: opening it for reading blocks until a writer comes, which the PipeWriter supplies
    // only after two seconds.
    QVERIFY(::mkfifo(QFile::encodeName(evil).constData(), 0600) == 0);
    PrivateBus bus;
    QVERIFY2(bus.start(freshFolder(), QProcessEnvironment::systemEnvironment()), qPrintable(bus.error()));
    MainWin *main = start({recipes});
    // Connections of this row's own: a name in use would reuse an earlier
    // row's connection to a bus that has gone.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    RunningProgram running(QDBusConnection::connectToBus(bus.address(), tag + QStringLiteral(" running")));
    QVERIFY(!handedOver(running.handOver({})));
    editShownCard(main, QStringLiteral(" typed, not saved"));

    // Made before delivery, so a program stuck in open() is freed after two seconds instead of
    // hanging, and helped() then tells it.
    const PipeWriter writer(evil);
    expectProblem();
    if (way == QLatin1String("command line")) {
        app()->deliverDocuments({evil});
    } else if (way == QLatin1String("bus")) {
        std::atomic<bool> handedOver = false;
        const std::unique_ptr<QThread> launch(QThread::create([&handedOver, &bus, evil, tag] {
            handedOver = ::handedOver(
                RunningProgram(QDBusConnection::connectToBus(bus.address(), tag + QStringLiteral(" launch"))).handOver({evil}));
        }));
        launch->start();
        // The launch ends once the running program took the file, whatever it then does with it.
        QTRY_VERIFY(launch->isFinished());
        QVERIFY(handedOver);
    } else {
        // Goes through the window's own loading, bypassing document delivery.
        main->LoadRegister(FileItem(evil));
    }
    QTRY_COMPARE(pendingAnswers(), 0);
    // A program that refused the pipe at once never needed the writer.
    QVERIFY2(!writer.helped(), "the program waited for a writer on the pipe");
    QVERIFY(anyMessageMentions(QStringLiteral("Evil")));
    QVERIFY(anyMessageMentions(QStringLiteral("named pipe (FIFO)")));

    // The register and the typed card are as they were.
    QCOMPARE(main->filePath(), recipes);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Recipes (2) "));
    // "a" is the first card's text with the typed words appended; the edit and its unsaved state
    // outlive the refusal.
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("a typed, not saved"));
    QVERIFY(ui(main).SaveButton->isEnabled());
}

PINAFILE_SCENARIO_MAIN(TestDocuments)
#include "test_documents.moc"
