// Cards that no other file takes go to the rescue folder: under a name
// nobody else holds, whatever other programs rescue at the same moment,
// and with their exact text beside them when a register cannot hold it.
#include "fixture.h"
#include "store/register.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using fixture::cardString;
using fixture::readFile;
using fixture::registerBytes;
using fixture::writeFile;

// Each test slot runs after init, so every test gets its own temporary folder and its own blocked
// path, and rescues from one test never meet another's.
class TestRescue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rescuesNeverReplaceAFile();
    void cardsBeyondAFullRegisterGetOneOfTheirOwn();
    void charactersARegisterCannotHoldAreKeptExactly_data();
    void charactersARegisterCannotHoldAreKeptExactly();

private:
    // A register whose folder has become a file: no write there can work.
    Register blockedRegister(const QString &typedHeadline, const QString &typedText = QString()) const;
    // Owned here so that init can replace it before each test, which deletes the previous test's
    // folder and everything rescued into it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The previous-versions root passed to PreviousVersions. It lies inside the temporary folder,
    // and init never creates it.
    QString m_root;
};

void TestRescue::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->filePath(QStringLiteral("data/Previous versions"));
    // The plain file "gone" makes every path under gone/ impossible to create, which is what
    // blockedRegister relies on.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("gone")), "not a folder"));
}

Register TestRescue::blockedRegister(const QString &typedHeadline, const QString &typedText) const
{
    // The register's own file lies under the plain file "gone", so any write to it fails and the
    // register has to fall back on the rescue folder.
    Register reg{PreviousVersions(m_root)};
    reg.setPath(m_dir->filePath(QStringLiteral("gone/Recipes")));
    // qFatal is used instead of QVERIFY because QVERIFY returns without a value, and this function
    // must return a Register.
    if (!reg.storeCard({0, typedHeadline, typedText, true}))
        qFatal("the fixture register is full");
    return reg;
}

void TestRescue::rescuesNeverReplaceAFile()
{
    // Another program's rescues, named for this second and the next two,
    // and two registers of this program rescued one after the other.
    Register first = blockedRegister(QStringLiteral("First"));
    Register second = blockedRegister(QStringLiteral("Second"));
    // Both registers come from blockedRegister with the same path and root, so the folder taken
    // from the first is shared by both.
    const QDir folder(first.rescueFolder());
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList theirs;
    // Foreign rescues are named for now, now + 1 s and now + 2 s. A rescue named for the current
    // second still collides even if the clock ticks once or twice before the writes.
    for (int later = 0; later < 3; ++later) {
        theirs.append(folder.filePath(QStringLiteral("Recipes ")
                                      + now.addSecs(later).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))));
        QVERIFY(writeFile(theirs.constLast(), registerBytes({cardString(QStringLiteral("Theirs %1").arg(later))})));
    }

    const Result<Register::UnattendedWrite> firstWritten = first.writeUnattended();
    // The two writes run back to back, so they also compete with each other for the same name.
    const Result<Register::UnattendedWrite> secondWritten = second.writeUnattended();
    QVERIFY(firstWritten);
    QVERIFY(secondWritten);
    const QString &firstAt = firstWritten->writtenTo;
    const QString &secondAt = secondWritten->writtenTo;
    QVERIFY(firstAt != secondAt);
    QCOMPARE(readFile(firstAt), registerBytes({cardString(QStringLiteral("First"))}));
    QCOMPARE(readFile(secondAt), registerBytes({cardString(QStringLiteral("Second"))}));
    for (int later = 0; later < 3; ++later)
        QCOMPARE(readFile(theirs.at(later)), registerBytes({cardString(QStringLiteral("Theirs %1").arg(later))}));
    // Nothing half made is left behind.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).size(), 5);
}

void TestRescue::cardsBeyondAFullRegisterGetOneOfTheirOwn()
{
    QStringList cards;
    // With 999 cards the register is full, as the failing storeCard below shows. The file is read
    // and adopted instead of built card by card.
    for (int i = 0; i < 999; ++i)
        cards.append(cardString(QStringLiteral("Card %1").arg(i)));
    const QString path = m_dir->filePath(QStringLiteral("Full"));
    QVERIFY(writeFile(path, registerBytes(cards)));
    Register reg{PreviousVersions(m_root)};
    Result<RegisterSnapshot> snapshotRead = Register::read(path);
    QVERIFY(snapshotRead);
    RegisterSnapshot snapshot = std::move(snapshotRead).value();
    reg.adopt(std::move(snapshot));
    QVERIFY(!reg.storeCard({0, QStringLiteral("Typed"), QStringLiteral("at the stop"), true}));

    const QString typed = cardString(QStringLiteral("Typed"), QStringLiteral("at the stop"));
    const QString borscht = cardString(QStringLiteral("Борщ 🍲 ★"), QStringLiteral("two\rlines"));
    Register::Rescue first, second;
    // The second rescue adds a card whose headline the register cannot hold, and whose text
    // contains a CR.
    QVERIFY(reg.rescueCards({typed}, &first));
    QVERIFY(reg.rescueCards({typed, borscht}, &second));
    QVERIFY(first.registerPath.startsWith(reg.rescueFolder() + QLatin1Char('/')));
    // A rescue is named after the register's file, "Full", followed by a space.
    QVERIFY(QFileInfo(first.registerPath).fileName().startsWith(QStringLiteral("Full ")));
    QVERIFY(first.registerPath != second.registerPath);
    QCOMPARE(readFile(first.registerPath), registerBytes({typed}));
    // No exact-text file is made when every character fits the register.
    QVERIFY(first.exactTextAt.isEmpty());
    // What the register holds of the card, and beside it what was typed.
    QCOMPARE(readFile(second.registerPath), registerBytes({typed}) + "???? ? ?\xC6two\rlines\r");
    QCOMPARE(second.unmappable.size(), 1);
    // Trace: the headline, then the text split at its CR into "two" and "lines", each line ended
    // by \n, then a blank line closing the card.
    QCOMPARE(QString::fromUtf8(readFile(second.exactTextAt)), QStringLiteral("Борщ 🍲 ★\ntwo\nlines\n\n"));
    // Rescuing never touches the full register's own file.
    QCOMPARE(readFile(path), registerBytes(cards));
}

void TestRescue::charactersARegisterCannotHoldAreKeptExactly_data()
{
    QTest::addColumn<bool>("ownFileWritable");
    // True gives the register a writable path again. False leaves it blocked, so the write must be
    // rescued.
    QTest::newRow("own file") << true;
    QTest::newRow("rescued") << false;
}

void TestRescue::charactersARegisterCannotHoldAreKeptExactly()
{
    QFETCH(bool, ownFileWritable);
    // Both the headline and the text hold characters the register cannot hold. "Plain" fits
    // entirely.
    Register reg = blockedRegister(QStringLiteral("Борщ 🍲 ★"), QStringLiteral("суп"));
    QVERIFY(reg.storeCard({0, QStringLiteral("Plain"), QString(), true}));
    if (ownFileWritable)
        reg.setPath(m_dir->filePath(QStringLiteral("Recipes")));
    Register::WriteReport report;
    const Result<Register::UnattendedWrite> written = reg.writeUnattended(&report);
    QVERIFY(written);
    const QString &writtenTo = written->writtenTo;
    QCOMPARE(writtenTo == m_dir->filePath(QStringLiteral("Recipes")), ownFileWritable);
    // The same bytes are expected whichever file was written: both cards in order, the first with
    // its characters replaced.
    QCOMPARE(readFile(writtenTo), QByteArray("???? ? ?\xC6???\rPlain\xC6\r"));
    QCOMPARE(report.unmappable.size(), 1);
    // Even when the register's own file was written, the exact text still goes to the rescue
    // folder as a .txt file.
    QVERIFY(report.exactTextAt.startsWith(reg.rescueFolder() + QLatin1Char('/')));
    QVERIFY(report.exactTextAt.endsWith(QStringLiteral(".txt")));
    QCOMPARE(QString::fromUtf8(readFile(report.exactTextAt)), QStringLiteral("Борщ 🍲 ★\nсуп\n\n"));
}

QTEST_GUILESS_MAIN(TestRescue)
#include "test_rescue.moc"
