/*
 * Starts the program in-process through the scenario support and checks what a user sees first. A
 * register given on the command line sets the title, the tab and the first card. No document gives
 * an empty new file with only New enabled. Closing the main window ends the event loop with status
 * 0. cleanup closes any window a test left open and requires that no queued answer is left unused.
 */
#include "support/scenario.h"

#include <QDir>
#include <QTimer>

using namespace scenario;

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void openingARegisterShowsItsNameAndCount();
    void startingWithoutDocumentsGivesANewFile();
    void closingTheWindowEndsTheProgram();
};

void TestStartup::cleanup()
{
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestStartup::openingARegisterShowsItsNameAndCount()
{
    QStringList cards;
    for (int i = 0; i < 12; ++i)
        cards << QStringLiteral("Recipe %1∆text %1").arg(i);
    const QString path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Recipes")), cards);
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    // The title pads the register's name and its card count, 12 here, with a blank on each side.
    QCOMPARE(main->windowTitle(), QStringLiteral(" Recipes (12) "));
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("R"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Recipe 0"));
    closeMainWindow();
    // Opening and then closing without edits must leave the register byte for byte as it was
    // written.
    QCOMPARE(readBytes(path), before);
    QCOMPARE(preferenceLines().size(), 11);
    // The preferences hold 11 lines, and index 6 is the register that was last open.
    QCOMPARE(preferenceLines().at(6), path);
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestStartup::startingWithoutDocumentsGivesANewFile()
{
    removePreferences();
    MainWin *main = start();
    QCOMPARE(main->windowTitle(), QStringLiteral(" New file (0) "));
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    QCOMPARE(main->size(), QSize(592, 633));
    QVERIFY(ui(main).NewButt->isEnabled());
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QVERIFY(!ui(main).TabPop->isEnabled());
}

void TestStartup::closingTheWindowEndsTheProgram()
{
    // The close box, once the program runs; a program still running ten
    // seconds later is stopped from outside and the test fails.
    QTimer::singleShot(200, [] {
        if (MainWin *main = MainWin::instance())
            main->close();
    });
    bool stoppedFromOutside = false;
    QTimer::singleShot(10000, [&stoppedFromOutside] {
        stoppedFromOutside = true;
        QCoreApplication::exit(1);
    });
    // run() gets no arguments, so it starts without documents; it returns the event loop's exit
    // status, which is 1 when the watchdog ended it.
    const int status = app()->run({});
    QVERIFY(!stoppedFromOutside);
    QCOMPARE(status, 0);
    QTRY_VERIFY(!MainWin::instance());
}

PINAFILE_SCENARIO_MAIN(TestStartup)
#include "test_startup.moc"
