/*
 * Checks the main window's three question windows: save changes, remove card and name a new file.
 * Each is tested by its layout and by what each answer leaves in memory and on disk. Tests arrange
 * answers with whenModal or whenModalClick before the command that raises a window, then act
 * through the main window's buttons and lists. They then compare the register slots, the fields
 * and title of the main window, and the file read back after closing. editStoredCard and
 * typeNewCard make the unsaved change that makes a command ask, and stateOf flattens what a
 * command leaves shown into one comparable string.
 */
#include "dialogs/namewin.h"
#include "dialogs/removewin.h"
#include "dialogs/savewin.h"
#include "search/searchwin.h"
#include "store/cardstring.h"
#include "support/scenario.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>

using namespace scenario;

namespace {
// Separator between headline and text in a stored card string.
const QString D(card::Delta);
// Three stored cards in slots 1 to 3; the register is 1-based, so apricot is slot 2, which is why
// info reads 2 while it is shown.
const QStringList ThreeCards{QStringLiteral("apple") + D + QStringLiteral("a"),
                             QStringLiteral("apricot") + D + QStringLiteral("b"),
                             QStringLiteral("banana") + D + QStringLiteral("c")};

// Where named new files are written; tests look there for the file a name window created.
QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Walks slots 1 through Poster and skips those holding the removed marker, so a removed card drops
// out while later cards keep their slot numbers.
QStringList liveCards(const MainWin *main)
{
    QStringList cards;
    for (int i = 1; i <= main->reg().cards().Poster; ++i) {
        if (!card::isRemoved(main->reg().cards().Post[i]))
            cards << main->reg().cards().Post[i];
    }
    return cards;
}

// Size, title, default button and every named control with its place and
// text, one line each, in creation order.
QStringList describe(const QDialog *dialog)
{
    // The first line gives WxH, the title in quotes and close box when the title bar offers one,
    // e.g. 269x125 "Warning! " close box.
    const bool closeBox = dialog->windowFlags() & Qt::WindowCloseButtonHint;
    QStringList lines{QStringLiteral("%1x%2 \"%3\"%4")
                          .arg(dialog->width())
                          .arg(dialog->height())
                          .arg(dialog->windowTitle(), closeBox ? QStringLiteral(" close box") : QString())};
    // Only direct children with an object name are listed, so unnamed helpers don't change the
    // description.
    for (const QWidget *child : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->objectName().isEmpty())
            continue;
        QString text;
        // The text depends on the kind: a label's text, a button's text with (default) when it is
        // the dialog's default button, or a line edit's text followed by its base colour as
        // #rrggbb.
        if (auto *label = qobject_cast<const QLabel *>(child))
            text = label->text();
        else if (auto *button = qobject_cast<const QPushButton *>(child))
            text = button->text() + (button->isDefault() ? QStringLiteral(" (default)") : QString());
        else if (auto *field = qobject_cast<const QLineEdit *>(child))
            text = field->text() + QLatin1Char(' ') + field->palette().color(QPalette::Base).name();
        // Each line then reads name x,y WxH "text", e.g. OKButton 199,64 80x21 "Save (default)".
        const QRect r = child->geometry();
        lines << QStringLiteral("%1 %2,%3 %4x%5 \"%6\"")
                     .arg(child->objectName())
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(text);
    }
    return lines;
}

// A window manager activates the main window again when a dialog over it
// closes; the offscreen platform leaves no window active.
void backToMainWindow(MainWin *main)
{
    main->activateWindow();
    // Activation can arrive later through the event loop, so it is polled.
    QTRY_VERIFY(main->isActiveWindow());
}

// Appends to the text of the shown card as a user would.
void editStoredCard(MainWin *main)
{
    // The main window must be active before clicks and keys go to it.
    backToMainWindow(main);
    QTest::mouseClick(ui(main).Textarea->viewport(), Qt::LeftButton);
    // Focus follows the click through the event loop, so it is polled.
    QTRY_COMPARE(QApplication::focusWidget(), ui(main).Textarea);
    press(main, Qt::Key_End, Qt::ControlModifier);
    type(main, QStringLiteral("!"));
    // The appended ! is an unsaved change, so the next command that leaves the card asks whether
    // to save it.
    QVERIFY(ui(main).SaveButton->isEnabled());
}

// Starts a new card: headline, Return, text.
void typeNewCard(MainWin *main, const QString &headline, const QString &text)
{
    backToMainWindow(main);
    // Precondition: the headline field already has focus, as it does after New or on a fresh
    // start.
    QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    type(main, headline);
    // Return moves from the headline to the text.
    press(main, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ui(main).Textarea);
    type(main, text);
    QVERIFY(ui(main).SaveButton->isEnabled());
}

// What a caller of the save-changes window finds once it has closed.
QString stateOf(const MainWin *main)
{
    // Headline, text, info, tab row, headline row and chosen tab joined by |; e.g. |||-1|-1|1 is
    // an empty card with no row chosen and chosen tab 1.
    return QStringList{ui(main).Rubrik->fieldText(), ui(main).Textarea->fieldText(), ui(main).info->text(),
                       QString::number(ui(main).TabPop->listIndex()), QString::number(ui(main).RubPop->listIndex()),
                       QString::number(main->chosenTab())}
        .join(QLatin1Char('|'));
}
} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void saveWinLayout();
    void removeWinLayout();
    void nameWinLayout();

    void saveWinOutcomes_data();
    void saveWinOutcomes();
    void quickSavedAndSavedNewCardsTakeTwoSlots();
    void removeWinAnswers_data();
    void removeWinAnswers();
    void nameWinAnswers_data();
    void nameWinAnswers();
    void nameWinAsksBeforeReplacing_data();
    void nameWinAsksBeforeReplacing();
    void closedWindowsAreBuiltAfresh();
};

void TestDialogs::cleanup()
{
    // Any search window still open is cancelled before the main window closes.
    if (openWindow<SearchWin>())
        named<QPushButton>(openWindow<SearchWin>(), "Avbryt")->click();
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    clearUnexpectedMessages();
}

void TestDialogs::saveWinLayout()
{
    MainWin *main = openRegister(ThreeCards);
    editStoredCard(main);
    QStringList layout;
    bool openAfterEscape = false;
    // The handler runs when SaveWin shows: it records the layout, tries Escape, then presses
    // Return.
    whenModal(QStringLiteral("SaveWin"), [&](QDialog *dialog) {
        layout = describe(dialog);
        // No way out but the two answers.
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape must not close it; the flag is checked after the dialog is gone.
        openAfterEscape = dialog->isVisible();
        // Return presses the default Save button.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    // New with an edited card is what raises the window.
    click(ui(main).NewButt);
    // Waits until the arranged answer has been used.
    QTRY_COMPARE(pendingAnswers(), 0);
    QCOMPARE(layout, QStringList({
                         QStringLiteral("309x109 \" Varning \""),
                         QStringLiteral("StaticText1 67,17 229x42 \"You have made changes in this card,\n"
                                        "do you wish to save the changes?\""),
                         QStringLiteral("CancelButton 67,64 94x21 \"Don't save\""),
                         QStringLiteral("OKButton 199,64 80x21 \"Save (default)\""),
                     }));
    QVERIFY(openAfterEscape);
    // Save was applied: slot 1 holds the appended !.
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("apple") + D + QStringLiteral("a!"));
}

void TestDialogs::removeWinLayout()
{
    MainWin *main = openRegister(ThreeCards);
    QStringList layout;
    whenModal(QStringLiteral("RemoveWin"), [&](QDialog *dialog) {
        layout = describe(dialog);
        // Return presses the default Remove button.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    click(ui(main).RemoveButton);
    QTRY_COMPARE(pendingAnswers(), 0);
    // The dialog may outlive the use of its answer briefly, so its disappearance is polled.
    QTRY_VERIFY(!openWindow<RemoveWin>());
    QCOMPARE(layout, QStringList({
                         QStringLiteral("269x125 \"Warning! \" close box"),
                         QStringLiteral("StaticText1 67,17 182x46 \"A removed card is not recoverable! "
                                        "Do you really want to remove this card?\""),
                         QStringLiteral("CancelButton 67,81 75x21 \"Cancel\""),
                         QStringLiteral("OKButton 164,81 75x21 \"Remove (default)\""),
                     }));
    // Removing leaves the removed marker in slot 1 rather than shifting the later cards.
    QCOMPARE(main->reg().cards().Post[1], card::removedMarker());
}

void TestDialogs::nameWinLayout()
{
    // Without a file, the window starts a new, unnamed register.
    MainWin *main = start();
    typeNewCard(main, QStringLiteral("First"), QStringLiteral("text"));
    // This only stores the card; the name window comes up while the main window closes below,
    // which is why its answer is arranged after this click.
    click(ui(main).SaveButton);
    QStringList layout;
    whenModal(QStringLiteral("NameWIn"), [&](QDialog *dialog) {
        layout = describe(dialog);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("EditField1"));
        field->setFocus();
        // Typed into the focused field, then Return presses the default Save.
        QTest::keyClicks(field, QStringLiteral("ByReturn"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    // The field's base colour is part of the expected layout.
    QCOMPARE(layout, QStringList({
                         QStringLiteral("329x136 \"Create new file\" close box"),
                         QStringLiteral("StaticText1 67,17 234x36 \"Your new file needs a name in order to be "
                                        "saved. Type a name below...\""),
                         QStringLiteral("EditField1 65,58 236x22 \" #ffffe1\""),
                         QStringLiteral("OKButton 217,95 82x21 \"Save (default)\""),
                         QStringLiteral("CancelButton 71,95 86x21 \"Don't save\""),
                     }));
    // The typed name becomes the file name in the documents folder.
    QCOMPARE(readCards(QDir(documentsFolder()).filePath(QStringLiteral("ByReturn"))),
             QStringList{QStringLiteral("First") + D + QStringLiteral("text")});
}

void TestDialogs::saveWinOutcomes_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("newCard");
    QTest::addColumn<QString>("button");
    // headline|text|info|TabPop row|RubPop row|LastTab, as the command leaves them
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("cards");

    const QString save = QStringLiteral("Save");
    const QString keep = QStringLiteral("Don't save");
    // edited is apple with the ! that editStoredCard appends; added is the stored cards plus the
    // new cherry card.
    QStringList edited = ThreeCards;
    edited[0] = QStringLiteral("apple") + D + QStringLiteral("a!");
    const QStringList added = ThreeCards + QStringList{QStringLiteral("cherry") + D + QStringLiteral("red")};

    QTest::newRow("new, stored card, save") << "new" << false << save << "|||-1|-1|1" << edited;
    QTest::newRow("new, stored card, don't save") << "new" << false << keep << "|||-1|-1|1" << ThreeCards;
    QTest::newRow("new, new card, save") << "new" << true << save << "|||-1|-1|1" << added;
    QTest::newRow("new, new card, don't save") << "new" << true << keep << "|||-1|-1|1" << ThreeCards;
    // With search, the state depends on the answer. Saving clears tab row and chosen tab to -1, a
    // stored card left unsaved keeps tab row 1 with chosen tab -1, and a new card left unsaved
    // keeps chosen tab 1.
    QTest::newRow("search, stored card, save") << "search" << false << save << "|||-1|-1|-1" << edited;
    QTest::newRow("search, stored card, don't save") << "search" << false << keep << "|||1|-1|-1" << ThreeCards;
    QTest::newRow("search, new card, save") << "search" << true << save << "|||-1|-1|-1" << added;
    QTest::newRow("search, new card, don't save") << "search" << true << keep << "|||-1|-1|1" << ThreeCards;
    // Choosing another headline loads apricot either way; only the stored cards depend on the
    // answer.
    QTest::newRow("headline, save") << "headline" << false << save << "apricot|b|2|1|1|1" << edited;
    QTest::newRow("headline, don't save") << "headline" << false << keep << "apricot|b|2|1|1|1" << ThreeCards;
}

void TestDialogs::saveWinOutcomes()
{
    QFETCH(QString, trigger);
    QFETCH(bool, newCard);
    QFETCH(QString, button);
    QFETCH(QString, state);
    QFETCH(QStringList, cards);

    QString path;
    // path receives the register file so it can be read back after closing.
    MainWin *main = openRegister(ThreeCards, &path);
    if (newCard) {
        // New clears the unedited card first, and the cherry card is then typed as an unsaved new
        // card.
        click(ui(main).NewButt);
        typeNewCard(main, QStringLiteral("cherry"), QStringLiteral("red"));
    } else {
        editStoredCard(main);
    }

    // The command asks; what it does next depends on the answer.
    whenModalClick(QStringLiteral("SaveWin"), button);
    // The headline trigger picks row 1 of the headline list, apricot.
    if (trigger == QStringLiteral("new"))
        click(ui(main).NewButt);
    else if (trigger == QStringLiteral("search"))
        click(ui(main).SearchButton);
    else
        ui(main).RubPop->setListIndex(1);
    QCOMPARE(pendingAnswers(), 0);

    QCOMPARE(stateOf(main), state);
    // Both answers leave nothing unsaved.
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QCOMPARE(liveCards(main), cards);
    // The title counts live cards, e.g. Register (4) after cherry is added.
    QCOMPARE(main->windowTitle(), QStringLiteral(" Register (%1) ").arg(cards.size()));

    if (trigger == QStringLiteral("new")) {
        QVERIFY(!ui(main).RubPop->isEnabled());
        QCOMPARE(main->mode(), MainWin::Mode::Browsing);
        backToMainWindow(main);
        QCOMPARE(QApplication::focusWidget(), ui(main).Rubrik);
    } else if (trigger == QStringLiteral("search")) {
        // The search goes on until its window is answered.
        QTRY_VERIFY(openWindow<SearchWin>());
        QCOMPARE(main->mode(), MainWin::Mode::Searching);
        named<QPushButton>(openWindow<SearchWin>(), "Avbryt")->click();
        QTRY_VERIFY(!openWindow<SearchWin>());
        QCOMPARE(main->mode(), MainWin::Mode::Browsing);
    }
    QVERIFY(!ui(main).SaveButton->isEnabled());
    closeMainWindow();
    // After closing, the file holds exactly the expected cards: the edit or the new card when
    // saved, the three originals otherwise.
    QCOMPARE(readCards(path), cards);
}

void TestDialogs::quickSavedAndSavedNewCardsTakeTwoSlots()
{
    // A new unnamed register, so the title reads New file.
    MainWin *main = start();
    typeNewCard(main, QStringLiteral("cherry"), QStringLiteral("red"));
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Save"));
    // Saving through the question puts cherry in slot 1, and New then shows an empty card with no
    // info.
    click(ui(main).NewButt);
    QTRY_COMPARE(pendingAnswers(), 0);
    QCOMPARE(main->windowTitle(), QStringLiteral(" New file (1) "));
    QCOMPARE(ui(main).info->text(), QString());

    typeNewCard(main, QStringLiteral("damson"), QStringLiteral("plum"));
    // The Save button stores damson in the next slot, 2, so Poster and PostCnt both reach 2.
    click(ui(main).SaveButton);
    QCOMPARE(main->reg().cards().Poster, 2);
    QCOMPARE(main->reg().cards().PostCnt, 2);
    QCOMPARE(main->reg().cards().Post[1], QStringLiteral("cherry") + D + QStringLiteral("red"));
    QCOMPARE(main->reg().cards().Post[2], QStringLiteral("damson") + D + QStringLiteral("plum"));
    QCOMPARE(main->windowTitle(), QStringLiteral(" New file (2) "));

    // Closing asks for a name; Fruit is set directly and Save pressed, and the file holds both
    // cards in slot order.
    whenModal(QStringLiteral("NameWIn"), [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("EditField1"))->setText(QStringLiteral("Fruit"));
        dialog->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    });
    closeMainWindow();
    QCOMPARE(readCards(QDir(documentsFolder()).filePath(QStringLiteral("Fruit"))),
             QStringList({QStringLiteral("cherry") + D + QStringLiteral("red"),
                          QStringLiteral("damson") + D + QStringLiteral("plum")}));
}

void TestDialogs::removeWinAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("remove") << QStringLiteral("Remove");
    QTest::newRow("cancel") << QStringLiteral("Cancel");
}

void TestDialogs::removeWinAnswers()
{
    QFETCH(QString, button);
    const bool remove = button == QStringLiteral("Remove");
    QString path;
    MainWin *main = openRegister(ThreeCards, &path);
    const QByteArray before = readBytes(path);
    // Choosing row 1 with the mouse loads apricot; info 2 confirms that slot 2 is shown.
    chooseWithMouse(ui(main).RubPop, 1);
    QTRY_COMPARE(ui(main).info->text(), QStringLiteral("2"));

    whenModalClick(QStringLiteral("RemoveWin"), button);
    click(ui(main).RemoveButton);
    QTRY_COMPARE(pendingAnswers(), 0);
    QTRY_VERIFY(!openWindow<RemoveWin>());

    if (remove) {
        // Slot 2 holds the removed marker, the title counts two live cards, and the emptied card
        // leaves Remove and the headline list disabled.
        QCOMPARE(main->reg().cards().Post[2], card::removedMarker());
        QCOMPARE(main->windowTitle(), QStringLiteral(" Register (2) "));
        QCOMPARE(stateOf(main), QStringLiteral("|||-1|-1|1"));
        QVERIFY(!ui(main).RemoveButton->isEnabled());
        QVERIFY(!ui(main).RubPop->isEnabled());
    } else {
        QCOMPARE(main->reg().cards().Post[2], ThreeCards.at(1));
        QCOMPARE(main->windowTitle(), QStringLiteral(" Register (3) "));
        // Cancel keeps apricot shown with nothing to save.
        QCOMPARE(stateOf(main), QStringLiteral("apricot|b|2|1|1|1"));
        QVERIFY(ui(main).RemoveButton->isEnabled());
        QVERIFY(ui(main).RubPop->isEnabled());
        QVERIFY(ui(main).PrintButton->isEnabled());
        QVERIFY(!ui(main).SaveButton->isEnabled());
    }
    closeMainWindow();
    // A removal reaches the file as the two remaining cards; a cancel leaves its bytes untouched.
    if (remove)
        QCOMPARE(readCards(path), QStringList({ThreeCards.at(0), ThreeCards.at(2)}));
    else
        QCOMPARE(readBytes(path), before);
}

void TestDialogs::nameWinAnswers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    // filePath is the expected entry at index 6 of the preference lines after closing; an empty or
    // delta name is expected to store the delta character there.
    QTest::addColumn<QString>("filePath");

    const QString none(card::Delta);
    QTest::newRow("name, save") << "Named by Save" << "OKButton" << "Named by Save";
    // Even Don't save, with a name typed, is expected to write the file under that name.
    QTest::newRow("name, don't save") << "Named by Don't save" << "CancelButton" << "Named by Don't save";
    // Leading and trailing spaces are kept in the file name.
    QTest::newRow("name kept as typed") << "  spaced out  " << "OKButton" << "  spaced out  ";
    QTest::newRow("empty, save") << "" << "OKButton" << none;
    QTest::newRow("empty, don't save") << "" << "CancelButton" << none;
    QTest::newRow("empty, close box") << "" << "close" << none;
    // A name made of the delta character is expected to behave like an empty one.
    QTest::newRow("delta, save") << none << "OKButton" << none;
}

void TestDialogs::nameWinAnswers()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, filePath);

    // The listing taken first lets the test tell exactly which file, if any, was added.
    const QStringList documentsBefore = QDir(documentsFolder()).entryList(QDir::Files);
    MainWin *main = start();
    typeNewCard(main, QStringLiteral("Lone"), QStringLiteral("card"));
    click(ui(main).SaveButton);
    // Captured by value because the handler runs later, when the name window comes up during
    // closing.
    whenModal(QStringLiteral("NameWIn"), [typed, answer](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("EditField1"));
        field->setFocus();
        typeInto(field, typed);
        // close shuts the dialog through its close box instead of a button.
        if (answer == QStringLiteral("close"))
            dialog->close();
        else
            dialog->findChild<QPushButton *>(answer)->click();
    });
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    // value gives an empty string when there are fewer lines, so a missing entry fails every row.
    QCOMPARE(preferenceLines().value(6), filePath);

    QStringList documentsAfter = QDir(documentsFolder()).entryList(QDir::Files);
    if (filePath == QString(card::Delta)) {
        // No name: the documents folder is unchanged.
        QCOMPARE(documentsAfter, documentsBefore);
    } else {
        // Taking out the one new name must leave the listing as it was, so only that file was
        // added, and it must hold the single card.
        documentsAfter.removeOne(typed);
        QCOMPARE(documentsAfter, documentsBefore);
        QCOMPARE(readCards(QDir(documentsFolder()).filePath(typed)),
                 QStringList{QStringLiteral("Lone") + D + QStringLiteral("card")});
    }
    QVERIFY(unexpectedMessages().isEmpty());
}

void TestDialogs::nameWinAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("replace") << true;
    QTest::newRow("choose another name") << false;
}

void TestDialogs::nameWinAsksBeforeReplacing()
{
    QFETCH(bool, replace);
    // Each row uses its own existing file, so neither row sees the other's result.
    const QString existing = QDir(documentsFolder()).filePath(replace ? QStringLiteral("Taken A") : QStringLiteral("Taken B"));
    const QString other = QDir(documentsFolder()).filePath(QStringLiteral("Elsewhere"));
    // Removed first so that the second name is a new file.
    QFile::remove(other);
    writeRegister(existing, {QStringLiteral("Old") + D + QStringLiteral("card")});
    const QByteArray before = readBytes(existing);

    MainWin *main = start();
    typeNewCard(main, QStringLiteral("Fresh"), QStringLiteral("card"));
    click(ui(main).SaveButton);
    whenModal(QStringLiteral("NameWIn"), [existing](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("EditField1"))->setText(QFileInfo(existing).fileName());
        // Clicked from the event loop: the question it raises must be
        // answerable, and answers are not given from inside an answer.
        QTimer::singleShot(0, dialog->findChild<QPushButton *>(QStringLiteral("OKButton")), &QPushButton::click);
    });
    // Problem asks whether to replace the existing file; its answer is arranged before closing
    // raises the name window and its posted OK click.
    whenModalClick(QStringLiteral("Problem"), replace ? QStringLiteral("Replace") : QStringLiteral("Choose Another Name"));
    if (!replace) {
        // Choosing another name brings the name window back, this time with Elsewhere.
        whenModal(QStringLiteral("NameWIn"), [other](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("EditField1"))->setText(QFileInfo(other).fileName());
            dialog->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
        });
    }
    closeMainWindow();
    QCOMPARE(pendingAnswers(), 0);
    // Exactly one message was shown, and it names the existing file.
    QCOMPARE(shownMessages().size(), 1);
    QVERIFY2(shownMessages().first().contains(QFileInfo(existing).fileName()), qPrintable(shownMessages().first()));

    const QStringList fresh{QStringLiteral("Fresh") + D + QStringLiteral("card")};
    if (replace) {
        QCOMPARE(readCards(existing), fresh);
    } else {
        QCOMPARE(readBytes(existing), before);
        QCOMPARE(readCards(other), fresh);
    }
}

void TestDialogs::closedWindowsAreBuiltAfresh()
{
    MainWin *main = openRegister(ThreeCards);
    click(ui(main).SearchButton);
    QTRY_VERIFY(openWindow<SearchWin>());
    // QPointer turns null once the dialog is deleted, which shows whether cancelling destroys it.
    QPointer<SearchWin> first = openWindow<SearchWin>();
    QTest::keyClicks(named<QLineEdit>(first, "EditField1"), QStringLiteral("pie"));
    named<QPushButton>(first, "Avbryt")->click();
    QTRY_VERIFY(first.isNull());

    click(ui(main).SearchButton);
    QTRY_VERIFY(openWindow<SearchWin>());
    // The second search window's field is empty although pie was typed into the first, so it is a
    // new window.
    QCOMPARE(named<QLineEdit>(openWindow<SearchWin>(), "EditField1")->text(), QString());
    named<QPushButton>(openWindow<SearchWin>(), "Avbryt")->click();
    QTRY_VERIFY(!openWindow<SearchWin>());

    QList<QPointer<QDialog>> asked;
    // Each round raises SaveWin; choosing tab row 1 after New loads a stored card again, so the
    // next round has one to edit.
    for (int round = 0; round < 2; ++round) {
        editStoredCard(main);
        whenModal(QStringLiteral("SaveWin"), [&asked](QDialog *dialog) {
            asked << dialog;
            dialog->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        });
        click(ui(main).NewButt);
        QTRY_COMPARE(pendingAnswers(), 0);
        ui(main).TabPop->setListIndex(1);
    }
    QCOMPARE(asked.size(), 2);
    // Both save windows are deleted once closed, so neither is reused.
    QTRY_VERIFY(asked.at(0).isNull() && asked.at(1).isNull());
}

PINAFILE_SCENARIO_MAIN(TestDialogs)
#include "test_dialogs.moc"
