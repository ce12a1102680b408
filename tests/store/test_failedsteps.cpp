// A write that fails part way says what it left of the old file, and the
// bytes on disk bear it out: a failure at each step of a save is reported,
// never swallowed, with the old state it really left.
#include "fixture.h"
#include "store/files.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/xattr.h>

using namespace fixture;

Q_DECLARE_METATYPE(OldState)

namespace {
const QByteArray OldBytes = QByteArrayLiteral("Old\xC6kept\r");
// Larger than the old bytes, so that half of them written still changes
// the file's start.
const QByteArray NewBytes = QByteArrayLiteral("New\xC6") + QByteArray(4096, 'n') + '\r';
const FileCodes RegisterCodes{filecodes::RegisterType, filecodes::Creator};

// What the file holds must be what the failure says it left.
void checkDiskMatches(const Result<> &result, OldState expected, const QString &path)
{
    QVERIFY(!result.ok());
    QVERIFY(!result.error().isEmpty());
    QCOMPARE(result.oldState(), expected);
    const QByteArray onDisk = readFile(path);
    if (expected == OldState::Intact)
        QCOMPARE(onDisk, OldBytes);
    else
        QVERIFY(onDisk != OldBytes);
}
} // namespace

class TestFailedSteps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void atomicSave_data();
    void atomicSave();
    void inPlaceWrite_data();
    void inPlaceWrite();
    void failedAttributeCopyIsReported();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestFailedSteps::init()
{
    QVERIFY2(shimLoaded(), "the failing-call shim is not preloaded");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Recipes"));
    QVERIFY(writeFile(m_path, OldBytes));
}

void TestFailedSteps::atomicSave_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<OldState>("left");
    QTest::newRow("writing the new file") << QByteArray("write:1:ENOSPC:short") << OldState::Intact;
    QTest::newRow("syncing the new file") << QByteArray("fsync:1:EIO") << OldState::Intact;
    QTest::newRow("naming the new file") << QByteArray("linkat:1:EIO") << OldState::Intact;
    QTest::newRow("the rename") << QByteArray("rename:1:EIO") << OldState::Intact;
    // The new file has the name; only its durability is in doubt.
    QTest::newRow("syncing the folder") << QByteArray("fsync:2:EIO") << OldState::Changed;
}

void TestFailedSteps::atomicSave()
{
    QFETCH(QByteArray, failing);
    QFETCH(OldState, left);
    Result<> saved = Result<>::success();
    {
        const FailingCall failingCall(failing);
        saved = files::saveAtomically(m_path, NewBytes, RegisterCodes);
    }
    checkDiskMatches(saved, left, m_path);
    if (left == OldState::Changed)
        QCOMPARE(readFile(m_path), NewBytes);
    // No temporary stays beside the file, whatever step failed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Recipes")});
}

void TestFailedSteps::inPlaceWrite_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<OldState>("left");
    QTest::newRow("no byte written") << QByteArray("write:1:EIO") << OldState::Intact;
    QTest::newRow("half written") << QByteArray("write:1:ENOSPC:short") << OldState::Changed;
    QTest::newRow("written, not synced") << QByteArray("fsync:1:EIO") << OldState::Changed;
}

void TestFailedSteps::inPlaceWrite()
{
    QFETCH(QByteArray, failing);
    QFETCH(OldState, left);
    Result<> written = Result<>::success();
    {
        const FailingCall failingCall(failing);
        written = files::writeInPlace(m_path, NewBytes);
    }
    checkDiskMatches(written, left, m_path);
    if (failing.startsWith("write:1:ENOSPC"))
        QVERIFY(readFile(m_path).startsWith(NewBytes.left(OldBytes.size())));
}

void TestFailedSteps::failedAttributeCopyIsReported()
{
    // Another program's attribute goes with the new file, or the save fails.
    const QByteArray name = QFile::encodeName(m_path);
    if (::setxattr(name.constData(), "user.other.tag", "red", 3, 0) != 0)
        QSKIP("this file system keeps no extended attributes");
    Result<> saved = Result<>::success();
    {
        // No codes to set: the first attribute set is the copy.
        const FailingCall failingCall("fsetxattr:1:EIO");
        saved = files::saveAtomically(m_path, NewBytes, FileCodes{});
    }
    checkDiskMatches(saved, OldState::Intact, m_path);
    QVERIFY2(saved.error().contains(QStringLiteral("user.other.tag")), qPrintable(saved.error()));
    char value[8] = {};
    QCOMPARE(::getxattr(name.constData(), "user.other.tag", value, sizeof value), ssize_t(3));
}

QTEST_GUILESS_MAIN(TestFailedSteps)
#include "test_failedsteps.moc"
