// The print options window: what it offers when it opens, and what its
// buttons and close box leave in the main window.
#include "print/cardprinting.h"
#include "printing.h"

#include <QDir>
#include <QLineEdit>
#include <QToolButton>

using namespace scenario;
using namespace printing;

namespace {
// Four cards, three of them under headlines starting with A. The opening rows expect "Selected
// cards (3)" and "All cards (4)" from this register.
QString registerWithCards()
{
    return writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Desk")),
                         {QStringLiteral("Apple∆a"), QStringLiteral("Avocado∆b"), QStringLiteral("Apricot∆c"),
                          QStringLiteral("Banana∆d")});
}

// "1" for an enabled choice, "0" for a disabled one, in choice order.
QString enabledChoices(const PrintWin *window)
{
    // Built in choice order, so "0011" means choices 1 and 2 are disabled and choices 3 and 4 are
    // enabled.
    QString enabled;
    for (const QRadioButton *button : {named<QRadioButton>(window, "RadioPost"), named<QRadioButton>(window, "RadioRubriker"), named<QRadioButton>(window, "RadioAll"), named<QRadioButton>(window, "RadioLista")})
        enabled += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return enabled;
}

// Returns the 1-based number of the checked button, 0 when none is checked and -1 when more than
// one is. For example, with buttons 2 and 4 checked, checked becomes 2 at i=1 and then -1 at i=3.
int checkedChoice(const PrintWin *window)
{
    const QList<const QRadioButton *> buttons{named<QRadioButton>(window, "RadioPost"), named<QRadioButton>(window, "RadioRubriker"), named<QRadioButton>(window, "RadioAll"),
                                              named<QRadioButton>(window, "RadioLista")};
    int checked = 0;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked())
            checked = checked == 0 ? i + 1 : -1; // -1: more than one
    }
    return checked;
}

// Selecting everything first makes the keys replace the field's value instead of adding to it. In
// marginsDisclosed, typing "123" over "45" leaves "12".
void typeMargin(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Null once the print window is gone, which the QTRY_VERIFY(!window(main)) waits rely on.
PrintWin *window(MainWin *main)
{
    return main->findChild<PrintWin *>();
}
} // namespace

class TestPrintWin : public QObject
{
    Q_OBJECT

private slots:
    // Removing preferences before each test resets the remembered choice and the margins.
    // Otherwise margins stored by Cancel in one test would reach the next, and opening expects 45
    // and 65.
    void init() { removePreferences(); }
    void cleanup();
    void opening_data();
    void opening();
    void marginsDisclosed();
    void cancelKeepsMargins();
    void closeBoxDropsMargins();
    void printStartsTheJobLater();
    void keysGoBackToTheMainWindow_data();
    void keysGoBackToTheMainWindow();
};

void TestPrintWin::cleanup()
{
    // The null check covers tests that end with no main window. A print window still open is
    // closed before closeWithoutSaving.
    if (MainWin::instance()) {
        if (PrintWin *open = window(MainWin::instance()))
            open->close();
    }
    closeWithoutSaving();
    // Every queued dialog answer must be used up, and no message may have appeared that a test did
    // not expect.
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(unexpectedMessages(), QStringList());
    clearUnexpectedMessages();
}

// state is "headline" (register opened), "new card" (NewButt clicked first) or "empty" (no
// register). A lastPrinted of 0 remembers nothing. With a headline, the remembered choice is
// checked and choice 1 is checked when there is none. With no headline, choices 1 and 2 are
// disabled and choice 3 is checked whatever was printed last, even an enabled 4.
void TestPrintWin::opening_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("lastPrinted");
    QTest::addColumn<int>("checked");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("selectedCaption");
    QTest::addColumn<QString>("allCaption");

    QTest::newRow("headline chosen, first time") << "headline" << 0 << 1 << "1111" << "Selected cards (3)" << "All cards (4)";
    QTest::newRow("last printed the listed cards") << "headline" << 2 << 2 << "1111" << "Selected cards (3)" << "All cards (4)";
    QTest::newRow("last printed the headlines") << "headline" << 4 << 4 << "1111" << "Selected cards (3)" << "All cards (4)";
    QTest::newRow("no headline chosen, last this card") << "new card" << 1 << 3 << "0011" << "Selected cards (3)" << "All cards (4)";
    QTest::newRow("no headline chosen, last listed cards") << "new card" << 2 << 3 << "0011" << "Selected cards (3)" << "All cards (4)";
    QTest::newRow("no headline chosen, last headlines") << "new card" << 4 << 3 << "0011" << "Selected cards (3)" << "All cards (4)";
    QTest::newRow("empty store") << "empty" << 0 << 3 << "0000" << "Selected cards (0)" << "All cards (0)";
}

void TestPrintWin::opening()
{
    QFETCH(QString, state);
    QFETCH(int, lastPrinted);
    QFETCH(int, checked);
    QFETCH(QString, enabled);
    QFETCH(QString, selectedCaption);
    QFETCH(QString, allCaption);

    // The empty state starts with no register, which gives counts of 0 and all four choices
    // disabled.
    MainWin *main = state == QStringLiteral("empty") ? start() : start({registerWithCards()});
    if (lastPrinted > 0)
        rememberChoice(main, lastPrinted);
    // After NewButt no headline is chosen, which is what disables the first two choices.
    if (state == QStringLiteral("new card"))
        click(ui(main).NewButt);
    PrintWin *opened = openPrintWin(main);
    QVERIFY(opened);
    QVERIFY(opened->isVisible());
    QCOMPARE(opened->windowTitle(), QStringLiteral("Print cards"));
    // 300 by 265 is the size with the margins hidden; marginsDisclosed expects 375 high once they
    // show.
    QCOMPARE(opened->size(), QSize(300, 265));
    QCOMPARE(checkedChoice(opened), checked);
    // PrintWhat must agree with the radio button found checked, so both are compared with the same
    // number.
    QCOMPARE(opened->PrintWhat(), checked);
    QCOMPARE(enabledChoices(opened), enabled);
    QCOMPARE(named<QRadioButton>(opened, "RadioRubriker")->text(), selectedCaption);
    QCOMPARE(named<QRadioButton>(opened, "RadioAll")->text(), allCaption);
    QCOMPARE(named<QLineEdit>(opened, "upmargfield")->text(), QStringLiteral("45"));
    QCOMPARE(named<QLineEdit>(opened, "leftmargfield")->text(), QStringLiteral("65"));
    // The top margin's text is selected on opening, so typing replaces it at once.
    QCOMPARE(named<QLineEdit>(opened, "upmargfield")->selectedText(), QStringLiteral("45"));

    // Showing it again raises the same window rather than a second one.
    main->findChild<CardPrinting *>()->PrintButton_Action();
    // Counting PrintWin children of main would catch a second window built by PrintButton_Action.
    QCOMPARE(main->findChildren<PrintWin *>().size(), 1);
}

void TestPrintWin::marginsDisclosed()
{
    MainWin *main = start({registerWithCards()});
    PrintWin *opened = openPrintWin(main);
    QVERIFY(!named<QLineEdit>(opened, "upmargfield")->isVisible());
    QCOMPARE(named<QLabel>(opened, "StaticText6")->text(), QStringLiteral("Margins..."));

    // The triangle toggles the margin fields: the window grows by 110 pixels and the label turns
    // into a bold "Margins:".
    click(named<QToolButton>(opened, "DisclosureTriangle1"));
    QCOMPARE(opened->size(), QSize(300, 375));
    QCOMPARE(named<QLabel>(opened, "StaticText6")->text(), QStringLiteral("Margins:"));
    QVERIFY(named<QLabel>(opened, "StaticText6")->font().bold());
    QVERIFY(named<QLineEdit>(opened, "upmargfield")->isVisible());
    QVERIFY(named<QLineEdit>(opened, "leftmargfield")->isVisible());
    typeMargin(named<QLineEdit>(opened, "upmargfield"), QStringLiteral("123"));
    // The field keeps only two characters of the three typed.
    QCOMPARE(named<QLineEdit>(opened, "upmargfield")->text(), QStringLiteral("12"));

    // A second click brings back the 265 pixel height, the plain "Margins..." label and the hidden
    // fields.
    click(named<QToolButton>(opened, "DisclosureTriangle1"));
    QCOMPARE(opened->size(), QSize(300, 265));
    QCOMPARE(named<QLabel>(opened, "StaticText6")->text(), QStringLiteral("Margins..."));
    QVERIFY(!named<QLabel>(opened, "StaticText6")->font().bold());
    QVERIFY(!named<QLineEdit>(opened, "upmargfield")->isVisible());
}

// Cancel still stores the margins typed in: "12" becomes 12, and "x1", which is not a number,
// becomes 0. The chosen headline list is kept as lastPrinted 4, but printWhat stays 0 and the
// print timer stays off, so no job starts.
void TestPrintWin::cancelKeepsMargins()
{
    MainWin *main = start({registerWithCards()});
    PrintWin *opened = openPrintWin(main);
    click(named<QToolButton>(opened, "DisclosureTriangle1"));
    click(named<QRadioButton>(opened, "RadioLista"));
    typeMargin(named<QLineEdit>(opened, "upmargfield"), QStringLiteral("12"));
    typeMargin(named<QLineEdit>(opened, "leftmargfield"), QStringLiteral("x1"));
    click(named<QPushButton>(opened, "CancelButton"));
    QTRY_VERIFY(!window(main));
    QCOMPARE(main->prefs().UpperMarg, 12);
    QCOMPARE(main->prefs().LeftMarg, 0);
    QCOMPARE(printingOf(main)->lastPrinted(), 4);
    QCOMPARE(printingOf(main)->printWhat(), 0);
    QCOMPARE(printTimer(main)->mode(), Timer::Off);

    // Reopening shows the stored margins and the list choice, collapsed again even though the
    // margins were open at Cancel.
    opened = openPrintWin(main);
    QCOMPARE(named<QLineEdit>(opened, "upmargfield")->text(), QStringLiteral("12"));
    QCOMPARE(named<QLineEdit>(opened, "leftmargfield")->text(), QStringLiteral("0"));
    QVERIFY(named<QRadioButton>(opened, "RadioLista")->isChecked());
    QCOMPARE(opened->size(), QSize(300, 265));

    // Escape is Cancel too.
    typeMargin(named<QLineEdit>(opened, "upmargfield"), QStringLiteral("-5"));
    QTest::keyClick(opened, Qt::Key_Escape);
    QTRY_VERIFY(!window(main));
    // A negative margin typed before Escape is stored as it was typed.
    QCOMPARE(main->prefs().UpperMarg, -5);
}

// Unlike Cancel, the close box keeps nothing chosen in the window. The top margin stays 45 and
// lastPrinted stays 2, even though All was checked and 30 typed.
void TestPrintWin::closeBoxDropsMargins()
{
    MainWin *main = start({registerWithCards()});
    rememberChoice(main, 2);
    PrintWin *opened = openPrintWin(main);
    click(named<QRadioButton>(opened, "RadioAll"));
    typeMargin(named<QLineEdit>(opened, "upmargfield"), QStringLiteral("30"));
    opened->close();
    QTRY_VERIFY(!window(main));
    QCOMPARE(main->prefs().UpperMarg, 45);
    QCOMPARE(printingOf(main)->lastPrinted(), 2);
    QCOMPARE(printTimer(main)->mode(), Timer::Off);

    opened = openPrintWin(main);
    QCOMPARE(named<QLineEdit>(opened, "upmargfield")->text(), QStringLiteral("45"));
    // Choice 2, remembered before opening, is the one checked again.
    QVERIFY(named<QRadioButton>(opened, "RadioRubriker")->isChecked());
}

void TestPrintWin::printStartsTheJobLater()
{
    MainWin *main = start({registerWithCards()});
    PrintWin *opened = openPrintWin(main);
    click(named<QRadioButton>(opened, "RadioRubriker"));
    typeMargin(named<QLineEdit>(opened, "leftmargfield"), QStringLiteral("20"));
    // Queued before Print, so the print dialog that follows is cancelled without a user.
    whenPrintDialogCancels();
    click(named<QPushButton>(opened, "PrintButton"));
    QTRY_VERIFY(!window(main));
    QCOMPARE(main->prefs().LeftMarg, 20);
    // printWhat 2 is the job to run and lastPrinted 2 is what the next opening checks.
    QCOMPARE(printingOf(main)->printWhat(), 2);
    QCOMPARE(printingOf(main)->lastPrinted(), 2);
    // The job waits for the timer, so the window is gone before its dialog comes.
    QCOMPARE(printTimer(main)->mode(), Timer::Single);
    // A single 250 ms shot: the job runs only after the print window has closed.
    QCOMPARE(printTimer(main)->period(), 250);
    // The answer is still waiting, which shows the print dialog has not come yet. waitForJob then
    // lets the timer fire and uses it up.
    QCOMPARE(pendingAnswers(), 1);
    QVERIFY(waitForJob(main));
}

void TestPrintWin::keysGoBackToTheMainWindow_data()
{
    // Each way of closing the print window gets a row: Escape, Cancel, the close box, and Print
    // with its dialog cancelled.
    QTest::addColumn<QString>("closing");
    for (const char *closing : {"Escape", "Cancel", "close box", "Print, print dialog cancelled"})
        QTest::newRow(closing) << QString::fromLatin1(closing);
}

// Without a window manager nobody else hands the activation back.
void TestPrintWin::keysGoBackToTheMainWindow()
{
    QFETCH(QString, closing);
    MainWin *main = start({registerWithCards()});
    PrintWin *opened = openPrintWin(main);
    // Activating the print window first means the main window is not active when the test starts,
    // so the final check cannot pass without the hand-back.
    opened->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(opened));
    if (closing == QStringLiteral("Escape")) {
        QTest::keyClick(opened->windowHandle(), Qt::Key_Escape);
    } else if (closing == QStringLiteral("Cancel")) {
        click(named<QPushButton>(opened, "CancelButton"));
    } else if (closing == QStringLiteral("close box")) {
        opened->close();
    } else {
        whenPrintDialogCancels();
        click(named<QPushButton>(opened, "PrintButton"));
        // The job must end, with its cancelled dialog, before the active window is checked.
        QVERIFY(waitForJob(main));
    }
    QTRY_VERIFY(!window(main));
    // The cast is needed because QTRY_COMPARE compares values of the same type, and activeWindow()
    // returns a QWidget pointer.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(main));
}

PINAFILE_SCENARIO_MAIN(TestPrintWin)
#include "test_printwin.moc"
