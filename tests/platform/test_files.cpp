/*
 * Tests atomic saving, in-place writing and reading and writing of type and creator codes, each in
 * a fresh temporary folder. Codes are checked both when stored as extended attributes and when
 * inferred from file content alone. Some tests inject failures of system calls through FailingCall
 * and need its library preloaded, which shimLoaded checks first. Data-driven tests pair a _data
 * slot with the slot of the same name, and each row runs once.
 */
#include "support/failingcall.h"
#include "store/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// Returns a marker instead of an empty array when the file cannot be opened, so a missing file
// never compares equal to an expected empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

// Writes directly rather than through saveAtomically, so the file gets no extended attributes. It
// succeeds only if every byte was written.
bool writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// listxattr returns the total length of the attribute names, so any positive value means at least
// one attribute exists; zero or an error counts as none.
bool hasAttributes(const QString &path)
{
    char names[256];
    return ::listxattr(QFile::encodeName(path).constData(), names, sizeof names) > 0;
}

// Hidden and system entries are included, so a leftover temporary with a dot name would still show
// up in the listing.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Its first line holds the 0xC6 byte, so readCodes reports register codes from the content alone,
// which halfMarkedFileReadFromItsContent relies on.
const QByteArray OldBytes = QByteArrayLiteral("Old\xC6the register as it was\r");
const FileCodes RegisterCodes{filecodes::RegisterType, filecodes::Creator};

// The reason, empty on success, as the tests compare it.
QString save(const QString &path, const QByteArray &bytes, const FileCodes &codes = {})
{
    const Result<> result = files::saveAtomically(path, bytes, codes);
    return result ? QString() : result.error();
}

// Reads at most 16 bytes. A missing attribute, or any other getxattr error, gives an empty array.
QByteArray attribute(const QString &path, const char *name)
{
    char value[16];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return size < 0 ? QByteArray() : QByteArray(value, size);
}


// If the library is not preloaded, fdatasync on standard output runs for real and does not fail
// with EIO, so the result is false.
bool shimLoaded()
{
    const FailingCall failing("fdatasync:1:EIO");
    return ::fdatasync(STDOUT_FILENO) != 0 && errno == EIO;
}
} // namespace

// QTest runs each private slot as a test function and calls init before every one of them.
class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void writesAndReplaces();
    void unwritableFolderKeepsTheOldFile();
    void failureWithoutPermissionToBlame_data();
    void failureWithoutPermissionToBlame();
    void failureMidWriteKeepsTheOldFile();

    void codesWrittenReadBack();
    void codesFromContent_data();
    void codesFromContent();
    void copiedRegisterStillRecognised();
    void saveMarksTheNewFileWithItsCodes();
    void failingCallFailsTheSave_data();
    void failingCallFailsTheSave();
    void halfMarkedFileReadFromItsContent();
    void filesLikeTemporariesLeftAlone();
    void vanishedFolderNotRecreated();
    void unreadableFileHasNoCodes();

private:
    // Replaced in init, so the previous folder is removed and no test sees files left by another.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failed QVERIFY in init fails the test function that follows it.
    QVERIFY(m_dir->isValid());
}

void TestFiles::writesAndReplaces()
{
    const QString target = path(QStringLiteral("Recipes"));
    QCOMPARE(save(target, OldBytes), QString());
    QCOMPARE(readBytes(target), OldBytes);

    // A shorter file leaves no tail of the longer one behind.
    QCOMPARE(save(target, QByteArrayLiteral("New\xC6\r")), QString());
    QCOMPARE(readBytes(target), QByteArray("New\xC6\r"));
    // An empty save must still leave an existing file, since readBytes would return its marker for
    // a missing one.
    QCOMPARE(save(target, QByteArray()), QString());
    QCOMPARE(readBytes(target), QByteArray());
    // Only the target remains, so no temporary file survived the three saves.
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Recipes")});

    // So does a write into the file itself.
    QCOMPARE(save(target, OldBytes), QString());
    QVERIFY(files::writeInPlace(target, QByteArrayLiteral("In\xC6\r")));
    QCOMPARE(readBytes(target), QByteArray("In\xC6\r"));
}

void TestFiles::unwritableFolderKeepsTheOldFile()
{
    const QString folder = path(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/Recipes");
    QVERIFY(writePlain(target, OldBytes));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    // Gives the owner write access back so QTemporaryDir can delete the folder, even when a check
    // below returns early.
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });

    // If a file can still be created, permissions do not bind this user, and the failure this test
    // needs cannot happen.
    QFile probe(folder + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QSKIP("Folder permissions do not stop this user (running as root); the other failure cases still run.");
    }

    const QString reason = save(target, QByteArrayLiteral("New\xC6\r"));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(readBytes(target), OldBytes);
    // A failed save must not leave its temporary file in the folder.
    QCOMPARE(entries(folder), QStringList{QStringLiteral("Recipes")});
}

void TestFiles::failureWithoutPermissionToBlame_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent is a regular file") << QStringLiteral("plain/Recipes");
    QTest::newRow("parent does not exist") << QStringLiteral("missing/Recipes");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
    // An absolute path is used as it stands, not placed in the temporary folder.
    QTest::newRow("kernel file system") << QStringLiteral("/proc/version");
}

void TestFiles::failureWithoutPermissionToBlame()
{
    QFETCH(QString, name);
    QVERIFY(writePlain(path(QStringLiteral("plain")), OldBytes));
    QVERIFY(QDir().mkdir(path(QStringLiteral("folder"))));
    const QString target = QDir::isAbsolutePath(name) ? name : path(name);

    QVERIFY(!save(target, QByteArrayLiteral("New\xC6\r")).isEmpty());
    QCOMPARE(readBytes(path(QStringLiteral("plain"))), OldBytes);
    QVERIFY(QFileInfo(path(QStringLiteral("folder"))).isDir());
    // Besides the two fixtures, nothing was created in any of the cases.
    QCOMPARE(entries(m_dir->path()), (QStringList{QStringLiteral("folder"), QStringLiteral("plain")}));
}

void TestFiles::failureMidWriteKeepsTheOldFile()
{
    // A file size limit fails the write after it began, as a full disk
    // would; it binds root too.
    const QString target = path(QStringLiteral("Recipes"));
    QVERIFY(writePlain(target, OldBytes));
    // 256 KiB against a limit of 4096 bytes, so the write fails partway through.
    const QByteArray big(256 * 1024, 'x');

    struct rlimit previous;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ would end the process. Ignored, the write instead fails with an error
    // that save reports.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString reason = save(target, big);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!reason.isEmpty());
    QCOMPARE(readBytes(target), OldBytes);
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Recipes")});
}

void TestFiles::codesWrittenReadBack()
{
    const QString target = path(QStringLiteral("Settings"));
    // Content that alone would read as no codes at all.
    QVERIFY(writePlain(target, QByteArrayLiteral("10\r20\r")));
    QVERIFY(files::writeCodes(target, {filecodes::PreferencesType, filecodes::Creator}));
    bool readable = false;
    const FileCodes codes = files::readCodes(target, &readable);
    QVERIFY(readable);
    QCOMPARE(codes.type, QByteArray("pref"));
    QCOMPARE(codes.creator, QByteArray("PnFl"));

    // Writing codes again replaces the earlier pair.
    QVERIFY(files::writeCodes(target, {filecodes::RegisterType, filecodes::Creator}));
    QCOMPARE(files::readCodes(target).type, QByteArray("DATA"));
    // Codes cannot be written to a file that does not exist.
    QVERIFY(!files::writeCodes(path(QStringLiteral("absent")), {filecodes::RegisterType, filecodes::Creator}));
}

void TestFiles::codesFromContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("creator");
    // The eight-byte signature rows expect the W8BN and MSWD codes.
    const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");

    QTest::newRow("empty file") << QByteArray() << QByteArray("DATA") << QByteArray("PnFl");
    QTest::newRow("first line holds the delta")
        << QByteArray("Apple\xC6Red\rPear\xC6\r") << QByteArray("DATA") << QByteArray("PnFl");
    // A line ended by LF counts, as well as one ended by CR.
    QTest::newRow("delta alone, LF ended") << QByteArray("\xC6\nmore") << QByteArray("DATA") << QByteArray("PnFl");
    QTest::newRow("delta only on the second line") << QByteArray("title\rA\xC6x\r") << QByteArray() << QByteArray();
    QTest::newRow("plain text") << QByteArray("hello\r") << QByteArray() << QByteArray();
    // Five bytes are needed because the literal holds a NUL, and a NUL anywhere rules out the
    // register codes.
    QTest::newRow("NUL byte") << QByteArray("A\xC6x\0y", 5) << QByteArray() << QByteArray();
    // 8 signature bytes plus 504 zero bytes make 512 before the register-like text. The signature
    // still decides the codes.
    QTest::newRow("compound document")
        << signature + QByteArray(504, '\0') + "A\xC6" << QByteArray("W8BN") << QByteArray("MSWD");
    // Seven of the eight signature bytes match no rule.
    QTest::newRow("signature cut short") << signature.left(7) << QByteArray() << QByteArray();
    // The first line runs past 200 KiB, yet the byte near its start is enough to give the register
    // codes.
    QTest::newRow("register larger than what is sniffed")
        << QByteArray("Big\xC6") + QByteArray(200 * 1024, 'y') + "\r" << QByteArray("DATA") << QByteArray("PnFl");
}

void TestFiles::codesFromContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, creator);
    const QString target = path(QStringLiteral("dropped"));
    QVERIFY(writePlain(target, content));
    // Makes sure the codes below come from content and not from attributes.
    QVERIFY(!hasAttributes(target));
    bool readable = false;
    const FileCodes codes = files::readCodes(target, &readable);
    QVERIFY(readable);
    QCOMPARE(codes.type, type);
    QCOMPARE(codes.creator, creator);
}

void TestFiles::copiedRegisterStillRecognised()
{
    const QString original = path(QStringLiteral("Recipes"));
    QCOMPARE(save(original, OldBytes), QString());
    QVERIFY(files::writeCodes(original, {filecodes::RegisterType, filecodes::Creator}));
    const QString copy = path(QStringLiteral("Recipes copy"));
    QVERIFY(QFile::copy(original, copy));
    // Checked rather than assumed: if the copy carried the attributes, the codes would come from
    // them and not from content.
    QVERIFY2(!hasAttributes(copy), "the copy kept its attributes, so the content rule is not exercised");
    const FileCodes codes = files::readCodes(copy);
    QCOMPARE(codes.type, QByteArray("DATA"));
    QCOMPARE(codes.creator, QByteArray("PnFl"));
}

void TestFiles::saveMarksTheNewFileWithItsCodes()
{
    // The rename of a save drops the attributes of the file it replaces;
    // the new file must come with its own.
    const QString target = path(QStringLiteral("Pinafile Preferences"));
    QCOMPARE(save(target, QByteArrayLiteral("1\r2\r"), {filecodes::PreferencesType, filecodes::Creator}), QString());
    // The whole pair is compared, so a lost creator would fail as well as a lost type.
    QCOMPARE(files::readCodes(target), (FileCodes{filecodes::PreferencesType, filecodes::Creator}));
    QCOMPARE(save(target, QByteArrayLiteral("3\r4\r"), {filecodes::PreferencesType, filecodes::Creator}), QString());
    QCOMPARE(files::readCodes(target), (FileCodes{filecodes::PreferencesType, filecodes::Creator}));
    QCOMPARE(readBytes(target), QByteArray("3\r4\r"));
}

void TestFiles::failingCallFailsTheSave_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<QString>("reason");
    // False only where the failure comes after the rename, so the new content is already in place.
    QTest::addColumn<bool>("oldFileKept");
    QTest::newRow("file sync") << QByteArray("fsync:1:EIO") << QStringLiteral("Input/output error") << true;
    // The "short" suffix makes the write succeed partially before the failing one.
    QTest::newRow("short write, then a full disk")
        << QByteArray("write:1:ENOSPC:short") << QStringLiteral("No space left on device") << true;
    QTest::newRow("quota") << QByteArray("write:1:EDQUOT") << QStringLiteral("Disk quota exceeded") << true;
    // The rename is done by then; what is not durable is still a failure.
    QTest::newRow("folder sync") << QByteArray("fsync:2:EIO") << QStringLiteral("Input/output error") << false;
}

void TestFiles::failingCallFailsTheSave()
{
    QFETCH(QByteArray, failing);
    QFETCH(QString, reason);
    QFETCH(bool, oldFileKept);
    // Without the preload, FailingCall has no effect and none of the expected failures would
    // happen.
    QVERIFY2(shimLoaded(), "the failing-call shim is not preloaded");
    const QString target = path(QStringLiteral("Recipes"));
    // The first save sets codes, so the check below can show they survive the failed save.
    QCOMPARE(save(target, OldBytes, RegisterCodes), QString());
    const QByteArray newBytes = QByteArrayLiteral("New\xC6") + QByteArray(100000, 'n') + '\r';
    QString error;
    {
        const FailingCall failingCall(failing);
        error = save(target, newBytes, RegisterCodes);
    }
    QCOMPARE(error, reason);
    QCOMPARE(readBytes(target), oldFileKept ? OldBytes : newBytes);
    // Every row expects the register codes. Either the old file is kept with its attributes, or
    // the new one was marked before the rename.
    QCOMPARE(files::readCodes(target), RegisterCodes);
    // No temporary file is left behind, whichever call failed.
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Recipes")});
}

void TestFiles::halfMarkedFileReadFromItsContent()
{
    QVERIFY2(shimLoaded(), "the failing-call shim is not preloaded");
    const QString target = path(QStringLiteral("Recipes"));
    {
        // The second code cannot be set: the file gets neither.
        const FailingCall failingCall("fsetxattr:2:EIO");
        QCOMPARE(save(target, OldBytes, RegisterCodes), QString());
    }
    QCOMPARE(attribute(target, "user.pinafile.type"), QByteArray());
    QCOMPARE(attribute(target, "user.pinafile.creator"), QByteArray());
    // With no attributes, the codes come from the content of OldBytes.
    QCOMPARE(files::readCodes(target), RegisterCodes);

    // Half a pair left by another writer counts as no marking.
    const QByteArray name = QFile::encodeName(target);
    // A type without a creator is ignored, so the content still decides.
    QCOMPARE(::setxattr(name.constData(), "user.pinafile.type", "DATA", 4, 0), 0);
    QCOMPARE(files::readCodes(target), RegisterCodes);
    QCOMPARE(::setxattr(name.constData(), "user.pinafile.type", "TEXT", 4, 0), 0);
    QCOMPARE(files::readCodes(target), RegisterCodes);
    // Truncating in place keeps the stray type attribute. With content that is not a register, the
    // codes are empty even so.
    QVERIFY(writePlain(target, QByteArrayLiteral("not a register\r")));
    QVERIFY(files::readCodes(target).isEmpty());
}

void TestFiles::filesLikeTemporariesLeftAlone()
{
    const QString target = path(QStringLiteral("Recipes"));
    QCOMPARE(save(target, OldBytes, RegisterCodes), QString());
    // Each leftover gets the given age through its modification time. Codes are added only after
    // the file is closed.
    const auto leftover = [&](const QString &name, const FileCodes &codes, qint64 ageSeconds) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(OldBytes);
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        file.close();
        if (!codes.isEmpty())
            QVERIFY(files::writeCodes(file.fileName(), codes));
    };
    leftover(QStringLiteral("Recipes.QwErTy"), RegisterCodes, 3600);
    leftover(QStringLiteral("Recipes.ZyXwVu"), RegisterCodes, 3600 * 24 * 30);
    // Perhaps a save under way in another program.
    leftover(QStringLiteral("Recipes.AbCdEf"), RegisterCodes, 0);
    // The user's own files that merely look alike.
    leftover(QStringLiteral("Recipes.backup"), {}, 3600);
    leftover(QStringLiteral("Recipes.BackUp"), {filecodes::PreferencesType, filecodes::Creator}, 3600);
    leftover(QStringLiteral("Soups.QwErTy"), RegisterCodes, 3600);
    leftover(QStringLiteral("Recipes.QwErTyU"), RegisterCodes, 3600);

    // This save must delete none of the leftovers, whatever their name, codes or age.
    QCOMPARE(save(target, QByteArrayLiteral("New\xC6\r"), RegisterCodes), QString());
    QStringList left = entries(m_dir->path());
    // Sorted so the comparison does not depend on listing order.
    left.sort();
    // Name, codes and age prove nothing: every one of them may be the user's.
    QCOMPARE(left, (QStringList{QStringLiteral("Recipes"), QStringLiteral("Recipes.AbCdEf"),
                                QStringLiteral("Recipes.BackUp"), QStringLiteral("Recipes.QwErTy"),
                                QStringLiteral("Recipes.QwErTyU"), QStringLiteral("Recipes.ZyXwVu"),
                                QStringLiteral("Recipes.backup"), QStringLiteral("Soups.QwErTy")}));
}

void TestFiles::vanishedFolderNotRecreated()
{
    const QString folder = path(QStringLiteral("Drive"));
    const QString target = folder + QStringLiteral("/Recipes");
    const Result<> failed = files::saveAtomically(target, OldBytes, RegisterCodes);
    QVERIFY(!failed);
    // The error message names the missing folder, so the user can tell what is gone.
    QVERIFY2(failed.error().contains(folder), qPrintable(failed.error()));
    // By default a missing folder is reported, not created.
    QVERIFY(!QFileInfo::exists(folder));

    // A standard folder of the user's may be created when it is missing.
    QVERIFY(files::saveAtomically(target, OldBytes, RegisterCodes, MissingFolder::Create));
    QCOMPARE(readBytes(target), OldBytes);
}

void TestFiles::unreadableFileHasNoCodes()
{
    // Preset to true, so the check shows that readCodes clears it for a missing file.
    bool readable = true;
    QVERIFY(files::readCodes(path(QStringLiteral("absent")), &readable).isEmpty());
    QVERIFY(!readable);
}

// No QCoreApplication is created, as these tests need no event loop.
QTEST_APPLESS_MAIN(TestFiles)
#include "test_files.moc"
