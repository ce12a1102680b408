// Editing a card in the main window: when it counts as unsaved, the keys of
// the two fields, and what saving and removing do to the store, the window
// and the register file.
#include "support/scenario.h"
#include "dialogs/removewin.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

using namespace scenario;

namespace {
// Separates headline from text in a stored card. A removed card's slot holds only this character.
const QString Delta(QChar(0x2206));

// Each call writes into a new folder, so tests never share a register file. Returns the file's
// path for start and readBytes.
QString registerIn(const QString &name, const QStringList &cards)
{
    return writeRegister(QDir(freshFolder()).filePath(name), cards);
}

void focusRubrik(MainWin *main)
{
    click(ui(main).Rubrik);
    // Focus can arrive only after events are processed, so the check waits for it.
    QTRY_COMPARE(QApplication::focusWidget(), ui(main).Rubrik);
}

// A new card typed into the blank editor: headline, Return, text.
void typeNewCard(MainWin *main, const QString &headline, const QString &text)
{
    click(ui(main).NewButt);
    // The New button must leave focus in the headline, or the typed text would land elsewhere.
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    type(main, headline);
    // Return in the headline moves focus to the text field, so the text goes there.
    press(main, Qt::Key_Return);
    type(main, text);
}

bool unsavedIndication(MainWin *main)
{
    // All four signs must agree. A partial state, such as text typed with no headline, satisfies
    // neither this nor savedIndication.
    return ui(main).SaveButton->isEnabled() && !ui(main).RemoveButton->isEnabled() && ui(main).SaveArrow->isVisible()
        && !ui(main).NewArrow->isVisible();
}

bool savedIndication(MainWin *main)
{
    return !ui(main).SaveButton->isEnabled() && ui(main).RemoveButton->isEnabled() && !ui(main).SaveArrow->isVisible()
        && ui(main).NewArrow->isVisible();
}

// The window after a save: blank and ready for the next new card.
void verifyBlankAfterSave(MainWin *main)
{
    // An index of -1 means the popup has no chosen row.
    QCOMPARE(ui(main).TabPop->listIndex(), -1);
    QCOMPARE(ui(main).RubPop->listIndex(), -1);
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    QVERIFY(ui(main).info->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    // Print stays enabled while the register still holds cards.
    QVERIFY(ui(main).PrintButton->isEnabled());
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QVERIFY(ui(main).NewArrow->isVisible());
    QVERIFY(!ui(main).SaveArrow->isVisible());
}
} // namespace

class TestEditing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textWithoutHeadlineIsNotUnsaved();
    void caseChangeInTextCountsAndChangingBackUndoesIt();
    void textTypedBackLeavesNothingToAsk();
    void restoredHeadlineStaysUnsaved();
    void keypadEnterInHeadline_data();
    void keypadEnterInHeadline();
    void keypadEnterInTextLeavesNextCardClean();
    void keypadEnterInUnchangedTextStartsBlank();
    void keysMoveFocus_data();
    void keysMoveFocus();
    void pastedLinesSplitIntoHeadlineAndText_data();
    void pastedLinesSplitIntoHeadlineAndText();
    void newCardTakesSlotAfterRemovedOnes();
    void editedCardKeepsItsSlot();
    void removingMarksSlotsAndLastRemovalDisablesPrint();
    void headlinesDifferingInCaseAreTwoCards();
    void ampersandInHeadline();
    void thousandthCardIsRefused_data();
    void thousandthCardIsRefused();
    void charactersOutsideMacRomanAreReported();
};

void TestEditing::init()
{
    // Each test starts with no stored preferences, so earlier runs cannot change what the window
    // does.
    removePreferences();
}

void TestEditing::cleanup()
{
    closeWithoutSaving();
    // Every queued modal answer must have been used. A leftover one means an expected dialog never
    // appeared.
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestEditing::textWithoutHeadlineIsNotUnsaved()
{
    // With no file given, start opens an unnamed register, titled " New file (0) " below.
    MainWin *main = start();
    focusTextarea(main);
    type(main, QStringLiteral("some notes"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("some notes"));
    // Text alone does not make a card savable; the checks stop short of unsavedIndication because
    // Remove's state is not asserted.
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QVERIFY(ui(main).NewArrow->isVisible());
    QVERIFY(!ui(main).SaveArrow->isVisible());

    focusRubrik(main);
    type(main, QStringLiteral("H"));
    QVERIFY(unsavedIndication(main));
    QVERIFY(main->editorHoldsUnsavedCard());

    // Emptying the headline again shows the saved indication, even for a
    // card that was never stored; removing it then removes nothing.
    press(main, Qt::Key_Backspace);
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(savedIndication(main));
    // Queued before the click, because the modal dialog blocks inside the click until it is
    // answered.
    whenModalClick(QStringLiteral("RemoveWin"), QStringLiteral("Remove"));
    click(ui(main).RemoveButton);
    QTRY_VERIFY(!openWindow<RemoveWin>());
    // Poster is the highest slot used and PostCnt the number of live cards; both at 0 show nothing
    // was ever stored.
    QCOMPARE(main->reg().cards().Poster, 0);
    QCOMPARE(main->reg().cards().PostCnt, 0);
    QCOMPARE(main->windowTitle(), QStringLiteral(" New file (0) "));
}

void TestEditing::caseChangeInTextCountsAndChangingBackUndoesIt()
{
    MainWin *main = start({registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆red fruit")})});
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    focusTextarea(main);
    // Ctrl+Home then Shift+Right selects the first character, so the typed letter replaces it.
    press(main, Qt::Key_Home, Qt::ControlModifier);
    press(main, Qt::Key_Right, Qt::ShiftModifier);
    type(main, QStringLiteral("R"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("Red fruit"));
    // A change of case alone counts as a change from the stored text.
    QVERIFY(unsavedIndication(main));

    press(main, Qt::Key_Home, Qt::ControlModifier);
    press(main, Qt::Key_Right, Qt::ShiftModifier);
    type(main, QStringLiteral("r"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("red fruit"));
    // Typing the original letter back returns the card to the saved indication.
    QVERIFY(savedIndication(main));
}

// The text typed back to what is stored leaves nothing unsaved: closing
// asks nothing and writes nothing.
void TestEditing::textTypedBackLeavesNothingToAsk()
{
    const QString path = registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆red")});
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    focusTextarea(main);
    press(main, Qt::Key_End, Qt::ControlModifier);
    type(main, QStringLiteral("s"));
    QVERIFY(unsavedIndication(main));
    press(main, Qt::Key_Backspace);
    QVERIFY(savedIndication(main));

    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Don't save"));
    closeMainWindow();
    // The answer was never taken, which proves no save dialog appeared. It is then forgotten so
    // cleanup's check for zero passes.
    QCOMPARE(pendingAnswers(), 1);
    forgetAnswers();
    // Closing wrote nothing, so the file is byte-for-byte the same.
    QCOMPARE(readBytes(path), before);
}

void TestEditing::restoredHeadlineStaysUnsaved()
{
    const QString path = registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆red")});
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    focusRubrik(main);
    press(main, Qt::Key_End);
    type(main, QStringLiteral("x"));
    QVERIFY(unsavedIndication(main));
    press(main, Qt::Key_Backspace);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    // Unlike the text field, a headline typed back to its stored value still counts as unsaved.
    QVERIFY(unsavedIndication(main));

    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Don't save"));
    closeMainWindow();
    // The queued answer was taken, so the save dialog did appear. "Don't save" then left the file
    // untouched.
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(readBytes(path), before);
}

void TestEditing::keypadEnterInHeadline_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("storedAfter");
    // With an edit, keypad Enter saves the renamed card into slot 1. Without one, it only starts a
    // blank card and the stored card stays as it was.
    QTest::newRow("with changes saves") << true << QStringLiteral("Apples∆red");
    QTest::newRow("without changes starts a new card") << false << QStringLiteral("Apple∆red");
}

void TestEditing::keypadEnterInHeadline()
{
    QFETCH(bool, edit);
    QFETCH(QString, storedAfter);
    const QString path = registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆red")});
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    focusRubrik(main);
    if (edit) {
        press(main, Qt::Key_End);
        type(main, QStringLiteral("s"));
        QVERIFY(ui(main).SaveButton->isEnabled());
    }
    pressKeypadEnter(main);

    QCOMPARE(main->reg().cards().Post[1], storedAfter);
    // Poster stays 1: the edit replaced slot 1 rather than adding a slot.
    QCOMPARE(main->reg().cards().Poster, 1);
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    QVERIFY(ui(main).info->text().isEmpty());
    QCOMPARE(ui(main).TabPop->listIndex(), -1);
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    if (!edit)
        QVERIFY(!ui(main).RemoveButton->isEnabled());
    if (edit)
        QCOMPARE(readCards(path), QStringList{storedAfter});
    else
        QCOMPARE(readBytes(path), before);
}

void TestEditing::keypadEnterInTextLeavesNextCardClean()
{
    MainWin *main = start();
    // After start, focus is already in the headline, so the typing goes there.
    type(main, QStringLiteral("Tea"));
    press(main, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ui(main).Textarea);
    type(main, QStringLiteral("green"));
    pressKeypadEnter(main);
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Tea∆green"));
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    // Checked on the raw text as well, so no line break from the keypad Enter is left behind in
    // the editor.
    QVERIFY(ui(main).Textarea->toPlainText().isEmpty());
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);

    // The next card starts where the user left off: no stray line break.
    type(main, QStringLiteral("Coffee"));
    press(main, Qt::Key_Return);
    type(main, QStringLiteral("black"));
    pressKeypadEnter(main);
    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("Coffee∆black"));
    // The second card takes slot 2 and the live count and title both reach 2.
    QCOMPARE(main->reg().cards().PostCnt, 2);
    QVERIFY(ui(main).Textarea->fieldText().isEmpty());
    QCOMPARE(main->windowTitle(), QStringLiteral(" New file (2) "));
}

void TestEditing::keypadEnterInUnchangedTextStartsBlank()
{
    MainWin *main = start({registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆red")})});
    focusTextarea(main);
    pressKeypadEnter(main);
    QVERIFY(ui(main).Textarea->toPlainText().isEmpty());
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QCOMPARE(ui(main).TabPop->listIndex(), -1);
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    // The stored card is untouched, since nothing had changed when the keypad Enter was pressed.
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Apple∆red"));
    QVERIFY(!ui(main).SaveButton->isEnabled());
}

void TestEditing::keysMoveFocus_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Return in headline") << QStringLiteral("Rubrik") << int(Qt::Key_Return) << QStringLiteral("Textarea");
    QTest::newRow("Tab in headline") << QStringLiteral("Rubrik") << int(Qt::Key_Tab) << QStringLiteral("Textarea");
    // Tab from the text field goes to the widget named Hiddenfield rather than cycling back to the
    // headline.
    QTest::newRow("Tab in text") << QStringLiteral("Textarea") << int(Qt::Key_Tab) << QStringLiteral("Hiddenfield");
}

void TestEditing::keysMoveFocus()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    MainWin *main = start({registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆red")})});
    if (from == QStringLiteral("Rubrik"))
        focusRubrik(main);
    else
        focusTextarea(main);
    press(main, Qt::Key(key));
    QVERIFY(QApplication::focusWidget());
    // Compared by object name, so a failure shows which widget took the focus.
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    // The key only moves the focus; neither field takes it as text.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("red"));
    QVERIFY(!ui(main).SaveButton->isEnabled());
}

void TestEditing::pastedLinesSplitIntoHeadlineAndText_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("LF") << QStringLiteral("Pear\nsecond line\nthird line");
    QTest::newRow("CR LF") << QStringLiteral("Pear\r\nsecond line\r\nthird line");
    QTest::newRow("CR") << QStringLiteral("Pear\rsecond line\rthird line");
}

void TestEditing::pastedLinesSplitIntoHeadlineAndText()
{
    QFETCH(QString, clipboard);
    const QString path = registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆old\rtext")});
    MainWin *main = start({path});
    QGuiApplication::clipboard()->setText(clipboard);
    // Where the clipboard does not return what was set, the paste cannot be tested.
    if (QGuiApplication::clipboard()->text() != clipboard)
        QSKIP("this platform has no clipboard");
    focusRubrik(main);
    // Select all, then paste, so the pasted lines replace the stored headline.
    press(main, Qt::Key_A, Qt::ControlModifier);
    press(main, Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Pear"));
    // The first line becomes the headline and the rest the text. Every kind of line ending comes
    // out as CR, so all three rows expect the same result.
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("second line\rthird line"));
    QVERIFY(unsavedIndication(main));
    click(ui(main).SaveButton);
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Pear∆second line\rthird line"));
    // On disk the separator is written as the byte 0xC6, a line break inside the text stays a CR,
    // and a final CR ends the card.
    QCOMPARE(readBytes(path), QByteArray("Pear\xC6second line\rthird line\r"));
}

void TestEditing::newCardTakesSlotAfterRemovedOnes()
{
    const QString path = registerIn(QStringLiteral("Reg"),
                                    {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b"), QStringLiteral("Cherry∆c"),
                                     QStringLiteral("Date∆d"), QStringLiteral("Elder∆e"), QStringLiteral("Fig∆f"),
                                     QStringLiteral("Grape∆g")});
    MainWin *main = start({path});
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    // Removes Apple from slot 1. Row 1 of the tab list then shows Banana.
    removeShownCard(main);
    chooseWithMouse(ui(main).TabPop, 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Banana"));
    removeShownCard(main);
    QCOMPARE(main->reg().cards().Poster, 7);
    // After two removals the highest slot stays 7 while the live count drops to 5.
    QCOMPARE(main->reg().cards().PostCnt, 5);

    typeNewCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    click(ui(main).SaveButton);
    // The new card takes slot 8, one past Poster, and does not reuse a freed slot.
    QCOMPARE(main->reg().cards().Post[8], QStringLiteral("Kiwi∆green"));
    QCOMPARE(main->reg().cards().Poster, 8);
    QCOMPARE(main->reg().cards().PostCnt, 6);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Reg (6) "));
    verifyBlankAfterSave(main);

    // The file holds the live cards only, each ended by CR.
    QCOMPARE(readBytes(path), QByteArray("Cherry\xC6" "c\rDate\xC6" "d\rElder\xC6" "e\rFig\xC6" "f\rGrape\xC6"
                                         "g\rKiwi\xC6green\r"));

    // Opened again, the cards are packed from slot 1.
    closeMainWindow();
    // Reopening reads only the live cards, so they fill slots 1 to 6 with no gaps.
    main = start({path});
    QCOMPARE(main->reg().cards().Poster, 6);
    QCOMPARE(main->reg().cards().PostCnt, 6);
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Cherry∆c"));
    QCOMPARE(main->reg().cards().Post[6], QStringLiteral("Kiwi∆green"));
    QVERIFY(main->reg().cards().Post[7].isEmpty());
    QCOMPARE(main->windowTitle(), QStringLiteral(" Reg (6) "));
}

void TestEditing::editedCardKeepsItsSlot()
{
    const QString path = registerIn(QStringLiteral("Reg"),
                                    {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b"), QStringLiteral("Cherry∆c")});
    MainWin *main = start({path});
    // Row 2 of the tab list leads to Banana, and info shows its slot number.
    chooseWithMouse(ui(main).TabPop, 2);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Banana"));
    QCOMPARE(ui(main).info->text(), QStringLiteral("2"));
    focusTextarea(main);
    press(main, Qt::Key_End, Qt::ControlModifier);
    type(main, QStringLiteral("!"));
    click(ui(main).SaveButton);

    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("Banana∆b!"));
    // The edited card stays in slot 2, and the slot and card counts are unchanged.
    QCOMPARE(main->reg().cards().Poster, 3);
    QCOMPARE(main->reg().cards().PostCnt, 3);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Reg (3) "));
    verifyBlankAfterSave(main);
    QCOMPARE(readBytes(path), QByteArray("Apple\xC6" "a\rBanana\xC6" "b!\rCherry\xC6" "c\r"));
}

void TestEditing::removingMarksSlotsAndLastRemovalDisablesPrint()
{
    const QString path = registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆a"), QStringLiteral("Banana∆b")});
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    removeShownCard(main);
    // The removed card's slot keeps only the separator, and Poster still counts it.
    QCOMPARE(main->reg().cards().Post[1], Delta);
    QCOMPARE(main->reg().cards().Poster, 2);
    QCOMPARE(main->reg().cards().PostCnt, 1);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Reg (1) "));
    QVERIFY(ui(main).PrintButton->isEnabled());
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    QVERIFY(ui(main).info->text().isEmpty());
    // The A tab had only this card.
    QCOMPARE(ui(main).TabPop->rowCount(), 2);
    QCOMPARE(ui(main).TabPop->rowText(1), QStringLiteral("B"));

    chooseWithMouse(ui(main).TabPop, 1);
    QCOMPARE(ui(main).info->text(), QStringLiteral("2"));
    removeShownCard(main);
    QCOMPARE(main->reg().cards().Post[2], Delta);
    QCOMPARE(main->reg().cards().Poster, 2);
    QCOMPARE(main->reg().cards().PostCnt, 0);
    QCOMPARE(main->windowTitle(), QStringLiteral(" Reg (0) "));
    // With no live cards, Print is disabled and the tab list is emptied and disabled.
    QVERIFY(!ui(main).PrintButton->isEnabled());
    QCOMPARE(ui(main).TabPop->rowCount(), 0);
    QVERIFY(!ui(main).TabPop->isEnabled());

    // A removal alone writes nothing; closing writes the register without
    // the removed cards.
    QCOMPARE(readBytes(path), before);
    closeMainWindow();
    QVERIFY(QFileInfo::exists(path));
    // The file remains but is now empty, since no live cards were left.
    QCOMPARE(readBytes(path), QByteArray());
}

void TestEditing::headlinesDifferingInCaseAreTwoCards()
{
    const QString path = registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆one")});
    MainWin *main = start({path});
    typeNewCard(main, QStringLiteral("apple"), QStringLiteral("two"));
    // A headline that differs only in case counts as a new card, so Save is enabled.
    QVERIFY(ui(main).SaveButton->isEnabled());
    click(ui(main).SaveButton);
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("Apple∆one"));
    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("apple∆two"));
    QCOMPARE(main->windowTitle(), QStringLiteral(" Reg (2) "));
    QCOMPARE(readBytes(path), QByteArray("Apple\xC6one\rapple\xC6two\r"));

    // One tab and one headline row; it shows the card in the lower slot.
    QCOMPARE(ui(main).TabPop->rowCount(), 2);
    chooseWithMouse(ui(main).TabPop, 1);
    QCOMPARE(ui(main).RubPop->rowCount(), 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("one"));
    QVERIFY(savedIndication(main));
}

void TestEditing::ampersandInHeadline()
{
    const QString path = registerIn(QStringLiteral("Reg"), {QStringLiteral("Bread∆b")});
    MainWin *main = start({path});
    typeNewCard(main, QStringLiteral("Salt & Pepper"), QStringLiteral("spices"));
    click(ui(main).SaveButton);
    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("Salt & Pepper∆spices"));
    QCOMPARE(readBytes(path), QByteArray("Bread\xC6" "b\rSalt & Pepper\xC6spices\r"));

    chooseWithMouse(ui(main).TabPop, 2);
    // The popup's row must show the single "&" as typed.
    QCOMPARE(ui(main).RubPop->selectedText(), QStringLiteral("Salt & Pepper"));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Salt & Pepper"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("spices"));
    QCOMPARE(ui(main).info->text(), QStringLiteral("2"));
    QVERIFY(savedIndication(main));

    // Saved again unchanged in the headline, the card keeps its single "&".
    focusTextarea(main);
    press(main, Qt::Key_End, Qt::ControlModifier);
    type(main, QStringLiteral("!"));
    click(ui(main).SaveButton);
    // Saving again must not double the "&" that came back through the headline field.
    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("Salt & Pepper∆spices!"));
}

void TestEditing::thousandthCardIsRefused_data()
{
    QTest::addColumn<bool>("removeOneFirst");
    QTest::newRow("999 cards") << false;
    // Removed slots are not reused until the register is opened again.
    QTest::newRow("999 slots, one removed") << true;
}

void TestEditing::thousandthCardIsRefused()
{
    QFETCH(bool, removeOneFirst);
    QStringList cards;
    // Numbers are zero-padded to three digits, as in "Card 007∆x".
    for (int i = 1; i <= 999; ++i)
        cards << QStringLiteral("Card %1∆x").arg(i, 3, 10, QLatin1Char('0'));
    const QString path = registerIn(QStringLiteral("Big"), cards);
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    QCOMPARE(main->windowTitle(), QStringLiteral(" Big (999) "));
    if (removeOneFirst)
        removeShownCard(main);
    // 999 live cards, or 998 in the row that removed one first.
    const int count = main->reg().cards().PostCnt;

    typeNewCard(main, QStringLiteral("Extra"), QStringLiteral("one too many"));
    // Announced before the click, so the refusal message counts as expected rather than
    // unexpected.
    expectProblem();
    click(ui(main).SaveButton);
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(!shownMessages().isEmpty());

    QVERIFY(unsavedIndication(main));
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Extra"));
    QCOMPARE(ui(main).Textarea->fieldText(), QStringLiteral("one too many"));
    QVERIFY(ui(main).info->text().isEmpty());
    // Poster stays 999 in both rows, so the save is refused even with only 998 live cards: the new
    // card would need slot 1000.
    QCOMPARE(main->reg().cards().Poster, 999);
    QCOMPARE(main->reg().cards().PostCnt, count);
    QCOMPARE(main->reg().cards().Post[999], QStringLiteral("Card 999∆x"));
    QCOMPARE(main->windowTitle(), QStringLiteral(" Big (%1) ").arg(count));
    // A refused save leaves the card in the editor and the file unchanged.
    QCOMPARE(readBytes(path), before);

    // Keypad Enter is refused the same way.
    clearUnexpectedMessages();
    expectProblem();
    pressKeypadEnter(main);
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(unsavedIndication(main));
    QCOMPARE(main->reg().cards().Poster, 999);
    QCOMPARE(readBytes(path), before);
}

void TestEditing::charactersOutsideMacRomanAreReported()
{
    const QString path = registerIn(QStringLiteral("Reg"), {QStringLiteral("Apple∆a")});
    MainWin *main = start({path});
    // The arrow and the CJK character have no byte in the file's encoding; é does.
    typeNewCard(main, QStringLiteral("Arrow →"), QStringLiteral("漢 and é"));
    expectProblem();
    click(ui(main).SaveButton);
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(shownMessages().size(), 1);
    // The single message names the card by its headline.
    QVERIFY2(shownMessages().first().contains(QStringLiteral("Arrow →")), qPrintable(shownMessages().first()));

    // The card stays whole in memory; the file holds "?" in its place.
    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("Arrow →∆漢 and é"));
    // Each character without a byte is written as "?", and é is written as its single byte.
    QCOMPARE(readBytes(path), QByteArray("Apple\xC6" "a\rArrow ?\xC6? and \x8E\r"));
}

// Provides main() for this test class.
PINAFILE_SCENARIO_MAIN(TestEditing)
#include "test_editing.moc"
