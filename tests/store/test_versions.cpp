// Previous versions without a window: what a save keeps aside whatever the
// links, clocks, names and failures around it, and what thinning may drop.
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


nlink_t linkCount(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_nlink : 0;
}

QByteArray attribute(const QString &path, const char *name)
{
    char value[256];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return size < 0 ? QByteArray() : QByteArray(value, size);
}

// An access list granting user 4242 reading, in the kernel's form.
QByteArray accessList()
{
    QByteArray acl;
    const auto put = [&acl](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl += char((value >> (8 * i)) & 0xff);
    };
    put(2, 4); // version
    const quint32 entries[][3] = {{0x01, 6, 0xffffffff}, {0x02, 4, 4242}, {0x04, 4, 0xffffffff},
                                  {0x10, 4, 0xffffffff}, {0x20, 4, 0xffffffff}};
    for (const auto &entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
    }
    return acl;
}
} // namespace

class TestVersions : public fixture::VersionsTest
{
    Q_OBJECT

private slots:
    void init();
    void linkedRegisterKeepsItsTargetsBytes_data();
    void linkedRegisterKeepsItsTargetsBytes();
    void swappedInLinkKeepsWhatItPointedAt_data();
    void swappedInLinkKeepsWhatItPointedAt();
    void folderSyncFailureKeepsTheOldBytes();
    void longNameKeepsVersions();
    void removedCardOutlivesManySaves();
    void versionReplacedBetweenSavesIsReadAgain();
    void capCountsOnlyWhatStays();
    void otherNamesAndAttributesSurviveASave_data();
    void otherNamesAndAttributesSurviveASave();
    void killedSaveIsOfferedAtTheNextOpen();
    void versionsFollowTheOrderTheyWereKept();
    void settlingNeverFailsOnASharedMoment();
    void saveThatKeepsNoVersionSaysWhy_data();
    void saveThatKeepsNoVersionSaysWhy();
    void newestVersionsStayWhenNothingElseIsNeeded();
    void keptCopyIsOnDiskBeforeItCounts_data();
    void keptCopyIsOnDiskBeforeItCounts();

};

void TestVersions::init()
{
    makeFolder();
}

void TestVersions::linkedRegisterKeepsItsTargetsBytes_data()
{
    QTest::addColumn<QString>("linkText");
    QTest::newRow("absolute") << QString(); // the target's absolute path
    QTest::newRow("relative") << QStringLiteral("../real/Recipes");
}

void TestVersions::linkedRegisterKeepsItsTargetsBytes()
{
    QFETCH(QString, linkText);
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("real"))));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("docs"))));
    const QString real = m_dir->filePath(QStringLiteral("real/Recipes"));
    const QString linked = m_dir->filePath(QStringLiteral("docs/Recipes"));
    QVERIFY(writeFile(real, registerBytes({Apple, Pear})));
    QVERIFY(QFile::link(linkText.isEmpty() ? real : linkText, linked));

    Register reg = open(linked);
    reg.removeCard(1);
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    QVERIFY(reg.write());
    QVERIFY(reg.write().ok());

    // Written through the link, which stays a link; Apple is kept aside.
    QVERIFY(QFileInfo(linked).isSymLink());
    QCOMPARE(readFile(real), registerBytes({Pear, cardString(QStringLiteral("Kiwi"))}));
    QVERIFY(kept(Apple));
    const QList<PreviousVersions::Version> versions = reg.versions().list(linked);
    QVERIFY(!versions.isEmpty());
    QVERIFY(!QFileInfo(versions.constFirst().path).isSymLink());
}

void TestVersions::swappedInLinkKeepsWhatItPointedAt_data()
{
    QTest::addColumn<bool>("versionsBlocked");
    QTest::newRow("kept first") << false;
    QTest::newRow("cannot be kept") << true;
}

void TestVersions::swappedInLinkKeepsWhatItPointedAt()
{
    QFETCH(bool, versionsBlocked);
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    Register reg = open(m_path);
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    // Another program puts a link to the user's notes in the register's place.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("home"))));
    const QString notes = m_dir->filePath(QStringLiteral("home/notes.txt"));
    QVERIFY(writeFile(notes, "my notes, nowhere else\n"));
    const QString link = m_dir->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(notes, link));
    QVERIFY(::rename(QFile::encodeName(link).constData(), QFile::encodeName(m_path).constData()) == 0);

    if (versionsBlocked)
        QVERIFY(QDir().mkpath(QFileInfo(m_root).path()) && writeFile(m_root, "not a folder"));

    QCOMPARE(reg.checkDisk(), Register::Disk::ChangedElsewhere);
    reg.takeDiskAsSeen(); // Overwrite
    Register::WriteReport report;
    const Result<> written = reg.write(&report);
    // Not replaced unless kept first.
    QCOMPARE(written.ok(), !versionsBlocked);
    QCOMPARE(report.fileIntact, versionsBlocked);
    const QList<QByteArray> files = fixture::filesUnder(QFileInfo(m_root).path()) << readFile(notes);
    QVERIFY(files.contains(QByteArray("my notes, nowhere else\n")));
}

void TestVersions::folderSyncFailureKeepsTheOldBytes()
{
    if (!shimLoaded())
        QSKIP("needs the failing-call shim");
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    Register reg = open(m_path);
    const QString kiwi = cardString(QStringLiteral("Kiwi"));
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    QVERIFY(reg.write());
    // Kiwi is only in the file now.
    reg.removeCard(2);
    QVERIFY(reg.storeCard({0, QStringLiteral("Plum"), QString(), true}));
    Register::WriteReport report;
    Result<> written = Result<>::success();
    {
        // The first sync is the new file's, the second the versions
        // folder's; the third, the register's folder's, after the new file
        // has taken the register's name.
        const FailingCall failing("fsync:3:EIO");
        written = reg.write(&report);
    }
    QVERIFY(!written);
    QCOMPARE(readFile(m_path), registerBytes({Apple, cardString(QStringLiteral("Plum"))}));
    QVERIFY(!report.fileIntact);
    QVERIFY(kept(kiwi));
    QVERIFY(reg.hasUnwrittenChanges());
    // The file holds what this program wrote: no other program changed it.
    QCOMPARE(reg.checkDisk(), Register::Disk::AsLastSeen);
    QVERIFY(reg.write());
    QVERIFY(kept(kiwi));
}

void TestVersions::longNameKeepsVersions()
{
    // 244 bytes: the longest names a file system takes, less a little.
    const QString path = m_dir->filePath(QString(122, QChar(0xE9)));
    QVERIFY(writeFile(path, registerBytes({Apple})));
    Register reg = open(path);
    reg.removeCard(1);
    Register::WriteReport report;
    QVERIFY(reg.write(&report));
    QVERIFY(kept(Apple));
    QCOMPARE(reg.versions().list(path).size(), 1);
    QCOMPARE(readFile(report.keptVersion), registerBytes({Apple}));
}

void TestVersions::removedCardOutlivesManySaves()
{
    QVERIFY(writeFile(m_path, registerBytes({Apple, Pear})));
    Register reg = open(m_path);
    reg.removeCard(1);
    QVERIFY(reg.write());
    for (int i = 0; i < 30; ++i) {
        QVERIFY(reg.storeCard({0, QStringLiteral("Card %1").arg(i), QString(), true}));
        QVERIFY(reg.write());
        QVERIFY2(kept(Apple), qPrintable(QStringLiteral("lost after %1 more saves").arg(i + 1)));
    }
    // A card the register holds needs no version: most of them went.
    QVERIFY(reg.versions().list(m_path).size() <= 4);
}

void TestVersions::versionReplacedBetweenSavesIsReadAgain()
{
    // Another program puts other cards under a version's name between two
    // saves of one window: the next save must not take it for the file it
    // knew, whose cards were all in the register.
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    Register reg = open(m_path);
    for (int i = 0; i < 12; ++i) {
        QVERIFY(reg.storeCard({0, QStringLiteral("Card %1").arg(i), QString(), true}));
        QVERIFY(reg.write());
    }
    const QList<PreviousVersions::Version> before = reg.versions().list(m_path);
    QCOMPARE(before.size(), qsizetype(PreviousVersions::NewestKept));
    const QString replaced = before.constLast().path;
    const QString quince = cardString(QStringLiteral("Quince"));
    QVERIFY(writeFile(replaced + QStringLiteral(".new"), registerBytes({quince})));
    QCOMPARE(::rename(QFile::encodeName(replaced + QStringLiteral(".new")).constData(),
                      QFile::encodeName(replaced).constData()),
             0);
    for (int i = 12; i < 16; ++i) {
        QVERIFY(reg.storeCard({0, QStringLiteral("Card %1").arg(i), QString(), true}));
        QVERIFY(reg.write());
        QVERIFY2(kept(quince), qPrintable(QStringLiteral("lost after %1 more saves").arg(i - 11)));
    }
}

void TestVersions::capCountsOnlyWhatStays()
{
    // Eighty same-day versions of a 1 MB register, each holding what the
    // register holds now, and one small version a day before, each with a
    // card nothing else holds. Versions written by an earlier release are
    // named by their time alone.
    const PreviousVersions versions(m_root);
    const QString big = cardString(QStringLiteral("Big"), QString(1024 * 1024, QLatin1Char('b')));
    QVERIFY(writeFile(m_path, registerBytes({big})));
    QVERIFY(versions.keepFile(m_path, PreviousVersions::How::Copy));
    const QString folder = versions.folderFor(m_path);
    const QString first = versions.list(m_path).constFirst().path;
    const QString format = QStringLiteral("yyyyMMdd'T'HHmmss.zzz");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList unique;
    for (int day = 5; day >= 1; --day) {
        unique.append(cardString(QStringLiteral("Day %1").arg(day)));
        QVERIFY(writeFile(QDir(folder).filePath(now.addDays(-day).toString(format) + QStringLiteral(".register")),
                          registerBytes({unique.constLast()})));
    }
    for (int i = 0; i < 80; ++i) {
        const QString name = now.addSecs(-3600).addSecs(i).toString(format) + QStringLiteral(".register");
        // Hard links: one megabyte of disk, eighty megabytes as counted.
        QCOMPARE(::link(QFile::encodeName(first).constData(), QFile::encodeName(QDir(folder).filePath(name)).constData()),
                 0);
    }
    QVERIFY(QFile::remove(first));
    QVERIFY(versions.thinOut(m_path));
    for (const QString &card : std::as_const(unique))
        QVERIFY2(kept(card), qPrintable(card));
}

void TestVersions::otherNamesAndAttributesSurviveASave_data()
{
    QTest::addColumn<bool>("secondName");
    QTest::newRow("one name") << false;
    QTest::newRow("a second hard link") << true;
}

void TestVersions::otherNamesAndAttributesSurviveASave()
{
    QFETCH(bool, secondName);
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    const QByteArray name = QFile::encodeName(m_path);
    if (::setxattr(name.constData(), "user.comment", "keep me", 7, 0) != 0)
        QSKIP("this file system keeps no extended attributes");
    const bool withAcl =
        ::setxattr(name.constData(), "system.posix_acl_access", accessList().constData(), size_t(accessList().size()), 0) == 0;
    const QByteArray acl = attribute(m_path, "system.posix_acl_access");
    const QString shared = m_dir->filePath(QStringLiteral("Recipes-shared"));
    if (secondName)
        QCOMPARE(::link(name.constData(), QFile::encodeName(shared).constData()), 0);

    Register reg = open(m_path);
    reg.removeCard(1);
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}));
    QVERIFY(reg.write());
    const QByteArray now = registerBytes({cardString(QStringLiteral("Kiwi"))});
    QCOMPARE(readFile(m_path), now);
    if (secondName) {
        QCOMPARE(linkCount(m_path), nlink_t(2));
        QCOMPARE(readFile(shared), now);
    }
    QCOMPARE(attribute(m_path, "user.comment"), QByteArray("keep me"));
    if (withAcl)
        QCOMPARE(attribute(m_path, "system.posix_acl_access"), acl);
    QVERIFY(kept(Apple));
}

void TestVersions::killedSaveIsOfferedAtTheNextOpen()
{
    if (!shimLoaded())
        QSKIP("needs the failing-call shim");
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    const QByteArray newBytes = registerBytes({Apple, cardString(QStringLiteral("Kiwi"))});
    const pid_t child = ::fork();
    if (child == 0) {
        Register reg = open(m_path);
        if (!reg.storeCard({0, QStringLiteral("Kiwi"), QString(), true}))
            ::_exit(1);
        // Killed once the new file is whole beside the register, before it
        // takes the register's name.
        qputenv("PINAFILE_FAIL", "rename:1:EIO:kill");
        (void)reg.write();
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QCOMPARE(readFile(m_path), registerBytes({Apple}));
    const QStringList beside = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(beside.size(), 2);

    // The next open finds it as an interrupted save, and leaves nothing else.
    Register reg = open(m_path);
    const QString interrupted = reg.versions().unfinished(m_path);
    QVERIFY(!interrupted.isEmpty());
    QCOMPARE(readFile(interrupted), newBytes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Recipes")});
}

void TestVersions::versionsFollowTheOrderTheyWereKept()
{
    // Ten saves with the clock a year ahead, then the clock put right.
    QDateTime now = QDateTime::currentDateTimeUtc().addYears(1);
    PreviousVersions versions(m_root);
    versions.setClock([&now] { return now; });
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    Register reg = open(m_path, versions);
    for (int i = 0; i < 10; ++i) {
        QVERIFY(reg.storeCard({0, QStringLiteral("Ahead %1").arg(i), QString(), true}));
        QVERIFY(reg.write());
    }
    now = now.addYears(-1);
    const Result<int> fig = reg.storeCard({0, QStringLiteral("Fig"), QString(), true});
    QVERIFY(fig);
    QVERIFY(reg.write());
    reg.removeCard(*fig);
    QVERIFY(reg.write());
    QVERIFY(reg.storeCard({0, QStringLiteral("Plum"), QString(), true}));
    Register::WriteReport report;
    QVERIFY(reg.write(&report));

    QVERIFY(kept(cardString(QStringLiteral("Fig"))));
    const QList<PreviousVersions::Version> listed = reg.versions().list(m_path);
    QCOMPARE(listed.constFirst().path, report.keptVersion);
    // The time is the clock's, for display.
    QCOMPARE(listed.constFirst().kept, now);
}

void TestVersions::settlingNeverFailsOnASharedMoment()
{
    // An interrupted save and an ordinary version kept in one millisecond.
    const QDateTime moment = QDateTime::currentDateTimeUtc();
    PreviousVersions versions(m_root);
    versions.setClock([moment] { return moment; });
    const QByteArray interrupted = registerBytes({Apple, Pear});
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    QVERIFY(versions.keepBytes(m_path, interrupted, true));
    QVERIFY(versions.keepFile(m_path, PreviousVersions::How::LinkOrCopy));

    QVERIFY(versions.settleUnfinished(m_path));
    QVERIFY(versions.unfinished(m_path).isEmpty());
    QList<QByteArray> contents;
    for (const PreviousVersions::Version &version : versions.list(m_path))
        contents.append(readFile(version.path));
    QCOMPARE(contents.size(), 2);
    QVERIFY(contents.contains(interrupted));
    QVERIFY(contents.contains(registerBytes({Apple})));
}

void TestVersions::saveThatKeepsNoVersionSaysWhy_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::newRow("a file in the versions folder's place") << QStringLiteral("folder");
    QTest::newRow("a file in the data folder's place") << QStringLiteral("data");
    QTest::newRow("a data folder that takes no new files") << QStringLiteral("unwritable");
}

void TestVersions::saveThatKeepsNoVersionSaysWhy()
{
    QFETCH(QString, blocked);
    // A shared folder, so that the register itself can still be written.
    QTemporaryDir shared(QStringLiteral("/tmp/pinafile-XXXXXX"));
    QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 0777) == 0);
    const QString path = shared.filePath(QStringLiteral("Recipes"));
    const QString root = shared.filePath(QStringLiteral("data/Previous versions"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(writeFile(path, registerBytes({Apple})));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    const PreviousVersions versions(root);
    if (blocked == QStringLiteral("folder"))
        QVERIFY(writeFile(versions.folderFor(path), "not a folder"));
    if (blocked == QStringLiteral("data"))
        QVERIFY(QDir(root).removeRecursively() && writeFile(root, "not a folder"));
    Register reg = open(path, versions);
    reg.removeCard(1);
    Register::WriteReport report;
    Result<> written = Result<>::success();
    {
        fixture::AsNobody nobody;
        if (blocked == QStringLiteral("unwritable") && (!nobody.works() || ::getuid() != 0))
            QSKIP("needs root to drop to another user");
        written = reg.write(&report);
    }
    // The save goes on: the cards in memory matter most.
    QVERIFY2(written, qPrintable(written.error()));
    QCOMPARE(readFile(path), QByteArray());
    QVERIFY(report.keptVersion.isEmpty());
    QVERIFY2(report.versionNotKept.contains(QStringLiteral("Previous versions")), qPrintable(report.versionNotKept));
}

// Versions holding only cards the register still has are thinned down to
// the newest few, and exactly that many stay.
void TestVersions::newestVersionsStayWhenNothingElseIsNeeded()
{
    const PreviousVersions versions(m_root);
    QVERIFY(writeFile(m_path, registerBytes({Apple, Pear})));
    const QList<QByteArray> saves{registerBytes({Apple}), registerBytes({Pear}), registerBytes({Apple, Pear}),
                                  registerBytes({Pear, Apple})};
    for (const QByteArray &bytes : saves)
        QVERIFY(versions.keepBytes(m_path, bytes));
    QVERIFY(versions.thinOut(m_path));
    const QList<PreviousVersions::Version> left = versions.list(m_path);
    QCOMPARE(left.size(), qsizetype(PreviousVersions::NewestKept));
    for (qsizetype i = 0; i < left.size(); ++i)
        QCOMPARE(readFile(left.at(i).path), saves.at(saves.size() - 1 - i));
}

void TestVersions::keptCopyIsOnDiskBeforeItCounts_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::newRow("the copy's own sync") << QByteArray("fsync:1:EIO");
    QTest::newRow("the folder's sync after its name") << QByteArray("fsync:2:EIO");
}

// A copy whose bytes or whose name may still be lost at a power cut is not
// reported as kept.
void TestVersions::keptCopyIsOnDiskBeforeItCounts()
{
    QFETCH(QByteArray, failing);
    if (!shimLoaded())
        QSKIP("needs the failing-call shim");
    const PreviousVersions versions(m_root);
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    // The folder exists before the shim counts, so only the copy's calls do.
    QVERIFY(versions.keepBytes(m_path, registerBytes({Apple})));
    Result<QString> kept = QString();
    {
        const FailingCall failingCall(failing);
        kept = versions.keepBytes(m_path, registerBytes({Pear}));
    }
    QVERIFY(!kept);
    QVERIFY(!kept.error().isEmpty());
}

QTEST_GUILESS_MAIN(TestVersions)
#include "test_versions.moc"
