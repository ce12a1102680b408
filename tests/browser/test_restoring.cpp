// Bringing back what previous versions keep, through the window: single
// cards put back from the menu, a whole version restored into the register,
// and copies of versions that never write into the versions' folder.
#include "support/scenario.h"
#include "app/menu.h"
#include "app/menucommands.h"
#include "dialogs/namewin.h"
#include "store/cardstring.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

using namespace scenario;

namespace {
// Same separator as in the navigation tests: cards are headline + D + text.
const QString D(card::Delta);

QString cardOf(const char *headline, const char *text)
{
    return QString::fromUtf8(headline) + D + QString::fromUtf8(text);
}

// Begins a new card, types the headline, moves on with Return, types the text and saves. Each call
// is one save of the register.
void addCard(MainWin *main, const QString &headline, const QString &text)
{
    click(ui(main).NewButt);
    type(main, headline);
    press(main, Qt::Key_Return);
    type(main, text);
    click(ui(main).SaveButton);
}

void runMenuItem(MainWin *main, const char *name)
{
    // Finds the menu item by its name and fails at once when it is missing.
    QAction *item = menuOf(main)->item(QString::fromLatin1(name));
    QVERIFY(item);
    // Called before the check, so the item's enabled state is the one it leaves.
    main->commands().askForRules();
    QVERIFY2(item->isEnabled(), name);
    // trigger() runs the command at once. Modal windows it opens are answered by whenModal answers
    // registered beforehand.
    item->trigger();
}

// The rows of the removed-cards window: headline and since, in its order.
QStringList listed(QDialog *window)
{
    QStringList rows;
    const auto *list = named<QTreeWidget>(window, "CardList");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // Rows hidden by the filter are skipped; column 2 holds the "since" word, removed or
        // changed.
        if (!list->topLevelItem(i)->isHidden())
            rows << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(2);
    }
    return rows;
}

void chooseRows(QDialog *window, const QList<int> &rows)
{
    auto *list = named<QTreeWidget>(window, "CardList");
    // Starts from no selection, then Ctrl-clicks each row so it is added to the selection instead
    // of replacing it.
    list->clearSelection();
    for (const int row : rows) {
        const QRect place = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, place.center());
    }
}

QStringList versionPaths(const MainWin *main)
{
    QStringList paths;
    // Paths of the register's kept versions in the order list() gives them.
    const QList<PreviousVersions::Version> versions = main->reg().versions().list(main->reg().path());
    for (const PreviousVersions::Version &version : versions)
        paths << version.path;
    return paths;
}

// Answers the versions window with the newest version and this button.
void chooseNewestVersion(const char *button)
{
    whenModal(QStringLiteral("VersionsWin"), [button](QDialog *window) {
        auto *list = named<QTreeWidget>(window, "VersionList");
        list->setCurrentItem(list->topLevelItem(0));
        named<QPushButton>(window, button)->click();
    });
}

// A message box over a window that is being answered: the watcher of
// modal windows is busy with that one, so this box is answered from a
// timer of its own. Its text comes back in `text`.
void okNextMessage(QString *text)
{
    // With delay 0 the call runs once events are processed again, which happens inside the message
    // box's own loop. qFatal stops the whole run because a failure inside a timer has no test
    // function to return from.
    QTimer::singleShot(0, [text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            qFatal("no message box came");
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

void answerName(const QString &name)
{
    // Types the name into the name window and confirms it.
    whenModal(QStringLiteral("NameWIn"), [name](QDialog *window) {
        typeInto(named<QLineEdit>(window, "EditField1"), name);
        named<QPushButton>(window, "OKButton")->click();
    });
}
} // namespace

class TestRestoring : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void removedAndChangedCardsArePutBack();
    void putBackNeverOverfillsTheRegister_data();
    void putBackNeverOverfillsTheRegister();
    void restoreWritesTheVersionIntoTheRegister();
    void copyAsksForItsNameAtItsFirstSave();
    void versionFileAlwaysOpensAsACopy_data();
    void versionFileAlwaysOpensAsACopy();
    void removedCardComesBackAfterFiftySavesAndARestart();
    void declinedChangesLeaveTheStoredCardShown();
};

void TestRestoring::cleanup()
{
    // Answers a failed test left would write into its finished locals.
    forgetAnswers();
    // Closing may raise prompts of its own; the answers are dropped again so none carries into the
    // next test.
    closeWithoutSaving();
    forgetAnswers();
    clearUnexpectedMessages();
}

void TestRestoring::removedAndChangedCardsArePutBack()
{
    QString path;
    MainWin *main = openRegister({cardOf("Apple", "red"), cardOf("Banana", "yellow"), cardOf("Kiwi", "green")}, &path);
    // removeShownCard also saves, so Apple's removal is written.
    removeShownCard(main); // Apple, the first card shown
    chooseWithMouse(ui(main).TabPop, int(rows(ui(main).TabPop).indexOf(u"K"_qs)));
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Kiwi"_qs);
    editShownCard(main, u" and sour"_qs);
    // The Kiwi change is written by this save, and Plum by the next.
    click(ui(main).SaveButton);
    addCard(main, u"Plum"_qs, u"blue"_qs);
    // The file as it stands before anything is put back.
    const QStringList written = readCards(path);

    whenModal(QStringLiteral("RemovedCardsWin"), [](QDialog *window) {
        QCOMPARE(listed(window), (QStringList{u"Apple|removed"_qs, u"Kiwi|changed"_qs}));
        // Typing filters by headline and by text.
        typeInto(named<QLineEdit>(window, "FilterField"), u"GRE"_qs);
        QCOMPARE(listed(window), QStringList{u"Kiwi|changed"_qs});
        QCOMPARE(named<QPlainTextEdit>(window, "CardText")->toPlainText(), u"green"_qs);
        named<QLineEdit>(window, "FilterField")->clear();
        // With the filter cleared both rows show again, and both are chosen.
        chooseRows(window, {0, 1});
        named<QPushButton>(window, "PutBackButton")->click();
    });
    runMenuItem(main, "RemovedCards");
    QCOMPARE(pendingAnswers(), 0);

    // Back as cards not yet written, shown as the cards that came back.
    QCOMPARE(main->reg().cards().PostCnt, 5);
    QVERIFY(main->reg().hasUnwrittenChanges());
    QCOMPARE(readCards(path), written);
    QCOMPARE(rows(ui(main).RubPop), (QStringList{u"Apple"_qs, u"Kiwi"_qs}));
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Apple"_qs);
    closeMainWindow();
    // Closing writes the two cards that came back after the ones already written.
    QStringList expected = written + QStringList{cardOf("Apple", "red"), cardOf("Kiwi", "green")};
    QCOMPARE(readCards(path), expected);
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));

    // Nothing is missing any more: nothing to choose.
    main = start({path});
    whenModal(QStringLiteral("RemovedCardsWin"), [](QDialog *window) {
        QCOMPARE(listed(window), QStringList());
        QVERIFY(!named<QPushButton>(window, "PutBackButton")->isEnabled());
        named<QPushButton>(window, "CloseButton")->click();
    });
    runMenuItem(main, "RemovedCards");
    QCOMPARE(pendingAnswers(), 0);
}

void TestRestoring::putBackNeverOverfillsTheRegister_data()
{
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("putBack");
    QTest::addColumn<QString>("message");
    // 999 cards leave no room for either card; 998 leave room for one, so a second try with one
    // row succeeds.
    QTest::newRow("full") << 999 << 0 << u"The register is full"_qs;
    QTest::newRow("room for one of two") << 998 << 1 << u"Only 1 more card fits"_qs;
}

void TestRestoring::putBackNeverOverfillsTheRegister()
{
    QFETCH(int, cards);
    QFETCH(int, putBack);
    QFETCH(QString, message);
    QStringList many;
    for (int i = 1; i <= cards; ++i)
        many << QStringLiteral("Card %1").arg(i) + D;
    const QString path = writeRegister(QDir(freshFolder()).filePath(u"Full"_qs), many);
    // The two cards are written to a side file whose bytes are kept as a version of the register,
    // giving the window two cards not in it.
    writeRegister(path + u".lost"_qs, {cardOf("Lost one", "1"), cardOf("Lost two", "2")});
    QVERIFY(PreviousVersions().keepBytes(path, readBytes(path + u".lost"_qs)));
    MainWin *main = start({path});

    QString refusal;
    whenModal(QStringLiteral("RemovedCardsWin"), [putBack, &refusal](QDialog *window) {
        chooseRows(window, {0, 1});
        // The refusal box opens while this window is being answered, so it needs its own timer to
        // be answered.
        okNextMessage(&refusal);
        named<QPushButton>(window, "PutBackButton")->click();
        // Refused whole; the choice stays for a smaller one.
        QVERIFY(window->isVisible());
        QCOMPARE(named<QTreeWidget>(window, "CardList")->selectedItems().size(), 2);
        if (putBack == 0) {
            named<QPushButton>(window, "CloseButton")->click();
            return;
        }
        // Row 1 alone, Lost two: 998 + 1 fits.
        chooseRows(window, {1});
        named<QPushButton>(window, "PutBackButton")->click();
    });
    runMenuItem(main, "RemovedCards");
    QCOMPARE(pendingAnswers(), 0);
    // The message starts with the reason and ends saying nothing was put back.
    QVERIFY2(refusal.startsWith(message) && refusal.endsWith(u"no card was put back."_qs), qPrintable(refusal));
    // Either 999 + 0 or 998 + 1, so the register ends at 999 cards.
    QCOMPARE(main->reg().cards().PostCnt, cards + putBack);
    QCOMPARE(main->reg().hasUnwrittenChanges(), putBack > 0);
    if (putBack > 0)
        QCOMPARE(ui(main).Rubrik->fieldText(), u"Lost two"_qs);
}

void TestRestoring::restoreWritesTheVersionIntoTheRegister()
{
    QString path;
    MainWin *main = openRegister({cardOf("Apple", "red"), cardOf("Kiwi", "green")}, &path);
    // The file as first opened; the newest version must bring this back.
    const QByteArray original = readBytes(path);
    removeShownCard(main);
    addCard(main, u"Plum"_qs, u"blue"_qs);
    // A card still in the editor is asked about, and kept with the rest.
    click(ui(main).NewButt);
    type(main, u"Fig"_qs);
    // The register as it will be once the prompt keeps Fig.
    const QStringList beforeRestore = readCards(path) + QStringList{u"Fig"_qs + D};

    chooseNewestVersion("RestoreButton");
    // OK in SaveWin keeps Fig before the restore goes on.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("OKButton"));
    runMenuItem(main, "PreviousVersions");
    QCOMPARE(pendingAnswers(), 0);

    // The restored file is byte for byte the original, two cards, already written.
    QCOMPARE(readBytes(path), original);
    QCOMPARE(main->reg().cards().PostCnt, 2);
    QVERIFY(!main->reg().hasUnwrittenChanges());
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Apple"_qs);
    // The state from just before the restore, Fig included, must be one of the kept versions.
    bool kept = false;
    for (const QString &version : versionPaths(main))
        kept = kept || readCards(version) == beforeRestore;
    QVERIFY2(kept, "the register as it was before the restore is no version");
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
}

void TestRestoring::copyAsksForItsNameAtItsFirstSave()
{
    QString path;
    MainWin *main = openRegister({cardOf("Apple", "red"), cardOf("Kiwi", "green")}, &path);
    removeShownCard(main);
    addCard(main, u"Plum"_qs, u"blue"_qs);
    const QByteArray registerBytes = readBytes(path);
    // Opening the newest version gives a copy with no path, not the register.
    chooseNewestVersion("OpenButton");
    runMenuItem(main, "PreviousVersions");
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(main->reg().path().isEmpty());

    const QString folder = QFileInfo(path).absolutePath();
    QString asked;
    whenModal(QStringLiteral("NameWIn"), [&asked](QDialog *window) {
        // The name window's prompt must name the register's folder.
        asked = named<QLabel>(window, "StaticText1")->text();
        typeInto(named<QLineEdit>(window, "EditField1"), u"Restored"_qs);
        named<QPushButton>(window, "OKButton")->click();
    });
    addCard(main, u"Fig"_qs, u"purple"_qs);
    // Asked at once, and written at once, beside the register.
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY2(asked.contains(QFileInfo(folder).fileName()), qPrintable(asked));
    const QString copy = QDir(folder).filePath(u"Restored"_qs);
    QCOMPARE(readCards(copy), (QStringList{cardOf("Apple", "red"), cardOf("Kiwi", "green"), cardOf("Fig", "purple")}));
    QCOMPARE(main->reg().path(), copy);
    // The copy goes beside the register, not into the documents folder, and the register stays as
    // it was.
    QVERIFY(!QFileInfo::exists(QDir(toolkit::documentsFolder()).filePath(u"Restored"_qs)));
    QCOMPARE(readBytes(path), registerBytes);
}

void TestRestoring::versionFileAlwaysOpensAsACopy_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("command line") << u"argument"_qs;
    QTest::newRow("link to it on the command line") << u"link"_qs;
    QTest::newRow("dropped") << u"drop"_qs;
}

void TestRestoring::versionFileAlwaysOpensAsACopy()
{
    QFETCH(QString, way);
    QString path;
    MainWin *main = openRegister({cardOf("Apple", "red"), cardOf("Kiwi", "green")}, &path);
    removeShownCard(main);
    addCard(main, u"Plum"_qs, u"blue"_qs);
    // A kept version file, opened below in one of three ways.
    const QString version = versionPaths(main).constLast();
    const QByteArray versionBytes = readBytes(version);
    closeMainWindow();

    if (way == u"drop"_qs) {
        main = start();
        const std::unique_ptr<QMimeData> mime(new QMimeData);
        mime->setUrls({QUrl::fromLocalFile(version)});
        // The drag must be accepted on entering before the drop is sent.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &drop);
        // The load after a drop may come later, so the test waits for the two cards.
        QTRY_COMPARE(main->reg().cards().PostCnt, 2);
    } else {
        QString opened = version;
        if (way == u"link"_qs) {
            opened = QDir(freshFolder()).filePath(u"Shortcut"_qs);
            // QFile::link makes the link to the version file; opening the link must still give a
            // copy.
            QVERIFY(QFile::link(version, opened));
        }
        main = start({opened});
    }
    QCOMPARE(main->reg().cards().PostCnt, 2);
    // A copy has no path, and its title reads "Register as of".
    QVERIFY(main->reg().path().isEmpty());
    QVERIFY(main->windowTitle().contains(u"Register as of"_qs));

    // Registered before the first save, which asks for the copy's name.
    answerName(u"Again"_qs);
    addCard(main, u"Fig"_qs, u"purple"_qs);
    QCOMPARE(pendingAnswers(), 0);
    // The version file is never written; the copy lands in the register's folder under the given
    // name.
    QCOMPARE(readBytes(version), versionBytes);
    QCOMPARE(readCards(QFileInfo(path).dir().filePath(u"Again"_qs)),
             (QStringList{cardOf("Apple", "red"), cardOf("Kiwi", "green"), cardOf("Fig", "purple")}));
}

void TestRestoring::removedCardComesBackAfterFiftySavesAndARestart()
{
    QString path;
    MainWin *main = openRegister({cardOf("Apple", "red"), cardOf("Kiwi", "green")}, &path);
    removeShownCard(main);
    // The first save writes the removal; fifty more follow it.
    for (int i = 1; i <= 51; ++i)
        addCard(main, QStringLiteral("Card %1").arg(i), u"text"_qs);
    // Apple is gone from the file itself; only a kept version can bring it back.
    QVERIFY(!readCards(path).contains(cardOf("Apple", "red")));
    closeMainWindow();

    main = start({path});
    whenModal(QStringLiteral("RemovedCardsWin"), [](QDialog *window) {
        typeInto(named<QLineEdit>(window, "FilterField"), u"apple"_qs);
        // If no version still holds Apple the window is closed and the last check fails.
        if (listed(window) == QStringList{u"Apple|removed"_qs}) {
            chooseRows(window, {0});
            named<QPushButton>(window, "PutBackButton")->click();
        } else {
            named<QPushButton>(window, "CloseButton")->click();
        }
    });
    runMenuItem(main, "RemovedCards");
    QCOMPARE(pendingAnswers(), 0);
    closeMainWindow();
    QVERIFY(readCards(path).contains(cardOf("Apple", "red")));
}

// "Don't save" before the removed-cards window puts the stored card back in
// the fields, also after a new card was begun and left without a word.
void TestRestoring::declinedChangesLeaveTheStoredCardShown()
{
    QString path;
    MainWin *main = openRegister({cardOf("Apple", "red"), cardOf("Banana", "yellow")}, &path);
    const QByteArray before = readBytes(path);
    // A new card is begun, so the fields are empty.
    click(ui(main).NewButt);
    QVERIFY(ui(main).Rubrik->fieldText().isEmpty());
    // Choosing tab A leaves the empty new card without a prompt and loads Apple.
    chooseWithMouse(ui(main).TabPop, int(rows(ui(main).TabPop).indexOf(u"A"_qs)));
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Apple"_qs);
    editShownCard(main, u" more"_qs);

    // Don't save drops the edit, and the stored red text comes back in the fields.
    whenModalClick(QStringLiteral("SaveWin"), QStringLiteral("Don't save"));
    whenModal(QStringLiteral("RemovedCardsWin"),
              [](QDialog *window) { named<QPushButton>(window, "CloseButton")->click(); });
    runMenuItem(main, "RemovedCards");
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(ui(main).Rubrik->fieldText(), u"Apple"_qs);
    QCOMPARE(ui(main).Textarea->fieldText(), u"red"_qs);
    QVERIFY(!ui(main).SaveButton->isEnabled());
    closeMainWindow();
    // Nothing was saved, so the file is unchanged byte for byte.
    QCOMPARE(readBytes(path), before);
}

PINAFILE_SCENARIO_MAIN(TestRestoring)
#include "test_restoring.moc"

