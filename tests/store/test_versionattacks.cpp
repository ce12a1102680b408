// Previous versions attacked: strange files in their folder, a failing call
// or a kill at each step of a save, damaged indexes, two programs on one
// file, a full register. Whatever happens, no card that was in the file is
// in no file afterwards.
#include "versionsfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using fixture::cardString;
using fixture::readFile;
using fixture::registerBytes;
using fixture::writeFile;
using fixture::FailingCall;
using fixture::holds;
using fixture::shimLoaded;

namespace {
const QString Apple = cardString(QStringLiteral("Apple"), QStringLiteral("red"));
const QString Pear = cardString(QStringLiteral("Pear"), QStringLiteral("green"));


} // namespace

class TestVersionAttacks : public fixture::VersionsTest
{
    Q_OBJECT

private slots:
    void init();
    void danglingLinkIsWrittenThrough();
    void strangeFilesInTheVersionsFolder();
    void failingCallAtEachStep_data();
    void failingCallAtEachStep();
    void killAtEachStep_data();
    void killAtEachStep();
    void fullRegisterKeepsEveryRemovedCard();
    void damagedIndexIsRebuilt_data();
    void damagedIndexIsRebuilt();
    void twoProgramsOnOneFile();

};

void TestVersionAttacks::init()
{
    makeFolder();
}

void TestVersionAttacks::danglingLinkIsWrittenThrough()
{
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("real"))));
    const QString real = m_dir->filePath(QStringLiteral("real/Recipes"));
    QVERIFY(writeFile(real, registerBytes({Apple})));
    QVERIFY(QFile::link(QStringLiteral("real/Recipes"), m_path));
    Register reg = open(m_path);
    // Another program removes the file the link leads to.
    QVERIFY(QFile::remove(real));
    QCOMPARE(reg.checkDisk(), Register::Disk::Gone);
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    QVERIFY(reg.write());
    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(readFile(real), registerBytes({Apple, cardString(QStringLiteral("Kiwi"))}));
}

void TestVersionAttacks::strangeFilesInTheVersionsFolder()
{
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    Register reg = open(m_path);
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    QVERIFY(reg.write());
    // The index is written by the thinning that follows the save.
    PreviousVersions::finishTidying();
    const QString folder = reg.versions().folderFor(m_path);
    const QString stamp = QStringLiteral("-20250101T000000.000.register");
    // A pipe, a folder and a link named like versions, and a folder where
    // the index goes: none is read, followed or removed.
    QCOMPARE(::mkfifo(QFile::encodeName(QDir(folder).filePath(QStringLiteral("00000090") + stamp)).constData(), 0600), 0);
    QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("00000091") + stamp)));
    const QString notes = m_dir->filePath(QStringLiteral("notes"));
    QVERIFY(writeFile(notes, "the user's notes"));
    QVERIFY(QFile::link(notes, QDir(folder).filePath(QStringLiteral("00000092") + stamp)));
    QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("cards.index"))));
    QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("cards.index"))));

    for (int i = 0; i < 3; ++i) {
        reg.removeCard(1 + i);
        QVERIFY(reg.storeCard({0, QStringLiteral("Card %1").arg(i), QString(), true}));
        Register::WriteReport report;
        QVERIFY(reg.write(&report));
        QVERIFY(report.versionNotKept.isEmpty());
        // The index cannot be written where a folder is: said by the save
        // after the thinning that met it, and not fatal.
        if (i > 0)
            QVERIFY(!report.versionsUntidy.isEmpty());
        PreviousVersions::finishTidying();
    }
    QVERIFY(kept(Apple));
    QVERIFY(kept(cardString(QStringLiteral("Kiwi"))));
    QCOMPARE(readFile(notes), QByteArray("the user's notes"));
    for (const char *number : {"00000090", "00000091", "00000092"})
        QVERIFY(QFileInfo(QDir(folder).filePath(QLatin1String(number) + stamp)).exists());
    // The newest kept follows all of them.
    QVERIFY(reg.versions().list(m_path).constFirst().sequence > 92);
}

void TestVersionAttacks::failingCallAtEachStep_data()
{
    QTest::addColumn<QByteArray>("failing");
    for (const char *call : {"write", "fsync", "fsetxattr", "link", "linkat", "rename"}) {
        for (int nth = 1; nth <= 4; ++nth) {
            const QByteArray setting = QByteArray(call) + ':' + QByteArray::number(nth) + ":EIO";
            QTest::newRow(setting.constData()) << setting;
        }
    }
}

void TestVersionAttacks::failingCallAtEachStep()
{
    QFETCH(QByteArray, failing);
    if (!shimLoaded())
        QSKIP("needs the failing-call shim");
    // Every card that was ever in the file stays in the file or a version,
    // and the report tells the truth about the file.
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    Register reg = open(m_path);
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    QVERIFY(reg.write());
    const QByteArray before = readFile(m_path);
    reg.removeCard(2);
    QVERIFY(reg.storeCard({0, QStringLiteral("Plum"), QString(), true}));
    Register::WriteReport report;
    Result<> written = Result<>::success();
    {
        const FailingCall failingCall(failing);
        written = reg.write(&report);
    }
    const QByteArray after = registerBytes({Apple, cardString(QStringLiteral("Plum"))});
    if (written) {
        QCOMPARE(readFile(m_path), after);
    } else {
        QCOMPARE(readFile(m_path), report.replaced ? after : before);
        QCOMPARE(report.fileIntact, !report.replaced);
    }
    QVERIFY(kept(Apple));
    // A version that could not be kept at all is said so.
    QVERIFY(readFile(m_path) == before || kept(cardString(QStringLiteral("Kiwi"))) || !report.versionNotKept.isEmpty());
    QVERIFY2(readFile(m_path) == before || !report.versionNotKept.isEmpty() || !report.keptVersion.isEmpty(),
             "a version went missing without a word");
    // Nothing of ours is left beside the register.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Recipes")});
}

void TestVersionAttacks::killAtEachStep_data()
{
    // Killed before the new file is whole, the save simply never happened;
    // after, its cards are in the file or offered at the next open.
    QTest::addColumn<QByteArray>("kill");
    QTest::addColumn<bool>("newCardsWhole");
    QTest::newRow("writing the new file") << QByteArray("write:1:EIO:kill") << false;
    QTest::newRow("keeping the old file") << QByteArray("link:1:EIO:kill") << false;
    // The new file and the kept version's name are synced at once, both
    // before the rename: either may be the first sync.
    QTest::newRow("syncing the new file or the kept version's name") << QByteArray("fsync:1:EIO:kill") << false;
    QTest::newRow("syncing the other of the two") << QByteArray("fsync:2:EIO:kill") << false;
    QTest::newRow("naming the new file") << QByteArray("linkat:1:EIO:kill") << false;
    QTest::newRow("renaming") << QByteArray("rename:1:EIO:kill") << true;
    QTest::newRow("syncing the folder") << QByteArray("fsync:3:EIO:kill") << true;
    QTest::newRow("writing the index") << QByteArray("write:2:EIO:kill") << true;
    QTest::newRow("replacing the index") << QByteArray("rename:2:EIO:kill") << true;
}

void TestVersionAttacks::killAtEachStep()
{
    QFETCH(QByteArray, kill);
    QFETCH(bool, newCardsWhole);
    if (!shimLoaded())
        QSKIP("needs the failing-call shim");
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    const QString kiwi = cardString(QStringLiteral("Kiwi"));
    const QString plum = cardString(QStringLiteral("Plum"));
    const pid_t child = ::fork();
    if (child == 0) {
        Register reg = open(m_path);
        if (!reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}))
            ::_exit(1);
        if (!reg.write())
            ::_exit(1);
        reg.removeCard(1);
        if (!reg.storeCard({0, QStringLiteral("Plum"), QString(), true}))
            ::_exit(1);
        qputenv("PINAFILE_FAIL", kill);
        (void)reg.write();
        // As the program ends: the thinning the save handed over is done.
        PreviousVersions::finishTidying();
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The next open: the register whole, old or new, and every card found.
    Register reg = open(m_path);
    const QByteArray file = readFile(m_path);
    QVERIFY(file == registerBytes({Apple, kiwi}) || file == registerBytes({kiwi, plum}));
    QVERIFY(holds(file, Apple) || kept(Apple));
    const QString interrupted = reg.versions().unfinished(m_path);
    QVERIFY(holds(file, kiwi) || kept(kiwi));
    if (newCardsWhole)
        QVERIFY(holds(file, plum) || (!interrupted.isEmpty() && holds(readFile(interrupted), plum)));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Recipes")});
}

void TestVersionAttacks::fullRegisterKeepsEveryRemovedCard()
{
    QStringList cards;
    for (int i = 0; i < 999; ++i)
        cards.append(cardString(QStringLiteral("Card %1").arg(i), QStringLiteral("text %1").arg(i)));
    QVERIFY(writeFile(m_path, registerBytes(cards)));
    Register reg = open(m_path);
    QVERIFY(reg.cards().isFull());
    QVERIFY(!reg.storeCard({0, QStringLiteral("One more"), QString(), true}));
    for (int round = 0; round < 20; ++round) {
        // One removed, one changed, each save.
        reg.removeCard(1 + round * 2);
        QVERIFY(reg.storeCard({2 + round * 2, QStringLiteral("Changed %1").arg(round), QString(), true}));
        QVERIFY(reg.write());
    }
    for (int round = 0; round < 20; ++round) {
        QVERIFY2(kept(cards[round * 2]), qPrintable(cards[round * 2]));
        QVERIFY2(kept(cards[round * 2 + 1]), qPrintable(cards[round * 2 + 1]));
    }
    // One version a save, each holding the two cards it alone has.
    QCOMPARE(reg.versions().list(m_path).size(), 20);
}

void TestVersionAttacks::damagedIndexIsRebuilt_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("cut short") << QByteArray("cut");
    QTest::newRow("one byte changed") << QByteArray("flip");
    QTest::newRow("another program's") << QByteArray("Pinafile previous versions index 2 (cards by XXH3-128)\nnonsense");
}

void TestVersionAttacks::damagedIndexIsRebuilt()
{
    QFETCH(QByteArray, index);
    QVERIFY(writeFile(m_path, registerBytes({Apple, Pear})));
    Register reg = open(m_path);
    reg.removeCard(1);
    QVERIFY(reg.write());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(reg.storeCard({0, QStringLiteral("Card %1").arg(i), QString(), true}));
        QVERIFY(reg.write());
    }
    PreviousVersions::finishTidying();
    const QString indexPath = QDir(reg.versions().folderFor(m_path)).filePath(QStringLiteral("cards.index"));
    QByteArray bytes = readFile(indexPath);
    QVERIFY(bytes.size() > 64);
    if (index.isEmpty())
        QVERIFY(QFile::remove(indexPath));
    else if (index == "cut")
        bytes.chop(9);
    else if (index == "flip")
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
    else
        bytes = index;
    if (!index.isEmpty())
        QVERIFY(writeFile(indexPath, bytes));
    for (int i = 3; i < 6; ++i) {
        QVERIFY(reg.storeCard({0, QStringLiteral("Card %1").arg(i), QString(), true}));
        Register::WriteReport report;
        QVERIFY(reg.write(&report));
        QVERIFY2(report.versionsUntidy.isEmpty(), qPrintable(report.versionsUntidy));
    }
    QVERIFY(kept(Apple));
    QCOMPARE(reg.versions().list(m_path).size(), 3);
}

void TestVersionAttacks::twoProgramsOnOneFile()
{
    // Two programs, each with its own cards, each told the other changed
    // the file and choosing to overwrite it, and now and then removing the
    // card it stored before: enough rounds that both thin, and that the
    // index each keeps in memory falls behind the other's versions.
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    Register first = open(m_path);
    Register second = open(m_path);
    QStringList written;
    int storedBy[2] = {0, 0};
    for (int round = 0; round < 120; ++round) {
        const int program = round % 2;
        Register &reg = program == 0 ? first : second;
        // Every third card of each goes again; the others stay, so that
        // versions holding only kept cards can go.
        if (storedBy[program] > 0 && round % 6 < 2)
            reg.removeCard(storedBy[program]);
        const QString headline = QStringLiteral("%1 %2").arg(program == 0 ? QStringLiteral("First") : QStringLiteral("Second")).arg(round);
        const Result<int> stored = reg.storeCard({0, headline, QString(), true});
        QVERIFY(stored);
        storedBy[program] = *stored;
        if (round > 0) {
            QCOMPARE(reg.checkDisk(), Register::Disk::ChangedElsewhere);
            reg.takeDiskAsSeen();
        }
        QVERIFY(reg.write());
        written.append(cardString(headline));
    }
    const QList<QByteArray> files = fixture::filesUnder(m_root) << readFile(m_path);
    QVERIFY2(files.size() < written.size(), "no version was thinned: the rounds test nothing of thinning");
    for (const QString &card : std::as_const(written))
        QVERIFY2(std::any_of(files.cbegin(), files.cend(), [&](const QByteArray &file) { return holds(file, card); }),
                 qPrintable(card));
}

QTEST_GUILESS_MAIN(TestVersionAttacks)
#include "test_versionattacks.moc"
