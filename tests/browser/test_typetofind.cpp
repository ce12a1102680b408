/*
 * Drives the main window through a scenario harness to check type-to-find. While the hidden field
 * holds focus, the first typed letter chooses a tab. Each later letter picks the first headline in
 * that tab that starts with all the letters typed so far, ignoring case. An episode of typing
 * shows in the caption as FIND: "..." in capitals over a tinted rectangle. A single-shot timer
 * ends it and restores the idle caption and colour. Each test opens a fresh register through
 * open(), and cleanup closes the window and requires every arranged dialog answer to have been
 * used.
 */
#include "search/searchwin.h"
#include "support/scenario.h"

#include <QDir>

using namespace scenario;

namespace {
// Rectangle fill while an episode or a click on the caption shows the FIND caption.
const QColor Finding(200, 255, 255);
// Rectangle fill once the countdown or a focus change ends the tint.
const QColor Idle(230, 230, 230);
// Caption text expected whenever no search is shown.
const QString Caption = QStringLiteral("Pinafile Multi-purpose Organizer");

// Builds the caption for a query, e.g. KA gives FIND: "KA"; an empty query gives FIND: "" with
// nothing between the quotes.
QString findText(const QString &query)
{
    return QStringLiteral("FIND: \"%1\"").arg(query);
}

// The letters typed so far, as the finder's caption shows them; empty
// while it shows no search.
QString typedToFind(const MainWin *main)
{
    // Works from the caption alone: the prefix tested is findText of an empty query minus its
    // closing quote, the seven characters FIND, colon, space and opening quote.
    const QString caption = ui(main).StaticText1->text();
    if (!caption.startsWith(findText(QString()).chopped(1)))
        return QString();
    // Drops those seven characters and the closing quote: FIND: "KAL" gives KAL, and FIND: ""
    // gives an empty string, read as no letters.
    return caption.mid(7).chopped(1);
}

// Tab K holds, in list order: kaffe, KALE soup, Kalmar, Kiwi.
const QStringList Cards = {
    QStringLiteral("Apple∆red fruit"),      QStringLiteral("Kiwi∆green fruit"), QStringLiteral("kaffe∆brown drink"),
    QStringLiteral("KALE soup∆green soup"), QStringLiteral("Kalmar∆a town"),     QStringLiteral("Zebra∆stripes"),
};
} // namespace

// One test per rule of type-to-find; m_path keeps the register file so tests can compare its bytes
// or cards after the window acts.
class TestTypeToFind : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void typingChoosesTabThenHeadline_data();
    void typingChoosesTabThenHeadline();
    void pauseStartsNewEpisode();
    void arrowKeysStepThroughHeadlines();
    void arrowKeyWithoutHeadlineListIsTyped();
    void keypadEnterWithoutChangesStartsNewCard();
    void keypadEnterWithChangesSaves();
    void returnAndTabEnterHeadline_data();
    void returnAndTabEnterHeadline();
    void questionMarkChoosesQuestionRow();
    void clickOnStatusTextTintsWithoutTouchingQuery();
    void clickOnWindow_data();
    void clickOnWindow();
    void losingFocusResetsOnlyColour();

private:
    QString m_path;
    MainWin *open(const QStringList &cards = Cards);
};

// Writes the cards into a register named Kitchen in a fresh folder and starts the main window on
// it; m_path stays set so later reads hit the same file.
MainWin *TestTypeToFind::open(const QStringList &cards)
{
    m_path = writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Kitchen")), cards);
    return start({m_path});
}

void TestTypeToFind::cleanup()
{
    closeMainWindow();
    // Fails if any answer arranged for a dialog was never used.
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

// Each row types a string into a freshly opened window showing tab A and Apple, and names the tab
// and headline expected afterwards; rows in both cases check that matching ignores case.
void TestTypeToFind::typingChoosesTabThenHeadline_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("headline");

    QTest::newRow("first letter: tab and its first card") << "k" << "K" << "kaffe";
    QTest::newRow("second letter: first headline with prefix") << "ka" << "K" << "kaffe";
    QTest::newRow("prefix in other case") << "kal" << "K" << "KALE soup";
    QTest::newRow("typed in capitals") << "KALM" << "K" << "Kalmar";
    QTest::newRow("later row") << "ki" << "K" << "Kiwi";
    // KX matches no headline in tab K, so the last match, kaffe, stays shown.
    QTest::newRow("no headline: selection stays") << "kx" << "K" << "kaffe";
    // The prefix is now KXI, so still no headline matches and kaffe stays.
    QTest::newRow("nothing found once lost") << "kxi" << "K" << "kaffe";
    // No tab starts with Q, so tab A and Apple remain, while the caption still shows Q.
    QTest::newRow("no such tab: nothing chosen") << "q" << "A" << "Apple";
}

void TestTypeToFind::typingChoosesTabThenHeadline()
{
    QFETCH(QString, typed);
    QFETCH(QString, tab);
    QFETCH(QString, headline);
    MainWin *main = open();
    // A card loaded from the lists leaves the keys to the finder.
    QCOMPARE(QApplication::focusWidget(), ui(main).Hiddenfield);
    // Starting on tab A lets rows that expect A prove that nothing changed.
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("A"));

    type(main, typed);

    QCOMPARE(ui(main).TabPop->selectedText(), tab);
    QCOMPARE(ui(main).Rubrik->fieldText(), headline);
    // Letters are kept and shown in capitals, e.g. ka is shown as KA.
    QCOMPARE(typedToFind(main), typed.toUpper());
    QCOMPARE(ui(main).StaticText1->text(), findText(typed.toUpper()));
    QCOMPARE(ui(main).Rectangle1->fillColor(), Finding);
    // The countdown that will end the episode is running.
    QCOMPARE(ui(main).Timer2->mode(), Timer::Single);
    QCOMPARE(QApplication::focusWidget(), ui(main).Hiddenfield);
    // The hidden field keeps no text: letters go to the finder, not into the field.
    QVERIFY(ui(main).Hiddenfield->text().isEmpty());
    // Finding only moves the selection, so there is nothing to save.
    QVERIFY(!ui(main).SaveButton->isEnabled());
}

void TestTypeToFind::pauseStartsNewEpisode()
{
    MainWin *main = open();
    // A 30 ms period lets the single-shot countdown expire within the QTRY wait below.
    ui(main).Timer2->setPeriod(30);
    type(main, QStringLiteral("k"));
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("K"));

    // QTRY polls until the countdown has fired and the idle caption is back.
    QTRY_COMPARE(ui(main).StaticText1->text(), Caption);
    QCOMPARE(ui(main).Rectangle1->fillColor(), Idle);
    QVERIFY(typedToFind(main).isEmpty());
    QCOMPARE(ui(main).Timer2->mode(), Timer::Off);

    // The next letter chooses a tab again instead of finding "ka".
    ui(main).Timer2->setPeriod(1500);
    // The restored long period keeps this episode alive while it is checked; a starts afresh, so
    // it picks tab A and Apple rather than a K headline with prefix KA.
    type(main, QStringLiteral("a"));
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("A"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    QCOMPARE(ui(main).StaticText1->text(), findText(QStringLiteral("A")));
    QCOMPARE(ui(main).Rectangle1->fillColor(), Finding);
}

void TestTypeToFind::arrowKeysStepThroughHeadlines()
{
    MainWin *main = open();
    type(main, QStringLiteral("k"));
    // After k, the headline list of tab K is at its first row, kaffe.
    QCOMPARE(ui(main).RubPop->listIndex(), 0);

    // Each step names a key and the row and headline expected after it; Up at row 0 stays at 0 and
    // Down at the last row 3 stays at 3, so both ends are checked.
    const struct {
        Qt::Key key;
        int row;
        const char *headline;
    } steps[] = {
        {Qt::Key_Up, 0, "kaffe"},  {Qt::Key_Down, 1, "KALE soup"}, {Qt::Key_Down, 2, "Kalmar"},
        {Qt::Key_Down, 3, "Kiwi"}, {Qt::Key_Down, 3, "Kiwi"},      {Qt::Key_Up, 2, "Kalmar"},
    };
    for (const auto &step : steps) {
        press(main, step.key);
        QCOMPARE(ui(main).RubPop->listIndex(), step.row);
        QCOMPARE(ui(main).Rubrik->fieldText(), QString::fromUtf8(step.headline));
        QCOMPARE(QApplication::focusWidget(), ui(main).Hiddenfield);
    }
    // Arrows neither lengthen the typed text nor show it.
    QCOMPARE(typedToFind(main), QStringLiteral("K"));
    QCOMPARE(ui(main).StaticText1->text(), findText(QStringLiteral("K")));
    // Stepping against either end of the list shows no message.
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestTypeToFind::arrowKeyWithoutHeadlineListIsTyped()
{
    MainWin *main = open();
    pressKeypadEnter(main); // a new card: no tab, no headline list
    QVERIFY(!ui(main).RubPop->isEnabled());
    // A click on an empty spot of the canvas gives focus back to the hidden field, as
    // clickOnWindow also shows.
    QTest::mouseClick(ui(main).Canvas, Qt::LeftButton, Qt::NoModifier, QPoint(8, 300));
    QCOMPARE(QApplication::focusWidget(), ui(main).Hiddenfield);

    press(main, Qt::Key_Up);
    press(main, Qt::Key_Down);

    // With no headline list to step through, Up and Down are taken as typed characters, the ones
    // with codes 30 and 31, and joined into the query.
    const QString typed = QString(QChar(30)) + QChar(31);
    QCOMPARE(typedToFind(main), typed);
    QCOMPARE(ui(main).StaticText1->text(), findText(typed));
    QCOMPARE(ui(main).Rectangle1->fillColor(), Finding);
    // They choose no tab, so the new card stays blank.
    QCOMPARE(ui(main).TabPop->listIndex(), -1);
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
}

void TestTypeToFind::keypadEnterWithoutChangesStartsNewCard()
{
    MainWin *main = open();
    // The file bytes are kept to show below that starting a new card writes nothing when no card
    // was edited.
    const QByteArray before = readBytes(m_path);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));

    pressKeypadEnter(main);

    QCOMPARE(ui(main).TabPop->listIndex(), -1);
    QCOMPARE(ui(main).RubPop->listIndex(), -1);
    QVERIFY(!ui(main).RubPop->isEnabled());
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    QVERIFY(ui(main).info->text().isEmpty());
    // Focus goes to the headline field so the new card can be typed straight away.
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    QVERIFY(typedToFind(main).isEmpty());
    QCOMPARE(readBytes(m_path), before);
}

void TestTypeToFind::keypadEnterWithChangesSaves()
{
    MainWin *main = open();
    // Clicking the viewport puts the cursor in the card text; Ctrl+End then moves it to the end so
    // the typed words are appended.
    click(ui(main).Textarea->viewport());
    QCOMPARE(QApplication::focusWidget(), ui(main).Textarea);
    press(main, Qt::Key_End, Qt::ControlModifier);
    type(main, QStringLiteral(" and sweet"));
    QVERIFY(ui(main).SaveButton->isEnabled());
    // Tab leaves the text for the hidden field while the edit stays unsaved.
    press(main, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ui(main).Hiddenfield);
    QVERIFY(ui(main).SaveButton->isEnabled());

    pressKeypadEnter(main);

    QVERIFY(!ui(main).SaveButton->isEnabled());
    // The edited Apple card is written back into its own slot: the card count stays that of Cards.
    QVERIFY(readCards(m_path).contains(QStringLiteral("Apple∆red fruit and sweet")));
    QCOMPARE(readCards(m_path).size(), Cards.size());
    // Having saved, keypad Enter still goes on to start a new, empty card.
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(typedToFind(main).isEmpty());
}

void TestTypeToFind::returnAndTabEnterHeadline_data()
{
    // Both keys must behave alike, so the test runs once for each.
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Tab") << Qt::Key_Tab;
}

void TestTypeToFind::returnAndTabEnterHeadline()
{
    QFETCH(Qt::Key, key);
    MainWin *main = open();
    press(main, key);
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);

    // Letters now edit the headline instead of finding.
    press(main, Qt::Key_End);
    // End put the cursor after Apple, so k is appended and gives Applek.
    type(main, QStringLiteral("k"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Applek"));
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("A"));
    QVERIFY(typedToFind(main).isEmpty());
    QCOMPARE(ui(main).StaticText1->text(), Caption);
    // The headline edit counts as a change to save.
    QVERIFY(ui(main).SaveButton->isEnabled());

    // Closing now asks about the edited headline; the Don't save answer is used here, inside the
    // test, so cleanup finds no answer pending.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("CancelButton"));
    closeMainWindow();
}

void TestTypeToFind::questionMarkChoosesQuestionRow()
{
    // Two headlines start with ?, and they must share one tab named ? at the top of the tab list.
    MainWin *main = open({QStringLiteral("Apple∆red"), QStringLiteral("?Mystery∆unknown"),
                          QStringLiteral("Banana∆yellow"), QStringLiteral("?Other∆more")});
    // A short countdown lets the episode started by a end, so ? begins a new episode and chooses a
    // tab.
    ui(main).Timer2->setPeriod(30);
    type(main, QStringLiteral("a"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    QTRY_VERIFY(typedToFind(main).isEmpty());

    type(main, QStringLiteral("?"));

    QCOMPARE(ui(main).TabPop->listIndex(), 0);
    QCOMPARE(ui(main).TabPop->selectedText(), QStringLiteral("?"));
    QCOMPARE(ui(main).RubPop->rowCount(), 2);
    QCOMPARE(ui(main).RubPop->rowText(0), QStringLiteral("?Mystery"));
    QCOMPARE(ui(main).RubPop->rowText(1), QStringLiteral("?Other"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("?Mystery"));
    // Typing ? leaves the window browsing and opens no search window.
    QCOMPARE(main->mode(), MainWin::Mode::Browsing);
    QVERIFY(!openWindow<SearchWin>());
    QCOMPARE(ui(main).StaticText1->text(), findText(QStringLiteral("?")));
}

void TestTypeToFind::clickOnStatusTextTintsWithoutTouchingQuery()
{
    MainWin *main = open();
    type(main, QStringLiteral("k"));

    // A click on the caption empties the letters shown, tints the rectangle and leaves the
    // countdown running.
    click(ui(main).StaticText1);
    QCOMPARE(ui(main).StaticText1->text(), findText(QString()));
    QCOMPARE(ui(main).Rectangle1->fillColor(), Finding);
    QCOMPARE(QApplication::focusWidget(), ui(main).Hiddenfield);
    QCOMPARE(ui(main).Timer2->mode(), Timer::Single);

    // The caption shows no letters, but the episode goes on where it was:
    // "K" is still typed.
    type(main, QStringLiteral("al"));
    // K plus al gives KAL, whose first match in tab K is KALE soup.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("KALE soup"));

    // From idle, the tint lasts one countdown and starts no episode.
    ui(main).Timer2->setPeriod(30);
    // Waits for the shortened countdown to end the episode before clicking from idle.
    QTRY_VERIFY(typedToFind(main).isEmpty());
    click(ui(main).StaticText1);
    QCOMPARE(ui(main).StaticText1->text(), findText(QString()));
    // An empty FIND caption reads as no letters typed.
    QVERIFY(typedToFind(main).isEmpty());
    QTRY_COMPARE(ui(main).StaticText1->text(), Caption);
    QCOMPARE(ui(main).Rectangle1->fillColor(), Idle);
}

void TestTypeToFind::clickOnWindow_data()
{
    // at is a point in canvas coordinates; findsNext says whether the click should bring focus
    // back to the hidden field so typing finds again.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("findsNext");
    QTest::newRow("empty part of the window") << QPoint(8, 300) << true;
    QTest::newRow("between headline and text") << QPoint(300, 81) << true;
    // A point on the button bar hits a child widget, so focus stays in the headline.
    QTest::newRow("button bar shape") << QPoint(300, 595) << false;
}

void TestTypeToFind::clickOnWindow()
{
    QFETCH(QPoint, at);
    QFETCH(bool, findsNext);
    MainWin *main = open();
    // Return moves focus to the headline, so only the click can bring it back to the hidden field.
    press(main, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    // The button bar keeps its distance to the bottom when the menu bar
    // takes its height from the window.
    if (at.y() > 560)
        at.ry() += ui(main).Canvas->height() - 633;
    // Guards the data: a point meant for empty canvas must hit no child, and the button-bar point
    // must hit one.
    QCOMPARE(ui(main).Canvas->childAt(at) == nullptr, findsNext);

    // The click goes to the window handle at the point mapped from canvas to window coordinates,
    // so it reaches whatever widget lies there.
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, ui(main).Canvas->mapTo(main, at));

    // The cast gives both branches the same pointer type for the comparison.
    QCOMPARE(QApplication::focusWidget(), findsNext ? static_cast<QWidget *>(ui(main).Hiddenfield) : ui(main).Rubrik);
    if (findsNext) {
        // k typed from the hidden field finds kaffe, proving that type-to-find works again.
        type(main, QStringLiteral("k"));
        QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("kaffe"));
    }
}

void TestTypeToFind::losingFocusResetsOnlyColour()
{
    MainWin *main = open();
    type(main, QStringLiteral("k"));
    QCOMPARE(ui(main).Rectangle1->fillColor(), Finding);

    // Return moves focus from the hidden field to the headline.
    press(main, Qt::Key_Return);

    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    // Only the tint ends; the caption, the letters and the countdown stay as they were.
    QCOMPARE(ui(main).Rectangle1->fillColor(), Idle);
    QCOMPARE(ui(main).StaticText1->text(), findText(QStringLiteral("K")));
    QCOMPARE(typedToFind(main), QStringLiteral("K"));
    QCOMPARE(ui(main).Timer2->mode(), Timer::Single);
}

PINAFILE_SCENARIO_MAIN(TestTypeToFind)
#include "test_typetofind.moc"
