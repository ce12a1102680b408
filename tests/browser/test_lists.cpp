/*
 * Drives the main window and its popups through the scenario helpers to check how cards become tab
 * rows and headline rows, and how the popup widget reports selection changes. Each list test opens
 * a register from card strings built as headline, card::Delta, text. It then picks a tab and
 * compares the popup rows with main->index(), whose rows map back to card slots. The popup tests
 * connect to Popup::changed and record listIndex() to show which calls run the handler. cleanup
 * runs after every test and requires every queued dialog answer to have been used.
 */
#include "dialogs/removewin.h"
#include "store/cardstring.h"
#include "support/scenario.h"

#include <QDir>
#include <QScopeGuard>

using namespace scenario;

namespace {
// Reads one column of the main window's headline index. Column 0 gives each row's text; any other
// column gives the card slot the row came from, as a decimal string.
QStringList sorterColumn(const MainWin *main, int column)
{
    QStringList cells;
    for (int row = 0; row < main->index().size(); ++row)
        cells << (column == 0 ? main->index().textAt(row) : QString::number(main->index().slotAt(row)));
    return cells;
}

// Position of text among the popup's rows, or -1 when no row has that text.
int rowOf(const Popup *popup, const QString &text)
{
    return static_cast<int>(rows(popup).indexOf(text));
}

} // namespace

class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void emptyStoreHasNoTabs();
    void tabsAndHeadlines_data();
    void tabsAndHeadlines();
    void equalHeadlinesShareOneRow();
    void ampersandsRoundTrip_data();
    void ampersandsRoundTrip();
    void removedCardIsListedNowhere();
    void accentedLettersSortBesideTheirBaseLetter();

    void popupSettingRowRunsHandlerEveryTime();
    void popupFillingAndEmptyingRunNoHandler();
    void popupUserPickRunsHandlerEvenForSelectedRow();
};

// Runs after each test function. A test that leaves a dialog answer queued fails here, before the
// window is gone and the message log is reset.
void TestLists::cleanup()
{
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestLists::emptyStoreHasNoTabs()
{
    MainWin *main = start();
    // A fresh store has no cards, so there is no tab row at all, not even the leading "?" row, and
    // the popups and search stay disabled.
    QCOMPARE(ui(main).TabPop->rowCount(), 0);
    QVERIFY(!ui(main).TabPop->isEnabled());
    QVERIFY(!ui(main).RubPop->isEnabled());
    QVERIFY(!ui(main).SearchButton->isEnabled());

    // Saving a first card brings the tabs; removing it takes them away again.
    type(main, QStringLiteral("Only"));
    click(ui(main).SaveButton);
    // The "?" row comes first and each letter tab follows it, so "Only" gives the tab "O".
    QCOMPARE(rows(ui(main).TabPop), QStringList({QStringLiteral("?"), QStringLiteral("O")}));
    QVERIFY(ui(main).TabPop->isEnabled());
    QVERIFY(ui(main).SearchButton->isEnabled());
    // Index 1 is the "O" tab; setting it by code fills the headline popup and shows the card in
    // the editor.
    ui(main).TabPop->setListIndex(1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Only"));
    removeShownCard(main);
    QCOMPARE(ui(main).TabPop->rowCount(), 0);
    QVERIFY(!ui(main).TabPop->isEnabled());
    QVERIFY(!ui(main).RubPop->isEnabled());
    QVERIFY(!ui(main).SearchButton->isEnabled());
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestLists::tabsAndHeadlines_data()
{
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("headlines");

    // Each card string is headline + Delta + text; a card with nothing after Delta has empty text.
    const QString d(card::Delta);
    // Headlines are grouped under their first letter shown upper case and sorted without regard to
    // case, so "apple" and "Avocado" both land under "A", with "apple" first.
    QTest::newRow("mixed case")
        << QStringList{QStringLiteral("apple") + d + QStringLiteral("1"), QStringLiteral("Avocado") + d,
                       QStringLiteral("banana") + d}
        << QStringList{QStringLiteral("?"), QStringLiteral("A"), QStringLiteral("B")} << QStringLiteral("A")
        << QStringList{QStringLiteral("apple"), QStringLiteral("Avocado")};
    QTest::newRow("lower-case tab is shown upper case")
        << QStringList{QStringLiteral("kumquat") + d, QStringLiteral("kiwi") + d}
        << QStringList{QStringLiteral("?"), QStringLiteral("K")} << QStringLiteral("K")
        << QStringList{QStringLiteral("kiwi"), QStringLiteral("kumquat")};
    // Cards of one tab need not sit in neighbouring slots: the B cards are given first, third and
    // fifth, yet the tab lists all three.
    QTest::newRow("tab spread over slots")
        << QStringList{QStringLiteral("Bx") + d, QStringLiteral("ay") + d, QStringLiteral("by") + d,
                       QStringLiteral("Az") + d, QStringLiteral("bz") + d}
        << QStringList{QStringLiteral("?"), QStringLiteral("A"), QStringLiteral("B")} << QStringLiteral("B")
        << QStringList{QStringLiteral("Bx"), QStringLiteral("by"), QStringLiteral("bz")};
    // "_?" gets the tab "_", because only the first character counts and the later "?" does not.
    QTest::newRow("question mark headline")
        << QStringList{QStringLiteral("_?") + d + QStringLiteral("q")}
        << QStringList{QStringLiteral("?"), QStringLiteral("_")} << QStringLiteral("_")
        << QStringList{QStringLiteral("_?")};
    // "ß" is kept as its own tab rather than as its two-letter upper case form, and it sorts after
    // "A".
    QTest::newRow("letter whose upper case is two letters")
        << QStringList{QStringLiteral("ßeta") + d, QStringLiteral("Alpha") + d}
        << QStringList{QStringLiteral("?"), QStringLiteral("A"), QStringLiteral("ß")} << QStringLiteral("ß")
        << QStringList{QStringLiteral("ßeta")};
    // The ligature likewise stays one character and one tab.
    QTest::newRow("ligature") << QStringList{QStringLiteral("ﬁsh") + d, QStringLiteral("ﬁg") + d}
                              << QStringList{QStringLiteral("?"), QStringLiteral("ﬁ")} << QStringLiteral("ﬁ")
                              << QStringList{QStringLiteral("ﬁg"), QStringLiteral("ﬁsh")};
    // A headline starting with "?" gives a second "?" row after the search row, so tabs holds "?"
    // twice.
    QTest::newRow("headline starting with a question mark")
        << QStringList{QStringLiteral("?why") + d, QStringLiteral("Mm") + d}
        << QStringList{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("M")} << QStringLiteral("?")
        << QStringList{QStringLiteral("?why")};
}

void TestLists::tabsAndHeadlines()
{
    QFETCH(QStringList, cards);
    QFETCH(QStringList, tabs);
    QFETCH(QString, tab);
    QFETCH(QStringList, headlines);

    MainWin *main = openRegister(cards);
    QCOMPARE(rows(ui(main).TabPop), tabs);
    // Below the search row, so a leading "?" tab is found in its own place.
    const int tabRow = static_cast<int>(tabs.indexOf(tab, 1));
    // For "headline starting with a question mark", indexOf("?", 1) on {"?", "?", "M"} gives 1. A
    // result of -1 would mean the tab is missing.
    QVERIFY(tabRow >= 1);
    // By code: a "?" row chosen with the mouse would start a search.
    ui(main).TabPop->setListIndex(tabRow);
    // The headline popup and column 0 of the index hold the same rows in the same order. The first
    // row is selected and shown in the editor.
    QCOMPARE(rows(ui(main).RubPop), headlines);
    QCOMPARE(sorterColumn(main, 0), headlines);
    QCOMPARE(ui(main).RubPop->listIndex(), 0);
    QCOMPARE(ui(main).Rubrik->fieldText(), headlines.first());
    // Column 1 names the card each row came from.
    for (int row = 0; row < main->index().size(); ++row) {
        const int slot = main->index().slotAt(row);
        // A slot indexes cards().Post directly. removedCardIsListedNowhere shows that slots count
        // from 1: banana, the second card given, is Post[2].
        QCOMPARE(card::headline(main->reg().cards().Post[slot]), headlines.at(row));
    }
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestLists::equalHeadlinesShareOneRow()
{
    const QString d(card::Delta);
    MainWin *main = openRegister({QStringLiteral("Toast") + d, QStringLiteral("Tea") + d + QStringLiteral("green"),
                                  QStringLiteral("tea") + d + QStringLiteral("black")});
    // The first letter tab is chosen when the register opens.
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("T"));
    // There are three cards, but "Tea" and "tea" share one popup row, so the popup has two rows
    // while the index keeps one entry per card.
    QCOMPARE(ui(main).RubPop->rowCount(), 2);
    QCOMPARE(main->index().size(), 3);
    // The shared row carries the text of the first of the run in the sort.
    QCOMPARE(ui(main).RubPop->rowText(0), main->index().textAt(0));
    // The test does not fix which spelling comes first, so only the lower-cased text is compared.
    QCOMPARE(ui(main).RubPop->rowText(0).toLower(), QStringLiteral("tea"));
    QCOMPARE(main->index().textAt(1).toLower(), QStringLiteral("tea"));
    QCOMPARE(ui(main).RubPop->rowText(1), QStringLiteral("Toast"));
}

void TestLists::ampersandsRoundTrip_data()
{
    QTest::addColumn<QString>("headline");
    // Row texts with "&" must read back exactly as given, whether the ampersand is single, doubled
    // or last in the line.
    QTest::newRow("one ampersand") << QStringLiteral("Salt & Pepper");
    QTest::newRow("doubled ampersand") << QStringLiteral("Sweet && Sour");
    QTest::newRow("trailing ampersand") << QStringLiteral("Simon &");
}

void TestLists::ampersandsRoundTrip()
{
    QFETCH(QString, headline);
    const QString d(card::Delta);
    MainWin *main = openRegister({QStringLiteral("Sage") + d + QStringLiteral("herb"), headline + d + QStringLiteral("x"),
                                  QStringLiteral("Sa") + d});
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("S"));
    const int row = rowOf(ui(main).RubPop, headline);
    // If the headline is absent, the failure message lists the popup rows joined by "|".
    QVERIFY2(row >= 0, qPrintable(rows(ui(main).RubPop).join(QLatin1Char('|'))));
    QCOMPARE(ui(main).RubPop->itemText(row), headline);
    // The mouse pick completes through the event loop, so QTRY_COMPARE polls until the row is
    // selected.
    chooseWithMouse(ui(main).RubPop, row);
    QTRY_COMPARE(ui(main).RubPop->listIndex(), row);
    QCOMPARE(ui(main).RubPop->selectedText(), headline);
    QCOMPARE(ui(main).Rubrik->fieldText(), headline);
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("x"));
    // The headline card was passed second to openRegister and slots count from 1, so the info
    // label is expected to read "2" whichever row the card sorts into.
    QCOMPARE(ui(main).info->text(), QStringLiteral("2"));
}

void TestLists::removedCardIsListedNowhere()
{
    const QString d(card::Delta);
    QString path;
    MainWin *main = openRegister({QStringLiteral("apple") + d, QStringLiteral("banana") + d,
                                  QStringLiteral("Avocado") + d},
                                 &path);
    // The tab rows are ?, A and B; row 2 is B, whose only card is banana.
    chooseWithMouse(ui(main).TabPop, 2);
    QTRY_COMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("banana"));
    removeShownCard(main);
    // The removed card keeps its slot, which now holds the removal marker, so the slots of later
    // cards do not shift.
    QCOMPARE(main->reg().cards().Post[2], card::removedMarker());
    // With banana gone no card starts with B, so its tab is dropped.
    QCOMPARE(rows(ui(main).TabPop), QStringList({QStringLiteral("?"), QStringLiteral("A")}));

    chooseWithMouse(ui(main).TabPop, 1);
    // apple sorts before Avocado, so it is the card shown.
    QTRY_COMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("apple"));
    removeShownCard(main);
    // Avocado still starts with A, so the A tab stays.
    QCOMPARE(rows(ui(main).TabPop), QStringList({QStringLiteral("?"), QStringLiteral("A")}));
    chooseWithMouse(ui(main).TabPop, 1);
    QTRY_COMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Avocado"));
    QCOMPARE(rows(ui(main).RubPop), QStringList{QStringLiteral("Avocado")});
    // Avocado, given third, keeps slot 3 after both removals.
    QCOMPARE(sorterColumn(main, 1), QStringList{QStringLiteral("3")});
    // With one card left, the title count reads 1.
    QCOMPARE(main->windowTitle(), QStringLiteral(" Register (1) "));
}

void TestLists::accentedLettersSortBesideTheirBaseLetter()
{
    // The order follows the user's language; the tests otherwise run in C.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The guard restores the earlier default even when a failed QCOMPARE returns from the test
    // early.
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    const QString d(card::Delta);
    MainWin *main = openRegister({QStringLiteral("cage") + d, QStringLiteral("Zebra") + d,
                                  QStringLiteral("Cafeteria") + d, QStringLiteral("café") + d,
                                  QStringLiteral("Éclair") + d, QStringLiteral("cafe") + d, QStringLiteral("egg") + d});
    // Under this locale "É" gets a tab of its own, placed right after "E" rather than after "Z".
    QCOMPARE(rows(ui(main).TabPop), QStringList({QStringLiteral("?"), QStringLiteral("C"), QStringLiteral("E"),
                                              QStringLiteral("É"), QStringLiteral("Z")}));
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("C"));
    // Accents and case only break ties: "cafe" precedes "café". "café" precedes "Cafeteria"
    // because, ignoring accents and case, "cafe" is a prefix of "cafeteria".
    QCOMPARE(rows(ui(main).RubPop), QStringList({QStringLiteral("cafe"), QStringLiteral("café"),
                                              QStringLiteral("Cafeteria"), QStringLiteral("cage")}));
}

namespace {
// A popup with a handler that records the row it saw each time it ran.
struct WatchedPopup {
    Popup popup;
    // One entry per handler run, holding listIndex() at that moment.
    QList<int> seen;
    WatchedPopup()
    {
        QObject::connect(&popup, &Popup::changed, [this] { seen.append(popup.listIndex()); });
    }
};
} // namespace

void TestLists::popupSettingRowRunsHandlerEveryTime()
{
    WatchedPopup w;
    for (const char *text : {"one", "two", "three"})
        w.popup.addRow(QString::fromLatin1(text));

    // Each setListIndex with a valid row runs the handler, even when that row is already selected.
    w.popup.setListIndex(1);
    QCOMPARE(w.seen, QList<int>{1});
    w.popup.setListIndex(1);
    QCOMPARE(w.seen, QList<int>({1, 1}));
    // -1 clears the selection and also runs the handler.
    w.popup.setListIndex(-1);
    QCOMPARE(w.seen, QList<int>({1, 1, -1}));
    QCOMPARE(w.popup.listIndex(), -1);

    w.popup.setListIndex(2);
    // Rows past the last one, and negatives below -1, are ignored: the selection stays at 2 and
    // the handler does not run.
    for (int outside : {3, 17, -2}) {
        w.popup.setListIndex(outside);
        QCOMPARE(w.popup.listIndex(), 2);
    }
    QCOMPARE(w.seen, QList<int>({1, 1, -1, 2}));

    // Nested: a handler that sets another popup sees that popup's handler
    // finish before its own setter returns.
    WatchedPopup inner;
    inner.popup.addRow(QStringLiteral("x"));
    QStringList order;
    // In place of the recording handler.
    QObject::disconnect(&w.popup, &Popup::changed, nullptr, nullptr);
    QObject::connect(&w.popup, &Popup::changed, [&] {
        order << QStringLiteral("outer begins");
        inner.popup.setListIndex(0);
        order << QStringLiteral("outer ends, inner ran %1").arg(inner.seen.size());
    });
    // The outer handler runs inside this call, and the inner handler runs inside inner's setter.
    // The inner count is therefore already 1 when the outer handler ends.
    w.popup.setListIndex(0);
    order << QStringLiteral("setter returned");
    QCOMPARE(order, QStringList({QStringLiteral("outer begins"), QStringLiteral("outer ends, inner ran 1"),
                                 QStringLiteral("setter returned")}));
    // Flushing the event loop shows that no queued extra run of the inner handler follows.
    QCoreApplication::processEvents();
    QCOMPARE(inner.seen, QList<int>{0});
}

void TestLists::popupFillingAndEmptyingRunNoHandler()
{
    WatchedPopup w;
    w.popup.addRow(QStringLiteral("first"));
    // insertRow puts "?" in front, so "first" moves to row 1 and the next added row lands at row
    // 2.
    w.popup.insertRow(0, QStringLiteral("?"));
    // A doubled ampersand in added text reads back as a single one.
    w.popup.addRow(QStringLiteral("R&&B"));
    // Adding or inserting rows never selects one; listIndex stays -1 until it is set.
    QCOMPARE(w.popup.listIndex(), -1);
    QCOMPARE(w.popup.rowText(2), QStringLiteral("R&B"));
    w.popup.setListIndex(2);
    QCOMPARE(w.popup.selectedText(), QStringLiteral("R&B"));
    // Emptying the popup drops the selection back to -1 without running the handler.
    w.popup.deleteAllRows();
    QCOMPARE(w.popup.listIndex(), -1);
    QCOMPARE(w.popup.rowCount(), 0);
    w.popup.addRow(QStringLiteral("again"));
    QCOMPARE(w.popup.listIndex(), -1);
    QCoreApplication::processEvents();
    // Only the explicit setListIndex(2) ran the handler.
    QCOMPARE(w.seen, QList<int>{2});
}

void TestLists::popupUserPickRunsHandlerEvenForSelectedRow()
{
    // The popup needs a shown, exposed window so synthesized mouse clicks reach it. holder owns
    // the popup and deletes it when the test returns.
    QWidget holder;
    holder.resize(300, 100);
    auto *popup = new Popup(&holder);
    popup->setGeometry(10, 10, 200, 24);
    QList<int> seen;
    QObject::connect(popup, &Popup::changed, [&] { seen.append(popup->listIndex()); });
    for (const char *text : {"one", "two", "three"})
        popup->addRow(QString::fromLatin1(text));
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    chooseWithMouse(popup, 2);
    QTRY_COMPARE(seen, QList<int>{2});
    // Choosing the already selected row again with the mouse still runs the handler a second time.
    chooseWithMouse(popup, 2);
    QTRY_COMPARE(seen, QList<int>({2, 2}));
    QCOMPARE(popup->listIndex(), 2);
}

PINAFILE_SCENARIO_MAIN(TestLists)
#include "test_lists.moc"
