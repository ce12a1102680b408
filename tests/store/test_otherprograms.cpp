// Other programs writing the register while this one saves it: a change
// made at any moment before the new bytes take the file's name is kept as
// a previous version and reported, never overwritten unseen.
#include "fixture.h"
#include "store/register.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using fixture::cardString;
using fixture::filesUnder;
using fixture::readFile;
using fixture::registerBytes;
using fixture::shimLoaded;
using fixture::writeFile;

namespace {
const QString Apple = cardString(QStringLiteral("Apple"), QStringLiteral("red"));
const QString Kiwi = cardString(QStringLiteral("Kiwi"), QStringLiteral("green"));
const QString Pear = cardString(QStringLiteral("Pear"), QStringLiteral("theirs"));
const QString Phone = cardString(QStringLiteral("Phone"), QStringLiteral("appended"));

ino_t inodeOf(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 ? info.st_ino : 0;
}

// The other program, in a process of its own: waits until the save pauses
// at the call the shim was told, then replaces the register by a rename or
// appends a card to it, and lets the save go on. Exits 0 when it changed
// the file before the save's rename, 2 when the save paused after it, 3
// when the save never paused.
[[noreturn]] void otherProgram(const QByteArray &go, const QByteArray &path, const QByteArray &change)
{
    ::unsetenv("PINAFILE_FAIL");
    const ino_t before = inodeOf(path);
    const QByteArray waiting = go + ".waiting";
    // The shim names the call once it waits; the name may lag the file.
    char call[32] = {};
    for (int waited = 0;; ++waited) {
        if (waited > 20000)
            ::_exit(3);
        ::usleep(500);
        const int fd = ::open(waiting.constData(), O_RDONLY);
        const bool named = fd >= 0 && ::read(fd, call, sizeof call - 1) > 0;
        if (fd >= 0)
            ::close(fd);
        if (named)
            break;
    }
    // The rename itself is the one moment left: the save has looked.
    const bool beforeRename = inodeOf(path) == before && std::strcmp(call, "rename") != 0;
    if (beforeRename && change == "replace") {
        const QByteArray theirs = path + ".theirs";
        const QByteArray bytes = registerBytes({Pear});
        const int fd = ::open(theirs.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
            || ::rename(theirs.constData(), path.constData()) != 0)
            ::_exit(1);
        ::close(fd);
    } else if (beforeRename) {
        const QByteArray bytes = registerBytes({Phone});
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            ::_exit(1);
        ::close(fd);
    }
    ::close(::open(go.constData(), O_WRONLY | O_CREAT, 0600));
    ::_exit(beforeRename ? 0 : 2);
}
} // namespace

class TestOtherPrograms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void changeWhileSaving_data();
    void changeWhileSaving();
    void mergeKeepsBothProgramsWork();
    void mergeBeyondTheCapacityRescuesTheRest();

private:
    Register opened(const QStringList &cards) const;
    void appendElsewhere(const QString &cardString) const;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QString m_root;
};

void TestOtherPrograms::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Recipes"));
    m_root = m_dir->filePath(QStringLiteral("data/Previous versions"));
    qunsetenv("PINAFILE_FAIL");
}

void TestOtherPrograms::changeWhileSaving_data()
{
    // Every file call a save makes between the window's last look at the
    // disk and the moment its new bytes replace the file's: 7 for an
    // atomic save, 8 before the first write of one in place (a register
    // with a second name is rewritten in place).
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<int>("call");
    for (const bool inPlace : {false, true}) {
        for (const char *change : {"replace", "append"}) {
            for (int call = 1; call <= (inPlace ? 8 : 7); ++call) {
                QTest::addRow("%s, %s at call %d", inPlace ? "in place" : "atomic", change, call)
                    << inPlace << QByteArray(change) << call;
            }
        }
    }
}

void TestOtherPrograms::changeWhileSaving()
{
    QFETCH(bool, inPlace);
    QFETCH(QByteArray, change);
    QFETCH(int, call);
    if (!shimLoaded())
        QSKIP("needs the failing-call shim");
    QVERIFY(writeFile(m_path, registerBytes({Apple})));
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(m_path + QStringLiteral(" shared")).constData()) == 0);
    Register reg{PreviousVersions(m_root)};
    Result<RegisterSnapshot> snapshotRead = Register::read(m_path);
    QVERIFY(snapshotRead);
    RegisterSnapshot snapshot = std::move(snapshotRead).value();
    reg.adopt(std::move(snapshot));
    // A first save makes the versions folder, so the calls counted below
    // are those of every later save.
    QVERIFY(reg.storeCard({1, QStringLiteral("Apple"), QStringLiteral("red"), true}));
    QVERIFY(reg.write());
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QStringLiteral("green"), true}));
    QCOMPARE(reg.checkDisk(), Register::Disk::AsLastSeen);

    const QByteArray go = QFile::encodeName(m_dir->filePath(QStringLiteral("go")));
    const pid_t other = ::fork();
    if (other == 0)
        otherProgram(go, QFile::encodeName(m_path), change);
    Register::WriteReport report;
    Result<> written = Result<>::success();
    {
        const fixture::FailingCall pause("any:" + QByteArray::number(call) + ":pause:" + go);
        written = reg.write(&report);
    }
    int status = 0;
    QCOMPARE(::waitpid(other, &status, 0), other);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    QVERIFY2(written, qPrintable(written.error()));
    QCOMPARE(readFile(m_path), registerBytes({Apple, Kiwi}));
    const QByteArray theirs =
        change == "replace" ? registerBytes({Pear}) : registerBytes({Apple}) + registerBytes({Phone});
    QVERIFY2(filesUnder(m_root).contains(theirs), "the other program's change is in no file");
    // And the window can say where.
    QVERIFY(!report.otherChangeKeptAt.isEmpty());
    QCOMPARE(readFile(report.otherChangeKeptAt), theirs);
    QCOMPARE(reg.checkDisk(), Register::Disk::AsLastSeen);
}

Register TestOtherPrograms::opened(const QStringList &cards) const
{
    if (!writeFile(m_path, registerBytes(cards)))
        qFatal("the fixture register cannot be written");
    Register reg{PreviousVersions(m_root)};
    Result<RegisterSnapshot> snapshotRead = Register::read(m_path);
    if (!snapshotRead)
        qFatal("the fixture register cannot be read");
    RegisterSnapshot snapshot = std::move(snapshotRead).value();
    reg.adopt(std::move(snapshot));
    return reg;
}

void TestOtherPrograms::appendElsewhere(const QString &cardString) const
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write(registerBytes({cardString})) > 0);
}

void TestOtherPrograms::mergeKeepsBothProgramsWork()
{
    Register reg = opened({Apple, Pear});
    reg.removeCard(1);
    QVERIFY(reg.storeCard({0, QStringLiteral("Kiwi"), QStringLiteral("green"), true}));
    appendElsewhere(Phone);
    QCOMPARE(reg.checkDisk(), Register::Disk::ChangedElsewhere);

    Result<Register::Merge> done = reg.mergeWithDisk();
    QVERIFY(done);
    Register::Merge merged = std::move(done).value();
    QCOMPARE(registermerge::liveCards(reg.cards()), (QList<QString>{Pear, Phone, Kiwi}));
    QCOMPARE(merged.report.removed, QStringList{QStringLiteral("Apple")});
    QCOMPARE(merged.report.added, QStringList{QStringLiteral("Kiwi")});
    QCOMPARE(merged.report.addedThere, QStringList{QStringLiteral("Phone")});
    QVERIFY(merged.description.contains(QStringLiteral("Phone")));
    QVERIFY(merged.leftOver.isEmpty());
    // Nothing that was only in memory is in no file, should the merge be
    // wrong.
    QCOMPARE(readFile(merged.keptAt), registerBytes({Pear, Kiwi}));
    QVERIFY(reg.hasUnwrittenChanges());
    QCOMPARE(reg.checkDisk(), Register::Disk::AsLastSeen);
    QVERIFY(reg.write());
    QCOMPARE(readFile(m_path), registerBytes({Pear, Phone, Kiwi}));

    // The next merge starts from what was written.
    reg.removeCard(1);
    appendElsewhere(cardString(QStringLiteral("Plum")));
    done = reg.mergeWithDisk();
    QVERIFY(done);
    merged = std::move(done).value();
    QCOMPARE(registermerge::liveCards(reg.cards()), (QList<QString>{Phone, Kiwi, cardString(QStringLiteral("Plum"))}));
    QCOMPARE(merged.report.removed, QStringList{QStringLiteral("Pear")});
}

void TestOtherPrograms::mergeBeyondTheCapacityRescuesTheRest()
{
    QStringList cards;
    for (int i = 0; i < 998; ++i)
        cards.append(cardString(QStringLiteral("Card %1").arg(i)));
    Register reg = opened(cards);
    QVERIFY(reg.storeCard({0, QStringLiteral("Mine"), QString(), true}));
    appendElsewhere(cardString(QStringLiteral("Theirs")));

    Result<Register::Merge> done = reg.mergeWithDisk();
    QVERIFY(done);
    Register::Merge merged = std::move(done).value();
    QCOMPARE(reg.cards().PostCnt, 999);
    QCOMPARE(merged.leftOver, QList<QString>{cardString(QStringLiteral("Mine"))});
    QCOMPARE(readFile(merged.leftOverRescue.registerPath), registerBytes({cardString(QStringLiteral("Mine"))}));
    QVERIFY(merged.description.contains(merged.leftOverRescue.registerPath));
}

QTEST_GUILESS_MAIN(TestOtherPrograms)
#include "test_otherprograms.moc"
