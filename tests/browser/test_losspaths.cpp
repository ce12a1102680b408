// What happens to cards when another program changes the register, when a
// reload drops what was only in memory, and when a register opens damaged:
// every answer keeps both sides, and previous versions can be opened.
#include "support/scenario.h"
#include "app/menu.h"
#include "app/menucommands.h"
#include "dialogs/versionswin.h"
#include "store/cardstring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>

using namespace scenario;

namespace {
// Separator between a card's headline and its text in the card strings the tests build and read
// back.
const QString D(card::Delta);

// Another program's edit: a new file renamed over the register.
void replaceElsewhere(const QString &path, const QStringList &cards)
{
    // The cards are written under a sibling name first and then renamed over the register in one
    // step. The register path then names a different file with its own inode, as another program's
    // save-and-rename would leave it.
    const QString other = writeRegister(path + QStringLiteral(".other"), cards);
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
}

// Enters a card as a user would: a fresh card, the headline, Return, the text, then Save. The
// checks show the result stored as headline + D + text.
void addCard(MainWin *main, const QString &headline, const QString &text)
{
    click(ui(main).NewButt);
    type(main, headline);
    press(main, Qt::Key_Return);
    type(main, text);
    click(ui(main).SaveButton);
}

QStringList versionCards(MainWin *main)
{
    QStringList all;
    // Reads every previous version kept for the register's current path as card lists, joined in
    // the order list() returns them.
    const QList<PreviousVersions::Version> versions = main->reg().versions().list(main->reg().path());
    for (const PreviousVersions::Version &version : versions)
        all += readCards(version.path);
    return all;
}
} // namespace

class TestLossPaths : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void nothingUnsavedMeansNothingWritten_data();
    void nothingUnsavedMeansNothingWritten();
    void sameSizeChangeWithTheOldTimeIsSeen();
    void overwriteKeepsTheOtherVersion();
    void mergeKeepsRemovalAndBothNewCards();
    void movedRegisterAsksWhereToSave_data();
    void movedRegisterAsksWhereToSave();
    void previousVersionOpensAsACopy();
    void damagedRegisterOffersItsPreviousVersion_data();
    void damagedRegisterOffersItsPreviousVersion();
    void registerWithOneCardIsNotOfferedAVersion();
    void declinedInterruptedSaveIsNotOfferedAgain();
};

void TestLossPaths::cleanup()
{
    // Unlike TestLists, leftover dialog answers are dropped here rather than failing the test, and
    // the window closes without writing.
    closeWithoutSaving();
    forgetAnswers();
    clearUnexpectedMessages();
}

void TestLossPaths::nothingUnsavedMeansNothingWritten_data()
{
    // When true, the outside file holds a third card. Otherwise the same cards are written back,
    // so only the file's identity and times change.
    QTest::addColumn<bool>("appended");
    QTest::newRow("another program appended a card") << true;
    QTest::newRow("touched, same bytes") << false;
}

void TestLossPaths::nothingUnsavedMeansNothingWritten()
{
    QFETCH(bool, appended);
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red")}, &path);
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    // The save in addCard reaches the file at once, leaving nothing unwritten in memory.
    QCOMPARE(readCards(path).size(), 2);
    QVERIFY(!main->reg().hasUnwrittenChanges());
    const QStringList outside = appended ? QStringList{QStringLiteral("Apple") + D + QStringLiteral("red"),
                                                       QStringLiteral("Kiwi") + D + QStringLiteral("green"),
                                                       QStringLiteral("Phone") + D + QStringLiteral("123")}
                                         : readCards(path);
    QTest::qWait(20);
    replaceElsewhere(path, outside);

    // With nothing unwritten, closing must neither ask nor write, so the file keeps exactly what
    // the other program left.
    closeMainWindow();
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
    QCOMPARE(readCards(path), outside);
}

void TestLossPaths::sameSizeChangeWithTheOldTimeIsSeen()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red")}, &path);
    const QByteArray name = QFile::encodeName(path);
    // Times of the register as opened, before any outside change.
    struct stat opened {};
    QVERIFY(::stat(name.constData(), &opened) == 0);
    // The file system's clock moves in steps; the rewrite must come after one.
    const QString probe = path + QStringLiteral(".clock");
    struct stat now {};
    // Rewriting the probe until its change time differs from the register's shows that the clock
    // has ticked past the open. The register's later rewrite therefore also gets a new change
    // time.
    do {
        QVERIFY(QFile(probe).open(QIODevice::WriteOnly));
        QVERIFY(::stat(QFile::encodeName(probe).constData(), &now) == 0);
    } while (now.st_ctim.tv_sec == opened.st_ctim.tv_sec && now.st_ctim.tv_nsec == opened.st_ctim.tv_nsec);
    QVERIFY(QFile::remove(probe));
    // As `cp -p` of an edit of the same length leaves it: the size and the
    // modification time to the nanosecond as they were; only the change time
    // tells.
    writeRegister(path, {QStringLiteral("Apple") + D + QStringLiteral("RED")});
    // Access and modification times go back to the values seen at open. utimensat cannot set the
    // change time, so that is the one field left different.
    const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, name.constData(), times, 0) == 0);
    struct stat rewritten {};
    QVERIFY(::stat(name.constData(), &rewritten) == 0);
    // Same length and same inode, so neither size nor identity reveals the edit.
    QCOMPARE(rewritten.st_size, opened.st_size);
    QCOMPARE(rewritten.st_ino, opened.st_ino);
    // The answer is queued before the save that raises the question. Cancel must leave the outside
    // edit in place and keep the new card in the editor.
    whenModalClick(QStringLiteral("ChangedOnDisk"), QStringLiteral("Cancel"));
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(readCards(path), QStringList{QStringLiteral("Apple") + D + QStringLiteral("RED")});
    QVERIFY(main->editorHoldsUnsavedCard());
}

void TestLossPaths::overwriteKeepsTheOtherVersion()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red")}, &path);
    // Their version adds "Phone" with empty text, which the local register never had.
    const QStringList theirs{QStringLiteral("Apple") + D + QStringLiteral("red"), QStringLiteral("Phone") + D + QString()};
    replaceElsewhere(path, theirs);
    // Overwrite writes the in-memory cards over theirs. Their content must survive among the
    // previous versions, and a message must tell the user where.
    whenModalClick(QStringLiteral("ChangedOnDisk"), QStringLiteral("Overwrite"));
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(readCards(path), (QStringList{QStringLiteral("Apple") + D + QStringLiteral("red"),
                                           QStringLiteral("Kiwi") + D + QStringLiteral("green")}));
    QVERIFY(versionCards(main).contains(QStringLiteral("Phone") + D));
    QVERIFY(anyMessageMentions(QStringLiteral("Previous Versions")));
}

void TestLossPaths::mergeKeepsRemovalAndBothNewCards()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red"),
                                  QStringLiteral("Banana") + D + QStringLiteral("yellow")},
                                 &path);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    // Removed in Pinafile, not written yet; another program appends a card.
    removeShownCard(main);
    // At this point the removal of Apple exists only in memory.
    QVERIFY(main->reg().hasUnwrittenChanges());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Raw bytes in the file's own encoding. The next check confirms that readCards parses them
        // as the card "Phone" with the text "call back".
        QVERIFY(file.write("Phone\xC6" "call back\r") > 0);
    }
    QVERIFY(readCards(path).contains(QStringLiteral("Phone") + D + QStringLiteral("call back")));
    whenModal(QStringLiteral("ChangedOnDisk"), [](QDialog *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        // The question no longer promises only cards, and says what merging keeps.
        QVERIFY(!box->informativeText().contains(QStringLiteral("only in Pinafile")));
        QVERIFY(box->informativeText().contains(QStringLiteral("removals")));
        QVERIFY(box->informativeText().contains(QStringLiteral("kept twice")));
        // Clicks Merge; if no button has that text, the lambda fails the test.
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Merge"))
                return button->click();
        }
        QFAIL("no Merge button");
    });
    QString merged;
    // The note shown after merging is captured so its text can be checked for the cards involved.
    whenModal(QStringLiteral("Note"), [&merged](QDialog *dialog) {
        auto *box = static_cast<QMessageBox *>(dialog);
        merged = box->text() + u'\n' + box->informativeText();
        box->accept();
    });
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    QCOMPARE(pendingAnswers(), 0);
    // Both Apple, removed in memory, and Phone, added outside, are named in the note.
    QVERIFY2(merged.contains(QStringLiteral("Apple")) && merged.contains(QStringLiteral("Phone")), qPrintable(merged));
    // The typed card waits in the editor for the save into the merged cards.
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Kiwi"));
    click(ui(main).SaveButton);
    closeMainWindow();
    // This is the merge plus the save: Apple's removal is kept, followed by Banana, Phone from
    // outside and Kiwi from the editor, in that order.
    QCOMPARE(readCards(path), (QStringList{QStringLiteral("Banana") + D + QStringLiteral("yellow"),
                                           QStringLiteral("Phone") + D + QStringLiteral("call back"),
                                           QStringLiteral("Kiwi") + D + QStringLiteral("green")}));
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
}

void TestLossPaths::movedRegisterAsksWhereToSave_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("where it is now") << QStringLiteral("Save Where It Is Now");
    QTest::newRow("at the old name") << QStringLiteral("Save at the Old Name");
    QTest::newRow("cancel") << QStringLiteral("Cancel");
}

void TestLossPaths::movedRegisterAsksWhereToSave()
{
    QFETCH(QString, answer);
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red")}, &path);
    // Same directory, new name, so the old path no longer exists.
    const QString moved = QFileInfo(path).dir().filePath(QStringLiteral("Moved away"));
    QVERIFY(QFile::rename(path, moved));
    // Bytes at the new place before any save, used to show that the answers which must not touch
    // it left them as they were.
    const QByteArray before = readBytes(moved);
    QString asked;
    whenModal(QStringLiteral("MovedAway"), [&asked, answer](QDialog *dialog) {
        asked = static_cast<QMessageBox *>(dialog)->informativeText();
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == answer)
                return button->click();
        }
        QFAIL(qPrintable(QStringLiteral("no button %1").arg(answer)));
    });
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    QCOMPARE(pendingAnswers(), 0);
    // The question must name both the new place and the old path.
    QVERIFY2(asked.contains(moved) && asked.contains(path), qPrintable(asked));
    const QStringList both{QStringLiteral("Apple") + D + QStringLiteral("red"), QStringLiteral("Kiwi") + D + QStringLiteral("green")};
    // Cancel writes nowhere: the old path stays absent, the moved file is unchanged and the card
    // stays in the editor.
    if (answer == QStringLiteral("Cancel")) {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(readBytes(moved), before);
        QVERIFY(main->editorHoldsUnsavedCard());
        return;
    }
    // Saving where it is now writes the moved file, and the register follows it to the new path.
    if (answer == QStringLiteral("Save Where It Is Now")) {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(readCards(moved), both);
        QCOMPARE(main->reg().path(), moved);
    } else {
        // Saving at the old name recreates the register there and leaves the moved file as it was.
        QCOMPARE(readCards(path), both);
        QCOMPARE(readBytes(moved), before);
    }
    // Asked once: the next save goes where the answer said.
    QVERIFY(QTest::qWaitForWindowActive(main));
    // No answer is queued for this save, so a second question would show up among the unexpected
    // messages checked at the end.
    addCard(main, QStringLiteral("Lime"), QString());
    // Two cards plus Lime make three, at whichever path the answer chose.
    QCOMPARE(readCards(answer == QStringLiteral("Save Where It Is Now") ? moved : path).size(), 3);
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
}

void TestLossPaths::previousVersionOpensAsACopy()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red")}, &path);
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    // Register bytes after the one save, used to show that opening a version leaves them alone.
    const QByteArray onDisk = readBytes(path);
    whenModal(QStringLiteral("VersionsWin"), [](QDialog *dialog) {
        auto *window = static_cast<VersionsWin *>(dialog);
        // One save so far leaves one version. Its column 1 reads 1, matching the single card Apple
        // found after opening it.
        QCOMPARE(named<QTreeWidget>(window, "VersionList")->topLevelItemCount(), 1);
        QCOMPARE(named<QTreeWidget>(window, "VersionList")->topLevelItem(0)->text(1), QStringLiteral("1"));
        // The window says which versions are kept, and for how long.
        QVERIFY(named<QLabel>(window, "Explanation")->text().contains(PreviousVersions::keepingRule()));
        named<QPushButton>(window, "OpenButton")->click();
    });
    QAction *item = menuOf(main)->findChild<QAction *>(QStringLiteral("PreviousVersions"));
    QVERIFY(item);
    main->commands().askForRules();
    QVERIFY(item->isEnabled());
    // Triggering the menu item runs the queued VersionsWin answer, which presses Open.
    item->trigger();
    QCOMPARE(pendingAnswers(), 0);
    // The opened copy holds only Apple: the cards as they were before Kiwi was saved.
    QCOMPARE(main->reg().cards().PostCnt, 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    QVERIFY(main->windowTitle().contains(QStringLiteral("as of")));
    // With an empty path, the copy is tied to no file on disk.
    QVERIFY(main->reg().path().isEmpty());
    // The register itself stays as it was.
    QCOMPARE(readBytes(path), onDisk);
}

void TestLossPaths::damagedRegisterOffersItsPreviousVersion_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("cardsOffered");
    // An emptied file gets back what the last save replaced; a save cut
    // short, all that it was writing.
    QTest::newRow("emptied") << "empty" << 1;
    QTest::newRow("in-place save cut short") << "interrupted" << 2;
}

void TestLossPaths::damagedRegisterOffersItsPreviousVersion()
{
    QFETCH(QString, damage);
    QFETCH(int, cardsOffered);
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red")}, &path);
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    // Apple and Kiwi, as the last save wrote them.
    const QStringList whole = readCards(path);
    closeMainWindow();
    if (damage == QStringLiteral("empty")) {
        writeRegister(path, {});
    } else {
        // As a kill part way through an in-place write leaves things: the
        // bytes it was writing kept aside, the file cut short.
        const PreviousVersions versions;
        // keepBytes with true records the full content as an unfinished save. Cutting the file to
        // 5 bytes then leaves it damaged.
        QVERIFY(versions.keepBytes(path, readBytes(path), true));
        QFile file(path);
        QVERIFY(file.resize(5));
    }
    // The offer comes over the main window, once that is up.
    bool windowUp = false;
    // Queued before start so the answer is ready when the offer appears. windowUp records whether
    // the main window was already visible and is the dialog's parent.
    whenModal(QStringLiteral("OfferVersion"), [&windowUp](QDialog *dialog) {
        windowUp = MainWin::instance() && MainWin::instance()->isVisible() && dialog->parentWidget() == MainWin::instance();
        // Clicks the first button, which the checks below show takes the offered version.
        static_cast<QMessageBox *>(dialog)->buttons().constFirst()->click();
    });
    main = start({path});
    QTRY_COMPARE(pendingAnswers(), 0);
    QVERIFY(windowUp);
    // Emptied gives 1 card, Apple, which is what the last save replaced. Interrupted gives 2,
    // Apple and Kiwi, which is all the cut-short save was writing.
    QCOMPARE(main->reg().cards().PostCnt, cardsOffered);
    // The restored cards live only in memory until they are written.
    QVERIFY(main->reg().hasUnwrittenChanges());
    // Killed now, the next start must find the interrupted save again.
    const PreviousVersions versions;
    // For an interrupted save, the unfinished record stays until the restored cards are written.
    // For an emptied file there was never one.
    QCOMPARE(versions.unfinished(path).isEmpty(), damage != QStringLiteral("interrupted"));
    closeMainWindow();
    // Closing wrote the restored cards: whole.mid(0, 1) is just Apple, and whole.mid(0, 2) is both
    // cards.
    QCOMPARE(readCards(path), whole.mid(0, cardsOffered));
    QVERIFY(versions.unfinished(path).isEmpty());
}

// Only an empty register is offered its previous version, however few
// cards it holds.
void TestLossPaths::registerWithOneCardIsNotOfferedAVersion()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red")}, &path);
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    closeMainWindow();
    writeRegister(path, {QStringLiteral("Plum") + D});
    main = start({path});
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
    // Plum is loaded as read, with nothing left to write.
    QCOMPARE(main->reg().cards().PostCnt, 1);
    QVERIFY(!main->reg().hasUnwrittenChanges());
}

// Declined, an interrupted save becomes an ordinary previous version: the
// next start does not offer it again.
void TestLossPaths::declinedInterruptedSaveIsNotOfferedAgain()
{
    QString path;
    MainWin *main = openRegister({QStringLiteral("Apple") + D + QStringLiteral("red")}, &path);
    addCard(main, QStringLiteral("Kiwi"), QStringLiteral("green"));
    closeMainWindow();
    const PreviousVersions versions;
    // Same damage as the interrupted row of the test above: the full content is kept aside as
    // unfinished, then the file is cut to 5 bytes.
    QVERIFY(versions.keepBytes(path, readBytes(path), true));
    {
        QFile file(path);
        QVERIFY(file.resize(5));
    }
    const QByteArray cut = readBytes(path);
    // Escape declines the offer.
    whenModal(QStringLiteral("OfferVersion"),
              [](QDialog *dialog) { static_cast<QMessageBox *>(dialog)->escapeButton()->click(); });
    main = start({path});
    QTRY_COMPARE(pendingAnswers(), 0);
    // Declining clears the unfinished record, so the next start finds nothing to offer.
    QVERIFY(versions.unfinished(path).isEmpty());
    QVERIFY(!main->reg().hasUnwrittenChanges());
    closeMainWindow();
    // Nothing is written on close: the cut file stays exactly as it was.
    QCOMPARE(readBytes(path), cut);
}

PINAFILE_SCENARIO_MAIN(TestLossPaths)
#include "test_losspaths.moc"
