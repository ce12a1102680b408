/*
 * Drives a register's main window through its tab list (TabPop) and headline list (RubPop) and
 * checks what each choice shows. Each test opens a register from card strings, builds the expected
 * headline, text and info values, then picks rows with the mouse or sets list indices by code. It
 * compares the three shown fields, the enabled buttons and the visible arrows against those
 * values. Row 0 of the tab list opens the search window and the later rows are letters. QtTest
 * runs cleanup after each test function; it closes any search window and the main window, and
 * fails if an answer set up for a modal window was never used.
 */
#include "search/searchwin.h"
#include "store/cardstring.h"
#include "support/scenario.h"

#include <QDir>
#include <QLineEdit>

using namespace scenario;

namespace {
// Separator between headline and text in a card string. Every card below is headline + D + text,
// and a card with nothing after D has empty text.
const QString D(card::Delta);

// Clicks the tab with this label and waits until the tab list reports it chosen.
void chooseTab(MainWin *main, const QString &tab)
{
    // The search starts at row 1 because row 0 is the search row, not a letter; indexOf gives -1
    // when the label is absent, which the next check reports with the label.
    const int row = static_cast<int>(rows(ui(main).TabPop).indexOf(tab, 1));
    QVERIFY2(row >= 1, qPrintable(tab));
    chooseWithMouse(ui(main).TabPop, row);
    // QTRY_COMPARE keeps processing events until the choice has landed or the wait runs out.
    QTRY_COMPARE(ui(main).TabPop->listIndex(), row);
}

// What a card shows. info is the card's 1-based place in the register: banana, given third, shows
// "3". The defaulted == lets QCOMPARE compare whole Fields.
struct Fields {
    QString headline, text, info;
    bool operator==(const Fields &) const = default;
};

Fields fieldsOf(const MainWin *main)
{
    return {ui(main).Rubrik->fieldText(), ui(main).Textarea->fieldText(), ui(main).info->text()};
}

// Gives QtTest a printable form of Fields, [headline|text|info], for the message of a failed
// comparison.
char *toString(const Fields &f)
{
    return QTest::toString(QStringLiteral("[%1|%2|%3]").arg(f.headline, f.text, f.info));
}
} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows, and its test of the
// same name runs once per row.
class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void choosingATabShowsItsFirstCard();
    void questionRowWithMouseOpensSearch();
    void choosingATabEndsASearchList();
    void caseTwinsLoadTheLowestSlot();
    void arrowsShowRowsAboveAndBelow_data();
    void arrowsShowRowsAboveAndBelow();
    void clearingTheHeadlineByCodeKeepsTheCard();
    void otherHeadlineWithUnsavedChanges_data();
    void otherHeadlineWithUnsavedChanges();
    void otherTabWithUnsavedChanges_data();
    void otherTabWithUnsavedChanges();
    void cardShownAsStored_data();
    void cardShownAsStored();
};

void TestNavigation::cleanup()
{
    // A test that stops while the search window is open leaves it up; its Avbryt button closes it
    // before the main window goes.
    if (openWindow<SearchWin>())
        named<QPushButton>(openWindow<SearchWin>(), "Avbryt")->click();
    closeMainWindow();
    // An answer registered for a modal window that never opened is still pending here, so the test
    // fails in cleanup.
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestNavigation::choosingATabShowsItsFirstCard()
{
    // Two cards under A and two under B; Avocado and the other cards with nothing after D have
    // empty text.
    MainWin *main = openRegister({QStringLiteral("apple") + D + QStringLiteral("a"), QStringLiteral("Avocado") + D,
                                  QStringLiteral("banana") + D + QStringLiteral("c"),
                                  QStringLiteral("Blueberry") + D + QStringLiteral("d")});
    // Starting from a new, empty card checks that choosing a tab leaves that state; removing and
    // the headline list are off while it lasts.
    click(ui(main).NewButt);
    QVERIFY(!ui(main).RemoveButton->isEnabled());
    QVERIFY(!ui(main).RubPop->isEnabled());

    // B is tab row 2: row 0 is search, row 1 is A.
    chooseTab(main, QStringLiteral("B"));
    QCOMPARE(main->chosenTab(), 2);
    QCOMPARE(rows(ui(main).RubPop), QStringList({QStringLiteral("banana"), QStringLiteral("Blueberry")}));
    QCOMPARE(ui(main).RubPop->listIndex(), 0);
    // The first B card is loaded. banana is the register's third card, so info reads 3.
    QCOMPARE(fieldsOf(main), (Fields{QStringLiteral("banana"), QStringLiteral("c"), QStringLiteral("3")}));
    QCOMPARE(QApplication::focusWidget(), ui(main).Hiddenfield);
    QVERIFY(ui(main).RubPop->isEnabled());
    QVERIFY(ui(main).RemoveButton->isEnabled());
    QVERIFY(ui(main).PrintButton->isEnabled());
    // Nothing was edited, so saving is off and the new-card arrow shows instead of the save arrow.
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QVERIFY(ui(main).NewArrow->isVisible());
    QVERIFY(!ui(main).SaveArrow->isVisible());
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestNavigation::questionRowWithMouseOpensSearch()
{
    MainWin *main = openRegister({QStringLiteral("apple") + D + QStringLiteral("a"), QStringLiteral("Avocado") + D,
                                  QStringLiteral("banana") + D});
    // Snapshot of the headline list and shown card; the search row must change neither.
    const QStringList headlines = rows(ui(main).RubPop);
    const Fields shown = fieldsOf(main);
    QCOMPARE(shown.headline, QStringLiteral("apple"));

    // Row 0 is the search row: it opens the search window and puts the main window into Searching
    // mode.
    chooseWithMouse(ui(main).TabPop, 0);
    QTRY_VERIFY(openWindow<SearchWin>());
    QVERIFY(openWindow<SearchWin>()->isVisible());
    QCOMPARE(main->mode(), MainWin::Mode::Searching);
    QCOMPARE(rows(ui(main).RubPop), headlines);
    QCOMPARE(ui(main).RubPop->listIndex(), 0);
    QCOMPARE(fieldsOf(main), shown);

    // A QPointer goes null when the window is deleted, so closing can be waited for.
    QPointer<SearchWin> window = openWindow<SearchWin>();
    named<QPushButton>(window, "Avbryt")->click();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(main->mode(), MainWin::Mode::Browsing);
    // After cancelling, the tab list is back on row 1, A, where it stood before.
    QCOMPARE(ui(main).TabPop->listIndex(), 1);
    QCOMPARE(rows(ui(main).RubPop), headlines);
    QCOMPARE(fieldsOf(main), shown);
}

void TestNavigation::choosingATabEndsASearchList()
{
    MainWin *main = openRegister({QStringLiteral("apple") + D + QStringLiteral("pie"),
                                  QStringLiteral("banana") + D + QStringLiteral("split"),
                                  QStringLiteral("cherry") + D + QStringLiteral("pie")});
    // Searching for pie finds apple and cherry; the title then counts the two found cards against
    // the three in the register.
    chooseWithMouse(ui(main).TabPop, 0);
    QTRY_VERIFY(openWindow<SearchWin>());
    named<QLineEdit>(openWindow<SearchWin>(), "EditField1")->setText(QStringLiteral("pie"));
    named<QPushButton>(openWindow<SearchWin>(), "Begin")->click();
    QTRY_VERIFY(!openWindow<SearchWin>());
    QCOMPARE(main->windowTitle(), QStringLiteral(" Register (2 av 3) "));
    QCOMPARE(main->searchWord(), QStringLiteral("pie"));

    // Choosing a letter tab drops the found list: the title shows only the total, the search word
    // is empty, and B's first card is loaded.
    chooseTab(main, QStringLiteral("B"));
    QCOMPARE(main->windowTitle(), QStringLiteral(" Register (3) "));
    QVERIFY(!main->listsFoundCards());
    QVERIFY(main->searchWord().isEmpty());
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("banana"));
    QCOMPARE(QApplication::focusWidget(), ui(main).Hiddenfield);
}

void TestNavigation::caseTwinsLoadTheLowestSlot()
{
    // tea (fourth card) and Tea (ninth) differ only in case.
    MainWin *main = openRegister({QStringLiteral("Alpha") + D, QStringLiteral("Beta") + D, QStringLiteral("Gamma") + D,
                                  QStringLiteral("tea") + D + QStringLiteral("four"), QStringLiteral("Delta") + D,
                                  QStringLiteral("Epsilon") + D, QStringLiteral("Zeta") + D, QStringLiteral("Eta") + D,
                                  QStringLiteral("Tea") + D + QStringLiteral("nine")});
    chooseTab(main, QStringLiteral("T"));
    // Under T they share one headline row, yet index() holds two entries. The card loaded is the
    // one in the lower slot, 4, so info reads 4 and the text is four.
    QCOMPARE(ui(main).RubPop->rowCount(), 1);
    QCOMPARE(main->index().size(), 2);
    QCOMPARE(ui(main).info->text(), QStringLiteral("4"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("four"));
}

void TestNavigation::arrowsShowRowsAboveAndBelow_data()
{
    // tab and row pick the headline; up and down say whether the arrows above and below it must
    // show.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::newRow("first of three") << QStringLiteral("A") << 0 << false << true;
    QTest::newRow("middle of three") << QStringLiteral("A") << 1 << true << true;
    QTest::newRow("last of three") << QStringLiteral("A") << 2 << true << false;
    // B holds only banana, so neither arrow shows.
    QTest::newRow("single") << QStringLiteral("B") << 0 << false << false;
}

void TestNavigation::arrowsShowRowsAboveAndBelow()
{
    QFETCH(QString, tab);
    QFETCH(int, row);
    QFETCH(bool, up);
    QFETCH(bool, down);
    MainWin *main = openRegister({QStringLiteral("apple") + D, QStringLiteral("apricot") + D,
                                  QStringLiteral("avocado") + D, QStringLiteral("banana") + D});
    // Start from the opposite corner so every arrow has to change.
    ui(main).TabPop->setListIndex(1);
    ui(main).RubPop->setListIndex(2);
    chooseTab(main, tab);
    chooseWithMouse(ui(main).RubPop, row);
    // The mouse choice is applied through events, so the test waits for it before reading the
    // arrows.
    QTRY_COMPARE(ui(main).RubPop->listIndex(), row);
    QCOMPARE(ui(main).UpArrow->isVisible(), up);
    QCOMPARE(ui(main).DownArrow->isVisible(), down);
}

void TestNavigation::clearingTheHeadlineByCodeKeepsTheCard()
{
    MainWin *main = openRegister({QStringLiteral("apple") + D, QStringLiteral("apricot") + D,
                                  QStringLiteral("avocado") + D + QStringLiteral("green")});
    // avocado is the last of three A rows: up arrow only, info 3.
    chooseWithMouse(ui(main).RubPop, 2);
    QTRY_COMPARE(ui(main).info->text(), QStringLiteral("3"));
    QVERIFY(ui(main).UpArrow->isVisible());
    QVERIFY(!ui(main).DownArrow->isVisible());
    const Fields shown = fieldsOf(main);

    // Setting -1 by code clears the headline list's choice. The list turns off and the arrows
    // reset as before a first row (up hidden, down shown), while the loaded card and the three
    // rows stay.
    ui(main).RubPop->setListIndex(-1);
    QVERIFY(!ui(main).RubPop->isEnabled());
    QCOMPARE(fieldsOf(main), shown);
    QCOMPARE(ui(main).RubPop->rowCount(), 3);
    QVERIFY(!ui(main).UpArrow->isVisible());
    QVERIFY(ui(main).DownArrow->isVisible());
}

void TestNavigation::otherHeadlineWithUnsavedChanges_data()
{
    // storedApple is what the first card must hold afterwards: the edited text a! when the SaveWin
    // prompt gets Save, the stored a when it gets Don't save.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("storedApple");
    QTest::newRow("save") << QStringLiteral("Save") << QStringLiteral("apple") + D + QStringLiteral("a!");
    QTest::newRow("don't save") << QStringLiteral("Don't save") << QStringLiteral("apple") + D + QStringLiteral("a");
}

void TestNavigation::otherHeadlineWithUnsavedChanges()
{
    QFETCH(QString, button);
    QFETCH(QString, storedApple);
    QString path;
    MainWin *main = openRegister({QStringLiteral("apple") + D + QStringLiteral("a"),
                                  QStringLiteral("apricot") + D + QStringLiteral("b"),
                                  QStringLiteral("avocado") + D + QStringLiteral("c")},
                                 &path);
    // Appends ! to apple's text a, leaving the card changed but unsaved.
    editShownCard(main, QStringLiteral("!"));
    // The answer is registered before the click, because the prompt opens modally inside the
    // click.
    whenModalClick(QStringLiteral("SaveWin"), button);
    chooseWithMouse(ui(main).RubPop, 2);
    // No pending answers left proves the prompt did come.
    QTRY_COMPARE(pendingAnswers(), 0);
    QTRY_COMPARE(ui(main).RubPop->listIndex(), 2);
    QCOMPARE(fieldsOf(main), (Fields{QStringLiteral("avocado"), QStringLiteral("c"), QStringLiteral("3")}));
    // Post is indexed from 1 here: Post[1] is apple, the first card.
    QCOMPARE(main->reg().cards().Post[1], storedApple);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Register (3) "));
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QVERIFY(!ui(main).SaveArrow->isVisible());
    QVERIFY(ui(main).NewArrow->isVisible());
    // Closing writes the register, so the file shows whether Save reached disk and Don't save left
    // it alone.
    closeMainWindow();
    QCOMPARE(readCards(path), QStringList({storedApple, QStringLiteral("apricot") + D + QStringLiteral("b"),
                                           QStringLiteral("avocado") + D + QStringLiteral("c")}));
}

void TestNavigation::otherTabWithUnsavedChanges_data()
{
    // Uses the same Save and Don't save rows as the headline test.
    otherHeadlineWithUnsavedChanges_data();
}

void TestNavigation::otherTabWithUnsavedChanges()
{
    QFETCH(QString, button);
    QFETCH(QString, storedApple);
    QString path;
    MainWin *main = openRegister({QStringLiteral("apple") + D + QStringLiteral("a"),
                                  QStringLiteral("banana") + D + QStringLiteral("c")},
                                 &path);
    editShownCard(main, QStringLiteral("!"));
    whenModalClick(QStringLiteral("SaveWin"), button);
    // Tab row 2 is B; the prompt comes before the tab changes.
    chooseWithMouse(ui(main).TabPop, 2);
    QTRY_COMPARE(pendingAnswers(), 0);
    // banana is the second card, so info turns to 2 once it is loaded.
    QTRY_COMPARE(ui(main).info->text(), QStringLiteral("2"));
    QCOMPARE(ui(main).TabPop->listIndex(), 2);
    QCOMPARE(ui(main).RubPop->listIndex(), 0);
    QCOMPARE(fieldsOf(main), (Fields{QStringLiteral("banana"), QStringLiteral("c"), QStringLiteral("2")}));
    QCOMPARE(main->reg().cards().Post[1], storedApple);
    QVERIFY(!ui(main).SaveButton->isEnabled());
    closeMainWindow();
    QCOMPARE(readCards(path), QStringList({storedApple, QStringLiteral("banana") + D + QStringLiteral("c")}));
}

void TestNavigation::cardShownAsStored_data()
{
    // Each row stores a card whose headline or text holds characters that must come back
    // unaltered: the lozenge, ? and \r line breaks.
    const QString lozenge(card::Lozenge);
    QTest::addColumn<QString>("cardString");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("text");
    QTest::newRow("lozenge in text") << QStringLiteral("Sign") + D + QStringLiteral("a ") + lozenge + QStringLiteral(" b")
                                     << QStringLiteral("Sign") << QStringLiteral("a ") + lozenge + QStringLiteral(" b");
    // A headline with a lozenge and empty text; the expected text is a null QString.
    QTest::newRow("lozenge in headline") << QStringLiteral("x ") + lozenge + QStringLiteral(" y") + D
                                         << QStringLiteral("x ") + lozenge + QStringLiteral(" y") << QString();
    QTest::newRow("question mark") << QStringLiteral("_?") + D + QStringLiteral("q") << QStringLiteral("_?")
                                   << QStringLiteral("q");
    // Lines split by \r, with an empty line between two and four, are kept as stored.
    QTest::newRow("lines") << QStringLiteral("Lines") + D + QStringLiteral("one\rtwo\r\rfour")
                           << QStringLiteral("Lines") << QStringLiteral("one\rtwo\r\rfour");
}

void TestNavigation::cardShownAsStored()
{
    QFETCH(QString, cardString);
    QFETCH(QString, headline);
    QFETCH(QString, text);
    MainWin *main = openRegister({cardString});
    QCOMPARE(fieldsOf(main), (Fields{headline, text, QStringLiteral("1")}));
    // The widget's own text matches the headline as well as its field text.
    QCOMPARE(ui(main).Rubrik->text(), headline);
    // Loading a card that holds such characters must not count as an edit.
    QVERIFY(!ui(main).SaveButton->isEnabled());
}

PINAFILE_SCENARIO_MAIN(TestNavigation)
#include "test_navigation.moc"
