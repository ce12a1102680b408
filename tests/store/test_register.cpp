// The register object without a window: what it keeps, what it notices on
// disk, and where its cards go when writing fails.
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/register.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
const QChar D = card::Delta;

// Builds register file bytes the way these tests expect them on disk: each card string is encoded
// with macroman::encode and followed by one carriage return, so every card, the last included,
// ends with a CR. An empty list gives an empty array.
QByteArray registerBytes(const QStringList &cardStrings)
{
    QByteArray bytes;
    for (const QString &cardString : cardStrings)
        bytes += macroman::encode(cardString) + '\r';
    return bytes;
}

// Creates or truncates the file and writes every byte. QVERIFY and QCOMPARE only return from this
// helper when they fail, so the failure is recorded but the calling slot carries on after the
// call.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to empty
// bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is opened first because QFileDevice::setFileTime works only on an open file. It is used
// to age the neighbour files and to put back a recorded modification time after rewriting.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Gives 0 when stat fails, so two missing paths would compare equal. savingKeepsTheReplacedBytes
// compares inodes to show the kept version is the old file itself rather than a copy of it.
ino_t inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Drops root's privileges for a scope, so folder permissions apply.
class AsNobody
{
public:
    // Counts as dropped straight away when not running as root, because permissions already apply
    // then. As root it changes only the effective uid, so the real uid stays root and the
    // destructor can switch back.
    AsNobody() { m_dropped = ::geteuid() != 0 || ::seteuid(65534) == 0; }
    ~AsNobody()
    {
        // Root is taken back only when the real uid is root. If that fails, qFatal aborts the run,
        // because every later slot would otherwise run under the wrong identity.
        if (m_dropped && ::getuid() == 0 && ::seteuid(0) != 0)
            qFatal("cannot regain root");
    }
    bool works() const { return m_dropped; }

private:
    bool m_dropped = false;
};
} // namespace

// Qt runs init before each slot, so each slot gets a new temporary folder, and no register file,
// version or failure setting carries over from one slot to the next.
class TestRegister : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void savingKeepsTheReplacedBytes();
    void savingLeavesOtherFilesAlone();
    void disk_data();
    void disk();
    void unwrittenChangesFollowTheFile();
    void reloadKeepsCardsOnlyInMemory();
    void unattendedWriteAlwaysFindsAPlace();
    void inPlaceWrite_data();
    void inPlaceWrite();
    void interruptedSaveStaysUntilWritten();
    void keptCopiesAreWholeOrAbsent();

private:
    Register openedRegister(const QStringList &cards);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    // The versions folder lies two levels inside the temporary folder, and init only names it
    // without creating it.
    QString m_versionsRoot;
};

void TestRegister::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Recipes"));
    m_versionsRoot = m_dir->filePath(QStringLiteral("data/Previous versions"));
    // Clears the failure setting in case an earlier slot left it set, so that only the slots that
    // set it on purpose run with it.
    qunsetenv("PINAFILE_FAIL");
}

// Follows the steps of opening an existing file: write the cards to m_path, read them back with
// Register::read, and hand the snapshot to a register whose versions go under m_versionsRoot. A
// failed read is fatal, because a QVERIFY cannot return a value from here.
Register TestRegister::openedRegister(const QStringList &cards)
{
    writeFile(m_path, registerBytes(cards));
    Register reg{PreviousVersions(m_versionsRoot)};
    Result<RegisterSnapshot> snapshotRead = Register::read(m_path);
    if (!snapshotRead)
        qFatal("the fixture register cannot be read");
    RegisterSnapshot snapshot = std::move(snapshotRead).value();
    reg.adopt(std::move(snapshot));
    return reg;
}

void TestRegister::savingKeepsTheReplacedBytes()
{
    Register reg = openedRegister({QStringLiteral("Apple") + D + QStringLiteral("red")});
    const QByteArray before = readFile(m_path);
    const ino_t oldInode = inodeOf(m_path);
    // Slot 0 asks for a new card. The returned 2 is the slot it lands in, after Apple in slot 1.
    QCOMPARE(reg.storeCard({0, QStringLiteral("Kiwi"), QStringLiteral("green"), true}).value(), 2);

    Register::WriteReport report;
    // Passing a report lets the test learn through keptVersion where the replaced bytes were put.
    QVERIFY(reg.write(&report));
    QCOMPARE(readFile(m_path), registerBytes({QStringLiteral("Apple") + D + QStringLiteral("red"),
                                               QStringLiteral("Kiwi") + D + QStringLiteral("green")}));
    // The old inode lives on as the version: no copy was made.
    QCOMPARE(readFile(report.keptVersion), before);
    QCOMPARE(inodeOf(report.keptVersion), oldInode);
    const QList<PreviousVersions::Version> versions = reg.versions().list(m_path);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions.constFirst().path, report.keptVersion);
    // Allows a minute of slack so that a slow run still passes.
    QVERIFY(versions.constFirst().kept.secsTo(QDateTime::currentDateTime()) < 60);
}

void TestRegister::savingLeavesOtherFilesAlone()
{
    // Named like temporaries, carrying the codes, and old: still the user's.
    Register reg = openedRegister({QStringLiteral("Apple") + D + QStringLiteral("red")});
    // Each neighbour gets the register's own bytes, the same type and creator attributes and a
    // time three days back, so only its name sets it apart. The write must still leave all four
    // files in place.
    const QStringList neighbours{QStringLiteral("Recipes.backup"), QStringLiteral("Recipes.2025q4"),
                                 QStringLiteral("Recipes.OLDONE"), QStringLiteral("Recipes.aB3xY9")};
    for (const QString &name : neighbours) {
        const QString path = m_dir->filePath(name);
        writeFile(path, readFile(m_path));
        ::setxattr(QFile::encodeName(path).constData(), "user.pinafile.type", "DATA", 4, 0);
        ::setxattr(QFile::encodeName(path).constData(), "user.pinafile.creator", "PnFl", 4, 0);
        setModified(path, QDateTime::currentDateTime().addDays(-3));
    }
    // A card with a null text still counts as a change to write.
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    QVERIFY(reg.write());
    for (const QString &name : neighbours)
        QVERIFY2(QFile::exists(m_dir->filePath(name)), qPrintable(name));
}

// Each row names a change made on disk after opening, and the Disk state checkDisk must report for
// it. A newer time with the same bytes still counts as AsLastSeen, so the check looks past
// timestamps alone.
void TestRegister::disk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<Register::Disk>("seen");
    QTest::newRow("nothing") << "nothing" << Register::Disk::AsLastSeen;
    QTest::newRow("touched, same bytes") << "touch" << Register::Disk::AsLastSeen;
    QTest::newRow("same size, time set back") << "same size" << Register::Disk::ChangedElsewhere;
    QTest::newRow("replaced by rename") << "rename" << Register::Disk::ChangedElsewhere;
    QTest::newRow("appended") << "append" << Register::Disk::ChangedElsewhere;
    QTest::newRow("removed") << "remove" << Register::Disk::Gone;
}

void TestRegister::disk()
{
    QFETCH(QString, change);
    QFETCH(Register::Disk, seen);
    Register reg = openedRegister({QStringLiteral("Apple") + D + QStringLiteral("red")});
    const QDateTime modified = QFileInfo(m_path).lastModified();
    // Lets time pass, so a rewrite made now gets a later modification time than the one recorded
    // at open, unless it is set back as in the same size row.
    QTest::qWait(20);
    if (change == QStringLiteral("touch")) {
        // Only the time moves, five seconds ahead; the bytes stay as they were.
        setModified(m_path, QDateTime::currentDateTime().addSecs(5));
    } else if (change == QStringLiteral("same size")) {
        // As `cp -p` or `rsync -t --inplace` leave it: inode, size and
        // modification time all as before.
        writeFile(m_path, registerBytes({QStringLiteral("Apple") + D + QStringLiteral("RED")}));
        // Apple∆RED is exactly as long as Apple∆red, and the time is put back to the opened one,
        // so only the bytes themselves can show the change.
        setModified(m_path, modified);
    } else if (change == QStringLiteral("rename")) {
        const QString other = m_dir->filePath(QStringLiteral("other"));
        writeFile(other, registerBytes({QStringLiteral("Pear") + D + QString()}));
        // The rename puts a new inode under the register's name.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(m_path).constData()) == 0);
    } else if (change == QStringLiteral("append")) {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(registerBytes({QStringLiteral("Phone") + D + QString()}));
    } else if (change == QStringLiteral("remove")) {
        QVERIFY(QFile::remove(m_path));
    }
    // checkDisk compares the file with what the register noted when it adopted the snapshot.
    QCOMPARE(reg.checkDisk(), seen);
}

void TestRegister::unwrittenChangesFollowTheFile()
{
    Register reg = openedRegister({QStringLiteral("Apple") + D + QStringLiteral("red")});
    // A register that has just adopted a snapshot has nothing to write.
    QVERIFY(!reg.hasUnwrittenChanges());
    // Typed and emptied, or shown unedited: nothing to save.
    QVERIFY(!reg.differsFromStored({0, QString(), QString(), true}));
    QVERIFY(!reg.differsFromStored({0, QStringLiteral("Shown"), QStringLiteral("as it was"), false}));
    // Slot 1 with a changed text differs from what is stored there.
    QVERIFY(reg.differsFromStored({1, QStringLiteral("Apple"), QStringLiteral("red!"), true}));
    // A new card with a headline counts as a difference, unlike the empty new card above.
    QVERIFY(reg.differsFromStored({0, QStringLiteral("New"), QString(), true}));

    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    QVERIFY(reg.hasUnwrittenChanges());
    QVERIFY(reg.write());
    QVERIFY(!reg.hasUnwrittenChanges());
    // Another program appends a card after the write: nothing of ours is
    // unwritten, so nothing needs writing over it.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(registerBytes({QStringLiteral("Phone") + D + QString()}));
    file.close();
    // hasUnwrittenChanges and checkDisk answer separate questions: the outside append makes the
    // disk differ, yet nothing of the register's own is pending.
    QVERIFY(!reg.hasUnwrittenChanges());
    QCOMPARE(reg.checkDisk(), Register::Disk::ChangedElsewhere);

    // Removing slot 1 is pending again, even though the file on disk now also holds the appended
    // card.
    reg.removeCard(1);
    QVERIFY(reg.hasUnwrittenChanges());
}

void TestRegister::reloadKeepsCardsOnlyInMemory()
{
    Register reg = openedRegister({QStringLiteral("Apple") + D + QStringLiteral("red"),
                                   QStringLiteral("Zz while away") + D + QString()});
    // Slot 1 is Apple, so memory then holds Zz while away and Typed, while the file on disk is
    // replaced with Apple and Phone.
    reg.removeCard(1);
    QVERIFY(reg.storeCard({0, QStringLiteral("Typed"), QStringLiteral("here"), true}));
    const QByteArray outside = registerBytes({QStringLiteral("Apple") + D + QStringLiteral("red"),
                                              QStringLiteral("Phone") + D + QString()});
    writeFile(m_path, outside);

    // On success, reload returns the path of the version that holds the cards found only in
    // memory.
    const Result<QString> reloaded = reg.reload();
    QVERIFY(reloaded);
    const QString &keptAt = *reloaded;
    // After the reload the register holds just the two cards of the outside file.
    QCOMPARE(reg.cards().PostCnt, 2);
    QVERIFY(!reg.hasUnwrittenChanges());
    // What was only in memory is on disk now, as a version.
    QCOMPARE(readFile(keptAt), registerBytes({QStringLiteral("Zz while away") + D + QString(),
                                              QStringLiteral("Typed") + D + QStringLiteral("here")}));
    // The reload does not write to the register file itself; the file keeps the outside bytes.
    QCOMPARE(readFile(m_path), outside);
}

void TestRegister::unattendedWriteAlwaysFindsAPlace()
{
    // A register whose folder has become a file: no write there can work.
    const QString blocked = m_dir->filePath(QStringLiteral("gone"));
    // A plain file sits where the register's folder should be, so nothing can be created under
    // that path.
    writeFile(blocked, "not a folder");
    Register reg{PreviousVersions(m_versionsRoot)};
    // No snapshot is adopted: the register starts empty and only has this path.
    reg.setPath(QDir(blocked).filePath(QStringLiteral("Recipes")));
    QVERIFY(reg.storeCard({0, QStringLiteral("Typed"), QStringLiteral("card"), true}));

    const Result<Register::UnattendedWrite> written = reg.writeUnattended();
    QVERIFY(written);
    const QString &writtenTo = written->writtenTo;
    // The fallback place lies under the parent of m_versionsRoot, that is, the temporary folder's
    // data folder.
    QVERIFY(writtenTo.startsWith(QFileInfo(m_versionsRoot).absolutePath()));
    QCOMPARE(readFile(writtenTo), registerBytes({QStringLiteral("Typed") + D + QStringLiteral("card")}));
    // The register now points at the place it actually wrote to.
    QCOMPARE(reg.path(), writtenTo);
    QVERIFY(!reg.hasUnwrittenChanges());
}

void TestRegister::inPlaceWrite_data()
{
    QTest::addColumn<QByteArray>("failure");
    QTest::newRow("succeeds") << QByteArray();
    // The disk fills at each write in turn: the copies kept first, then the
    // file itself, then the undoing; once for good, once freed right after.
    for (int nth = 1; nth <= 6; ++nth) {
        for (const char *mode : {"short", "full-once"}) {
            // The row name is the failure setting itself, for example write:3:ENOSPC:short.
            const QByteArray failure = "write:" + QByteArray::number(nth) + ":ENOSPC:" + mode;
            QTest::newRow(failure.constData()) << failure;
        }
    }
}

void TestRegister::inPlaceWrite()
{
    QFETCH(QByteArray, failure);
    // The slot is skipped only when running as root with nothing preloaded. Without root it runs
    // as it is, with the checks below still holding.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("LD_PRELOAD"))
        QSKIP("needs the failing-call shim");
    // A shared folder that takes no new files, a register anyone may write.
    QTemporaryDir shared(QStringLiteral("/tmp/pinafile-XXXXXX"));
    QVERIFY(shared.isValid());
    // Anyone must be able to enter this folder, because the write runs under another user.
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
    const QString folder = shared.filePath(QStringLiteral("shared"));
    const QString versions = shared.filePath(QStringLiteral("versions"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(versions));
    // Kept copies are made in this folder by the unprivileged user, so it has to be writable by
    // anyone.
    QVERIFY(::chmod(QFile::encodeName(versions).constData(), 0777) == 0);
    const QString path = QDir(folder).filePath(QStringLiteral("Reg"));
    const QByteArray old = registerBytes({QStringLiteral("Apple") + D + QStringLiteral("red, a long text to cut")});
    writeFile(path, old);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    // The mode is set after Reg is made: the folder can be listed and entered but takes no new
    // entries, so the write has to go into the existing file.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);

    Register reg{PreviousVersions(versions)};
    Result<RegisterSnapshot> snapshotRead = Register::read(path);
    QVERIFY(snapshotRead);
    RegisterSnapshot snapshot = std::move(snapshotRead).value();
    reg.adopt(std::move(snapshot));
    // A half write must change the file's first bytes to be seen.
    QVERIFY(reg.storeCard({1, QStringLiteral("APPLE"), QStringLiteral("RED"), true}));
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QStringLiteral("green, and more to write"), true}));
    // The full bytes a finished write has to leave behind.
    const QByteArray wanted = registerBytes({QStringLiteral("APPLE") + D + QStringLiteral("RED"),
                                             QStringLiteral("Kiwi") + D + QStringLiteral("green, and more to write")});
    Register::WriteReport report;
    // Starts as success so that the result outlives the scope in which the identity is dropped.
    Result<> written = Result<>::success();
    {
        // Leaving this scope brings root back before the checks run. A QSKIP inside returns from
        // the slot, and the destructor still runs.
        AsNobody nobody;
        if (!nobody.works())
            QSKIP("cannot run as another user here");
        qputenv("PINAFILE_FAIL", failure);
        written = reg.write(&report);
        // Cleared at once, so the reads below are not affected by the failure setting.
        qunsetenv("PINAFILE_FAIL");
    }
    const bool ok = written.ok();
    // A failing row is not required to fail; the checks below cover either outcome.
    if (failure.isEmpty())
        QVERIFY(ok);
    // Whatever happened, Reg is the only file in the shared folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Reg")});
    // When a version was kept, it holds exactly the old bytes.
    if (!report.keptVersion.isEmpty())
        QCOMPARE(readFile(report.keptVersion), old);
    // No unfinished copy is left by a write that returned.
    QVERIFY(reg.versions().unfinished(path).isEmpty());
    if (ok) {
        QCOMPARE(readFile(path), wanted);
        QVERIFY(!reg.hasUnwrittenChanges());
        return;
    }
    // A failed write leaves the register's changes pending, so nothing is lost from memory.
    QVERIFY(reg.hasUnwrittenChanges());
    // Space freed right after the failure lets the old bytes go back.
    if (failure.endsWith("full-once"))
        QCOMPARE(readFile(path), old);
    // Called whole only when it is; otherwise the old bytes are elsewhere.
    QCOMPARE(report.fileIntact, readFile(path) == old);
    // The result's oldIntact and the report's fileIntact must agree with what is actually on disk.
    QCOMPARE(written.oldIntact(), readFile(path) == old);
    // When the file is not whole, oldBytesAt has to name a file that holds the old bytes.
    if (!report.fileIntact)
        QCOMPARE(readFile(report.oldBytesAt), old);
}

void TestRegister::interruptedSaveStaysUntilWritten()
{
    // Two in-place writes were cut short; each held the cards of the one
    // before, and the file was left with the first card alone.
    Register reg = openedRegister({QStringLiteral("Apple") + D + QStringLiteral("red")});
    const QString apple = QStringLiteral("Apple") + D + QStringLiteral("red");
    const QString kiwi = QStringLiteral("Kiwi") + D + QStringLiteral("green");
    const QString plum = QStringLiteral("Plum") + D + QStringLiteral("blue");
    // Passing true keeps the bytes as an unfinished copy, which unfinished() can find later.
    QVERIFY(reg.versions().keepBytes(m_path, registerBytes({apple, kiwi}), true));
    QTest::qWait(2); // a fresh name of its own
    QVERIFY(reg.versions().keepBytes(m_path, registerBytes({apple, kiwi, plum}), true));
    // Of the two unfinished copies, unfinished returns the newer one, holding three cards.
    const QString newest = reg.versions().unfinished(m_path);
    Result<RegisterSnapshot> interruptedRead = Register::read(newest);
    QVERIFY(interruptedRead);
    RegisterSnapshot interrupted = std::move(interruptedRead).value();
    QCOMPARE(interrupted.cards.size(), 3);
    // The register now holds three cards while the file holds one, so there is work pending.
    reg.adoptInterruptedSave(std::move(interrupted));
    QVERIFY(reg.hasUnwrittenChanges());

    // Until a file holds the cards, the next start must find them again:
    // neither a failed write nor a run of saves elsewhere may settle them.
    QVERIFY(!reg.writeTo(m_dir->filePath(QStringLiteral("missing/Recipes"))));
    QCOMPARE(reg.versions().unfinished(m_path), newest);

    // Writing to the register's own path is what settles the unfinished copies.
    QVERIFY(reg.write());
    QCOMPARE(readFile(m_path), registerBytes({apple, kiwi, plum}));
    QVERIFY(reg.versions().unfinished(m_path).isEmpty());
    // Settled as ordinary versions, with their bytes.
    QString settled = newest;
    // Settling renames the copy: .unfinished in its name becomes .register.
    settled.replace(QStringLiteral(".unfinished"), QStringLiteral(".register"));
    QCOMPARE(readFile(settled), registerBytes({apple, kiwi, plum}));
    // Three versions in all, counting both settled copies.
    QCOMPARE(reg.versions().list(m_path).size(), 3);
}

void TestRegister::keptCopiesAreWholeOrAbsent()
{
    if (qEnvironmentVariableIsEmpty("LD_PRELOAD"))
        QSKIP("needs the failing-call shim");
    // A copy cut short by kill -9 must not pass for a whole version, and
    // above all not for the newest interrupted save.
    const PreviousVersions versions(m_versionsRoot);
    writeFile(m_path, registerBytes({QStringLiteral("Apple") + D + QStringLiteral("red")}));
    // A whole unfinished copy is made first, and it has to stay the newest afterwards.
    QVERIFY(versions.keepBytes(m_path, registerBytes({QStringLiteral("Apple") + D + QStringLiteral("red")}),
                               true));
    const QString whole = versions.unfinished(m_path);
    QTest::qWait(2);
    // The child keeps a large copy under a failure setting whose kill mode ends the child during
    // its first write.
    const pid_t child = ::fork();
    if (child == 0) {
        qputenv("PINAFILE_FAIL", "write:1:EIO:kill");
        (void)versions.keepBytes(m_path, QByteArray(64 * 1024, 'x'), true);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The child must have died by SIGKILL, so it never reached _exit.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The copy that was cut short neither replaces the whole one as unfinished nor adds an entry
    // to the list.
    QCOMPARE(versions.unfinished(m_path), whole);
    QCOMPARE(versions.list(m_path).size(), 1);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which QTest::qWait needs for its event loop.
QTEST_GUILESS_MAIN(TestRegister)
#include "test_register.moc"
