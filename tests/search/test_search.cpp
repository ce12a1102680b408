/*
 * Runs the search window against a register named Work, written with "headline∆text" cards into a
 * fresh folder. Each test opens the window from the main window, types a search text and presses
 * Begin or Avbryt. It then reads the outcome back from the main window: the RubPop rows, the sort
 * buffer from index(), the window title, the mode, focus and selection. search() drives a whole
 * search and reports whether the window closed. cleanup cancels a search window that is still open
 * before closing the main window.
 */
#include "search/searchwin.h"
#include "dialogs/removewin.h"
#include "store/cardstring.h"
#include "support/scenario.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>

using namespace scenario;

namespace {
// The title while hits are listed, with spaces on both ends. For example, title(2, 3) gives " Work
// (2 av 3) "; outside a search the title is " Work (3) ".
QString title(qsizetype listed, qsizetype total)
{
    return QStringLiteral(" Work (%1 av %2) ").arg(listed).arg(total);
}

// The RubPop rows in display order. After a search the data rows expect one row per headline, with
// headlines differing only in case counted once.
QStringList rubPopRows(const MainWin *main)
{
    QStringList rows;
    for (int row = 0; row < ui(main).RubPop->rowCount(); ++row)
        rows << ui(main).RubPop->rowText(row);
    return rows;
}

// "headline|slot" for each row of the sort buffer.
QStringList sorterRows(const MainWin *main)
{
    QStringList rows;
    // slotAt is the card's 1-based place in the register. With the fruit cards, "Dessert|3" is the
    // third card written.
    for (int row = 0; row < main->index().size(); ++row)
        rows << main->index().textAt(row) + QLatin1Char('|') + QString::number(main->index().slotAt(row));
    return rows;
}

SearchWin *openSearch(MainWin *main)
{
    // Clicking again while a search window is open returns the same window, as searchWindow
    // checks.
    click(ui(main).SearchButton);
    return openWindow<SearchWin>();
}

// Types the text into the search window and starts the search; true when
// the window has closed.
bool search(MainWin *main, const QString &text)
{
    SearchWin *window = openSearch(main);
    if (!window)
        return false;
    typeInto(named<QLineEdit>(window, "EditField1"), text);
    // The search fails early when the field did not take the whole text.
    if (named<QLineEdit>(window, "EditField1")->text() != text)
        return false;
    click(named<QPushButton>(window, "Begin"));
    // A window still open after Begin means the search did not run.
    return !openWindow<SearchWin>();
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void searchWindow();
    void hitsAreListed_data();
    void hitsAreListed();
    void foundTextIsSelected();
    void removedCardsAreNeverFound_data();
    void removedCardsAreNeverFound();
    void noHitLeavesNothingShown();
    void pastedSearchTextIsSearchedWhole();
    void cancelKeepsShownCard_data();
    void cancelKeepsShownCard();
    void choosingTabEndsSearchMode();
    void unsavedChangesAreAskedFirst_data();
    void unsavedChangesAreAskedFirst();

private:
    // Kept so that unsavedChangesAreAskedFirst can read the file back after the main window
    // closes.
    QString m_path;
    MainWin *open(const QStringList &cards);
};

MainWin *TestSearch::open(const QStringList &cards)
{
    // The file is named Work, which is why every title starts with " Work".
    m_path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Work")), cards);
    return start({m_path});
}

void TestSearch::cleanup()
{
    // The window-modal search window is cancelled through Avbryt before closing the main window.
    if (openWindow<SearchWin>())
        named<QPushButton>(openWindow<SearchWin>(), "Avbryt")->click();
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    // Unexpected messages are cleared here without being compared.
    clearUnexpectedMessages();
}

void TestSearch::searchWindow()
{
    MainWin *main = open({QStringLiteral("Apple∆pie"), QStringLiteral("Kiwi∆green")});
    SearchWin *window = openSearch(main);
    QVERIFY(window);
    // The main window is in Searching mode only while the search window is open; Avbryt returns it
    // to Browsing.
    QCOMPARE(main->mode(), MainWin::Mode::Searching);
    QVERIFY(window->isVisible());
    // Window-modal: the handler returned at once, the main window waits.
    QCOMPARE(window->windowModality(), Qt::WindowModal);

    QCOMPARE(window->size(), QSize(330, 150));
    // Equal minimum and maximum sizes keep the window at 330 by 150.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->windowTitle(), QStringLiteral("Search"));
    // With no close button, Avbryt and Begin are the only ways out.
    QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
    // The window's top sits at the main window's vertical middle.
    QCOMPARE(window->y(), main->geometry().y() + main->height() / 2);
    QCOMPARE(named<QLabel>(window, "StaticText1")->geometry(), QRect(67, 17, 223, 56));
    QVERIFY(named<QLabel>(window, "StaticText1")->text().startsWith(QStringLiteral("Type any text to search for...")));
    QVERIFY(named<QLabel>(window, "StaticText1")->text().endsWith(QStringLiteral("Pinafile will find all cards containing the text...")));
    QCOMPARE(named<QLineEdit>(window, "EditField1")->geometry(), QRect(67, 76, 236, 22));
    QVERIFY(named<QLineEdit>(window, "EditField1")->font().bold());
    QCOMPARE(named<QLineEdit>(window, "EditField1")->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE1));
    QVERIFY(named<QLineEdit>(window, "EditField1")->text().isEmpty());
    QCOMPARE(named<QPushButton>(window, "Avbryt")->geometry(), QRect(67, 111, 80, 21));
    QCOMPARE(named<QPushButton>(window, "Avbryt")->text(), QStringLiteral("Cancel"));
    QCOMPARE(named<QPushButton>(window, "Begin")->geometry(), QRect(221, 111, 80, 21));
    QCOMPARE(named<QPushButton>(window, "Begin")->text(), QStringLiteral("Search.."));
    QVERIFY(named<QPushButton>(window, "Begin")->isDefault());

    // A second request brings the same window forward.
    QCOMPARE(openSearch(main), window);

    typeInto(named<QLineEdit>(window, "EditField1"), QStringLiteral("pie"));
    click(named<QPushButton>(window, "Avbryt"));
    // Avbryt closes the window.
    QVERIFY(!openWindow<SearchWin>());
    QCOMPARE(main->mode(), MainWin::Mode::Browsing);

    // Built anew: the text typed last time is gone.
    window = openSearch(main);
    QVERIFY(window);
    QVERIFY(named<QLineEdit>(window, "EditField1")->text().isEmpty());
    click(named<QPushButton>(window, "Avbryt"));
}

// The fruit rows match without regard to case. APPLE finds "Apple pie" by its headline and Dessert
// by "an apple", but not Pear or Bread. " apple" keeps its leading space, so only Dessert's "an
// apple" matches; "Apple pie" has no space before its word. A headline found twice gives one
// RubPop row but two sort rows, slots 1 and 3.
void TestSearch::hitsAreListed_data()
{
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("sorted");

    const QStringList fruit = {QStringLiteral("Pear∆green"), QStringLiteral("Apple pie∆sweet"),
                               QStringLiteral("Dessert∆an apple"), QStringLiteral("Bread∆rye")};
    QTest::newRow("text hit in other case")
        << fruit << "APPLE" << QStringList{"Apple pie", "Dessert"} << QStringList{"Apple pie|2", "Dessert|3"};
    QTest::newRow("search text not trimmed") << fruit << " apple" << QStringList{"Dessert"} << QStringList{"Dessert|3"};
    QTest::newRow("same headline twice")
        << QStringList{"Plan∆budget a", "Other∆none", "Plan∆budget b"} << "budget" << QStringList{"Plan"}
        << QStringList{"Plan|1", "Plan|3"};
    QTest::newRow("headlines differing in case")
        << QStringList{"Meeting∆budget", "Other∆none", "meeting∆budget two"} << "BUDGET" << QStringList{"Meeting"}
        << QStringList{"Meeting|1", "meeting|3"};
    // A card with an empty headline is in the sort buffer as "|1" but gets no RubPop row.
    QTest::newRow("empty headline not listed")
        << QStringList{"∆budget notes", "Plan∆budget"} << "budget" << QStringList{"Plan"}
        << QStringList{"|1", "Plan|2"};
    const QStringList letters = {QStringLiteral("b∆one"), QStringLiteral("A∆two"), QStringLiteral("a∆three"),
                                 QStringLiteral("C∆four")};
    // An empty text and a lone separator both list every card. The sort buffer ignores case: A at
    // slot 2 comes before a at slot 3, then b and C.
    QTest::newRow("empty field lists every card")
        << letters << "" << QStringList{"A", "b", "C"} << QStringList{"A|2", "a|3", "b|1", "C|4"};
    QTest::newRow("separator lists every card")
        << letters << "∆" << QStringList{"A", "b", "C"} << QStringList{"A|2", "a|3", "b|1", "C|4"};
    // Seven notes with three inserts give ten cards. Budget goes to index 2 (slot 3), Review to
    // index 5 (slot 6) and budget to index 8 (slot 9); the lowercase budget shares Budget's row.
    QStringList work;
    for (int i = 0; i < 7; ++i)
        work << QStringLiteral("Note %1∆nothing here").arg(i);
    work.insert(2, QStringLiteral("Budget∆for May"));
    work.insert(5, QStringLiteral("Review∆the budget"));
    work.insert(8, QStringLiteral("budget∆for June"));
    QTest::newRow("three of ten under two headlines")
        << work << "budget" << QStringList{"Budget", "Review"} << QStringList{"Budget|3", "budget|9", "Review|6"};
}

void TestSearch::hitsAreListed()
{
    QFETCH(QStringList, cards);
    QFETCH(QString, word);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, sorted);
    MainWin *main = open(cards);

    QVERIFY(search(main, word));

    QCOMPARE(rubPopRows(main), listed);
    QCOMPARE(sorterRows(main), sorted);
    // The title counts RubPop rows, not hits. For example, "same headline twice" gives " Work (1
    // av 3) " even though two cards match.
    QCOMPARE(main->windowTitle(), title(listed.size(), cards.size()));
    // An empty search text is stored as card::AllCards.
    QCOMPARE(main->searchWord(), word.isEmpty() ? QString(card::AllCards) : word);
    QVERIFY(main->listsFoundCards());
    QCOMPARE(main->mode(), MainWin::Mode::Browsing);
    // While hits are listed no tab is chosen, and the first row is chosen and shown.
    QCOMPARE(ui(main).TabPop->listIndex(), -1);
    QCOMPARE(ui(main).RubPop->listIndex(), 0);
    QVERIFY(ui(main).RubPop->isEnabled());
    QCOMPARE(ui(main).Rubrik->fieldText(), listed.first());
    QVERIFY(!ui(main).info->text().isEmpty());
}

void TestSearch::foundTextIsSelected()
{
    // Baking's text is "first", a \r, then "then an Apple cake". The first match ignoring case
    // starts at 5 + 1 + 8 = 14, ahead of the later "apple".
    MainWin *main = open({QStringLiteral("My APPLE tree∆an apple a day"),
                          QStringLiteral("Baking∆first\rthen an Apple cake, apple pie"),
                          QStringLiteral("Pear∆no fruit here")});
    // Baking comes first in the rows, so it is the card shown.
    QVERIFY(search(main, QStringLiteral("apple")));
    QCOMPARE(rubPopRows(main), (QStringList{"Baking", "My APPLE tree"}));

    // Only in the text: the first occurrence there is selected.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Baking"));
    QCOMPARE(main->focusWidget(), ui(main).Textarea);
    QCOMPARE(ui(main).Textarea->selStart(), 14);
    QCOMPARE(ui(main).Textarea->textCursor().selectedText(), QStringLiteral("Apple"));

    // In the headline too: the headline's word is selected.
    chooseWithMouse(ui(main).RubPop, 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("My APPLE tree"));
    QCOMPARE(main->focusWidget(), ui(main).Rubrik);
    // In the headline "My APPLE tree" the match starts after "My ", at 3, and keeps the headline's
    // case.
    QCOMPARE(ui(main).Rubrik->selStart(), 3);
    QCOMPARE(ui(main).Rubrik->selectedText(), QStringLiteral("APPLE"));

    // Loading and selecting is not an edit.
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QVERIFY(ui(main).RemoveButton->isEnabled());
}

void TestSearch::removedCardsAreNeverFound_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("listed");
    // An empty text and a lone separator list only the two cards left; the removed card's own word
    // finds nothing.
    QTest::newRow("empty field") << "" << QStringList{"Keep", "Other"};
    QTest::newRow("separator") << "∆" << QStringList{"Keep", "Other"};
    QTest::newRow("word of the removed card") << "gone" << QStringList{};
}

void TestSearch::removedCardsAreNeverFound()
{
    QFETCH(QString, word);
    QFETCH(QStringList, listed);
    MainWin *main = open({QStringLiteral("Keep∆stays"), QStringLiteral("Gone∆gone card"), QStringLiteral("Other∆x")});
    // The register opens showing Gone, so RemoveButton removes that card.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Gone"));
    click(ui(main).RemoveButton);
    QVERIFY(openWindow<RemoveWin>());
    named<QPushButton>(openWindow<RemoveWin>(), "OKButton")->click();
    // Post is indexed from 1 here, as Post[1] is the first card in unsavedChangesAreAskedFirst.
    // The removed card's slot is left as a bare separator.
    QCOMPARE(main->reg().cards().Post[2], QString(card::Delta));

    QVERIFY(search(main, word));

    QCOMPARE(rubPopRows(main), listed);
    QCOMPARE(main->index().size(), listed.size());
    // The total in the title is 2: the removed card is not counted.
    QCOMPARE(main->windowTitle(), title(listed.size(), 2));
}

void TestSearch::noHitLeavesNothingShown()
{
    MainWin *main = open({QStringLiteral("Apple∆pie"), QStringLiteral("Kiwi∆green"), QStringLiteral("Lime∆sour")});
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));

    // No card holds "zebra", so the search lists nothing.
    QVERIFY(search(main, QStringLiteral("zebra")));

    QCOMPARE(main->windowTitle(), title(0, 3));
    QCOMPARE(ui(main).RubPop->rowCount(), 0);
    // An empty list also disables the list and RemoveButton and clears the shown card, yet the
    // window still counts as listing found cards.
    QVERIFY(!ui(main).RubPop->isEnabled());
    QVERIFY(!ui(main).RemoveButton->isEnabled());
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    QVERIFY(ui(main).info->text().isEmpty());
    QVERIFY(main->listsFoundCards());
}

// A search text longer than a line field holds by default is searched
// whole: cut, its first part would find a card without the rest.
void TestSearch::pastedSearchTextIsSearchedWhole()
{
    // 40000 characters is more than QLineEdit's default maxLength of 32767.
    const QString longRun(40000, u'y');
    MainWin *main = open({QStringLiteral("Apple∆") + longRun, QStringLiteral("Kiwi∆green")});
    SearchWin *window = openSearch(main);
    QVERIFY(window);
    // The trailing z is in no card, so only the whole text fails to match. Its first 32767
    // characters alone would find Apple.
    QApplication::clipboard()->setText(longRun + u'z');
    named<QLineEdit>(window, "EditField1")->setFocus();
    QTest::keyClick(named<QLineEdit>(window, "EditField1"), Qt::Key_V, Qt::ControlModifier);
    // The field must hold all 40001 pasted characters.
    QCOMPARE(named<QLineEdit>(window, "EditField1")->text().size(), longRun.size() + 1);
    click(named<QPushButton>(window, "Begin"));
    QTRY_VERIFY(!openWindow<SearchWin>());
    QCOMPARE(ui(main).RubPop->rowCount(), 0);
    QCOMPARE(main->windowTitle(), title(0, 2));
}

void TestSearch::cancelKeepsShownCard_data()
{
    QTest::addColumn<bool>("fromTabList");
    QTest::newRow("Search button") << false;
    // The "?" row at index 0 of TabPop opens the search window too.
    QTest::newRow("? row chosen with the mouse") << true;
}

void TestSearch::cancelKeepsShownCard()
{
    QFETCH(bool, fromTabList);
    MainWin *main = open({QStringLiteral("Apple∆red"), QStringLiteral("Kiwi∆green"), QStringLiteral("kaffe∆brown")});
    // Tab K lists kaffe and Kiwi, and row 1 makes Kiwi the shown card.
    const int tabK = ui(main).TabPop->findText(QStringLiteral("K"));
    chooseWithMouse(ui(main).TabPop, tabK);
    QCOMPARE(ui(main).TabPop->listIndex(), tabK);
    chooseWithMouse(ui(main).RubPop, 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Kiwi"));
    const QString slot = ui(main).info->text();

    if (fromTabList) {
        chooseWithMouse(ui(main).TabPop, 0);
        QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("?"));
    } else {
        click(ui(main).SearchButton);
    }
    QVERIFY(openWindow<SearchWin>());
    QCOMPARE(main->mode(), MainWin::Mode::Searching);
    // Opening the search window leaves the shown card as it was.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Kiwi"));
    SearchWin *window = openWindow<SearchWin>();
    typeInto(named<QLineEdit>(window, "EditField1"), QStringLiteral("green"));
    click(named<QPushButton>(window, "Avbryt"));

    QVERIFY(!openWindow<SearchWin>());
    QCOMPARE(main->mode(), MainWin::Mode::Browsing);
    QVERIFY(main->searchWord().isEmpty());
    // After Avbryt everything is as before the request: tab K, row 1, the same info text, the
    // title without counts and focus in Rubrik.
    QCOMPARE(ui(main).TabPop->listIndex(), tabK);
    QCOMPARE(rubPopRows(main), (QStringList{"kaffe", "Kiwi"}));
    QCOMPARE(ui(main).RubPop->listIndex(), 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Kiwi"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("green"));
    QCOMPARE(ui(main).info->text(), slot);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Work (3) "));
    QCOMPARE(main->focusWidget(), ui(main).Rubrik);
}

void TestSearch::choosingTabEndsSearchMode()
{
    MainWin *main = open({QStringLiteral("Apple∆green"), QStringLiteral("Kiwi∆green"), QStringLiteral("Lime∆sour")});
    // green is in Apple's and Kiwi's text, so two of the three cards are listed.
    QVERIFY(search(main, QStringLiteral("green")));
    QCOMPARE(main->windowTitle(), title(2, 3));

    // Cancelling a later request forgets the word but keeps the hits.
    SearchWin *window = openSearch(main);
    QVERIFY(window);
    click(named<QPushButton>(window, "Avbryt"));
    QVERIFY(main->searchWord().isEmpty());
    // Cancelling a later request keeps the hits listed from the earlier search.
    QVERIFY(main->listsFoundCards());
    QCOMPARE(main->windowTitle(), title(2, 3));
    QCOMPARE(rubPopRows(main), (QStringList{"Apple", "Kiwi"}));

    const int tabL = ui(main).TabPop->findText(QStringLiteral("L"));
    // Choosing a tab ends the listing of hits: the title loses its counts, and focus goes to
    // Hiddenfield rather than to a found word.
    chooseWithMouse(ui(main).TabPop, tabL);

    QCOMPARE(main->windowTitle(), QStringLiteral(" Work (3) "));
    QVERIFY(!main->listsFoundCards());
    QVERIFY(main->searchWord().isEmpty());
    QCOMPARE(rubPopRows(main), QStringList{"Lime"});
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Lime"));
    QCOMPARE(main->focusWidget(), ui(main).Hiddenfield);

    // Headlines chosen now select nothing.
    const int tabA = ui(main).TabPop->findText(QStringLiteral("A"));
    chooseWithMouse(ui(main).TabPop, tabA);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    QVERIFY(ui(main).Rubrik->selectedText().isEmpty());
    QVERIFY(ui(main).Textarea->textCursor().selectedText().isEmpty());
}

void TestSearch::unsavedChangesAreAskedFirst_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("stored");
    // OKButton stores the edited text, while CancelButton drops it and the stored card stays
    // "Apple∆red".
    QTest::newRow("Save") << "OKButton" << "Apple∆red and ripe";
    QTest::newRow("Don't save") << "CancelButton" << "Apple∆red";
}

void TestSearch::unsavedChangesAreAskedFirst()
{
    QFETCH(QString, button);
    QFETCH(QString, stored);
    MainWin *main = open({QStringLiteral("Apple∆red"), QStringLiteral("Kiwi∆green")});
    editShownCard(main, QStringLiteral(" and ripe"));
    QVERIFY(ui(main).SaveButton->isEnabled());

    // The answer for SaveWin is queued before SearchButton is clicked, because the question comes
    // during that click.
    whenModalClick(QStringLiteral("SaveWin"), button);
    click(ui(main).SearchButton);

    // The answer was used, so SaveWin was asked before the search window opened.
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(openWindow<SearchWin>());
    // Whichever button is pressed, the edit is gone and no card is shown when the search window
    // opens.
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    QVERIFY(ui(main).info->text().isEmpty());
    QCOMPARE(ui(main).RubPop->listIndex(), -1);
    QCOMPARE(main->reg().cards().Post[1], stored);

    // No card current: Cancel leaves no tab chosen.
    click(named<QPushButton>(openWindow<SearchWin>(), "Avbryt"));
    // With no card current, Avbryt has no tab to return to.
    QCOMPARE(ui(main).TabPop->listIndex(), -1);
    closeMainWindow();
    // Reading the file after closing shows that Save or Don't save decided what was written to the
    // register.
    QCOMPARE(readCards(m_path), (QStringList{stored, QStringLiteral("Kiwi∆green")}));
}

PINAFILE_SCENARIO_MAIN(TestSearch)
#include "test_search.moc"
