/*
 * Checks saveFileAtomically and filecodes against real files in a fresh temporary folder per test.
 * saveFileAtomically returns an empty string on success and a non-empty reason on failure. The
 * tests check that after any failure the old bytes remain and no stray entry is left in the
 * folder. filecodes::write attaches a type and creator to a file, which the tests expect to live
 * in extended attributes. filecodes::read returns those codes or, for a file without attributes,
 * codes inferred from its content. A save replaces the file, so codes have to be written after
 * each save.
 */
#include "store/filecodes.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/xattr.h>

namespace {
// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file never
// compares equal to an expected empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

// Sets up files without going through saveFileAtomically, so they carry no attributes.
bool writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool hasAttributes(const QString &path)
{
    char names[256];
    // listxattr returns the total length of the attribute names: 0 when there are none and
    // negative on error. Both of those count as no attributes.
    return ::listxattr(QFile::encodeName(path).constData(), names, sizeof names) > 0;
}

QStringList entries(const QString &folder)
{
    // Hidden and system entries are included so that a dot-named temporary file left by a save
    // would be counted.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Known prior content, used to prove that a failed save left the file as it was.
const QByteArray OldBytes = QByteArrayLiteral("Old\xC6the register as it was\r");
} // namespace

class TestSaveFile : public QObject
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
    void codesMustBeWrittenAfterTheSave();
    void unreadableFileHasNoCodes();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestSaveFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSaveFile::writesAndReplaces()
{
    const QString target = path(QStringLiteral("Recipes"));
    QCOMPARE(saveFileAtomically(target, OldBytes), QString());
    QCOMPARE(readBytes(target), OldBytes);

    // A shorter file leaves no tail of the longer one behind.
    QCOMPARE(saveFileAtomically(target, QByteArrayLiteral("New\xC6\r")), QString());
    QCOMPARE(readBytes(target), QByteArray("New\xC6\r"));
    // An empty byte array is a valid save and leaves an empty file.
    QCOMPARE(saveFileAtomically(target, QByteArray()), QString());
    QCOMPARE(readBytes(target), QByteArray());
    // Only the target remains after three saves, so each save cleaned up whatever it made beside
    // the target.
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Recipes")});
}

void TestSaveFile::unwritableFolderKeepsTheOldFile()
{
    const QString folder = path(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/Recipes");
    QVERIFY(writePlain(target, OldBytes));
    // Write permission is removed from the folder only. The existing file stays readable, but
    // nothing new can be created in the folder.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    // The guard restores write permission even when a QVERIFY returns early, so the temporary
    // folder can still be deleted.
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });

    QFile probe(folder + QStringLiteral("/probe"));
    // If the probe can be created, permissions do not bind this user and the test would prove
    // nothing.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QSKIP("Folder permissions do not stop this user (running as root); the other failure cases still run.");
    }

    const QString reason = saveFileAtomically(target, QByteArrayLiteral("New\xC6\r"));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(readBytes(target), OldBytes);
    QCOMPARE(entries(folder), QStringList{QStringLiteral("Recipes")});
}

void TestSaveFile::failureWithoutPermissionToBlame_data()
{
    QTest::addColumn<QString>("name");
    // Each row fails for some reason other than folder permissions. The last row is an absolute
    // path outside the temporary folder.
    QTest::newRow("parent is a regular file") << QStringLiteral("plain/Recipes");
    QTest::newRow("parent does not exist") << QStringLiteral("missing/Recipes");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
    QTest::newRow("kernel file system") << QStringLiteral("/proc/version");
}

void TestSaveFile::failureWithoutPermissionToBlame()
{
    QFETCH(QString, name);
    QVERIFY(writePlain(path(QStringLiteral("plain")), OldBytes));
    QVERIFY(QDir().mkdir(path(QStringLiteral("folder"))));
    const QString target = QDir::isAbsolutePath(name) ? name : path(name);

    QVERIFY(!saveFileAtomically(target, QByteArrayLiteral("New\xC6\r")).isEmpty());
    QCOMPARE(readBytes(path(QStringLiteral("plain"))), OldBytes);
    QVERIFY(QFileInfo(path(QStringLiteral("folder"))).isDir());
    // The setup files are unchanged and no new entry appeared beside them.
    QCOMPARE(entries(m_dir->path()), (QStringList{QStringLiteral("folder"), QStringLiteral("plain")}));
}

void TestSaveFile::failureMidWriteKeepsTheOldFile()
{
    // A file size limit fails the write after it began, as a full disk
    // would; it binds root too.
    const QString target = path(QStringLiteral("Recipes"));
    QVERIFY(writePlain(target, OldBytes));
    // 256 KiB is far above the 4096-byte limit set below, so the write fails partway through.
    const QByteArray big(256 * 1024, 'x');

    struct rlimit previous;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it makes
    // the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Only the soft limit is lowered, and the hard limit is kept, so the previous limit can be set
    // back.
    small.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString reason = saveFileAtomically(target, big);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!reason.isEmpty());
    QCOMPARE(readBytes(target), OldBytes);
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Recipes")});
}

void TestSaveFile::codesWrittenReadBack()
{
    const QString target = path(QStringLiteral("Settings"));
    // Content that alone would read as no codes at all.
    QVERIFY(writePlain(target, QByteArrayLiteral("10\r20\r")));
    QVERIFY(filecodes::write(target, {filecodes::PreferencesType, filecodes::Creator}));
    bool readable = false;
    const FileCodes codes = filecodes::read(target, &readable);
    QVERIFY(readable);
    QCOMPARE(codes.type, QByteArray("pref"));
    QCOMPARE(codes.creator, QByteArray("PnFl"));

    QVERIFY(filecodes::write(target, {filecodes::RegisterType, filecodes::Creator}));
    // A second write replaces the type written first.
    QCOMPARE(filecodes::read(target).type, QByteArray("DATA"));
    // Writing codes to a file that does not exist fails.
    QVERIFY(!filecodes::write(path(QStringLiteral("absent")), {filecodes::RegisterType, filecodes::Creator}));
}

void TestSaveFile::codesFromContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("creator");
    const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");

    // An empty file is read with the same codes as a register.
    QTest::newRow("empty file") << QByteArray() << QByteArray("DATA") << QByteArray("PnFl");
    QTest::newRow("first line holds the delta")
        << QByteArray("Apple\xC6Red\rPear\xC6\r") << QByteArray("DATA") << QByteArray("PnFl");
    QTest::newRow("delta alone, LF ended") << QByteArray("\xC6\nmore") << QByteArray("DATA") << QByteArray("PnFl");
    // Only the first line counts: the same byte on the second line yields no codes.
    QTest::newRow("delta only on the second line") << QByteArray("title\rA\xC6x\r") << QByteArray() << QByteArray();
    QTest::newRow("plain text") << QByteArray("hello\r") << QByteArray() << QByteArray();
    // A NUL byte among otherwise register-like bytes yields no codes.
    QTest::newRow("NUL byte") << QByteArray("A\xC6x\0y", 5) << QByteArray() << QByteArray();
    QTest::newRow("compound document")
        << signature + QByteArray(504, '\0') + "A\xC6" << QByteArray("W8BN") << QByteArray("MSWD");
    // Seven of the eight signature bytes are not enough for a match.
    QTest::newRow("signature cut short") << signature.left(7) << QByteArray() << QByteArray();
    QTest::newRow("register larger than what is sniffed")
        << QByteArray("Big\xC6") + QByteArray(200 * 1024, 'y') + "\r" << QByteArray("DATA") << QByteArray("PnFl");
}

void TestSaveFile::codesFromContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, creator);
    const QString target = path(QStringLiteral("dropped"));
    QVERIFY(writePlain(target, content));
    // A freshly written file has no attributes, so any codes read here come from the content.
    QVERIFY(!hasAttributes(target));
    bool readable = false;
    const FileCodes codes = filecodes::read(target, &readable);
    // readable stays true for a readable file even when no codes are found.
    QVERIFY(readable);
    QCOMPARE(codes.type, type);
    QCOMPARE(codes.creator, creator);
}

void TestSaveFile::copiedRegisterStillRecognised()
{
    const QString original = path(QStringLiteral("Recipes"));
    QCOMPARE(saveFileAtomically(original, OldBytes), QString());
    QVERIFY(filecodes::write(original, {filecodes::RegisterType, filecodes::Creator}));
    const QString copy = path(QStringLiteral("Recipes copy"));
    QVERIFY(QFile::copy(original, copy));
    // Guards the premise: if the copy had kept its attributes, this would test the attributes and
    // not the content.
    QVERIFY2(!hasAttributes(copy), "the copy kept its attributes, so the content rule is not exercised");
    const FileCodes codes = filecodes::read(copy);
    QCOMPARE(codes.type, QByteArray("DATA"));
    QCOMPARE(codes.creator, QByteArray("PnFl"));
}

void TestSaveFile::codesMustBeWrittenAfterTheSave()
{
    const QString target = path(QStringLiteral("Pinafile Preferences"));
    QCOMPARE(saveFileAtomically(target, QByteArrayLiteral("1\r2\r")), QString());
    QVERIFY(filecodes::write(target, {filecodes::PreferencesType, filecodes::Creator}));
    QCOMPARE(filecodes::read(target).type, QByteArray("pref"));

    // The commit puts a new file in place; the codes of the old one go with it.
    QCOMPARE(saveFileAtomically(target, QByteArrayLiteral("3\r4\r")), QString());
    // The save put a new file in place, so the codes written before it are gone and must be
    // written again.
    QVERIFY(filecodes::read(target).isEmpty());
    QVERIFY(filecodes::write(target, {filecodes::PreferencesType, filecodes::Creator}));
    const FileCodes codes = filecodes::read(target);
    QCOMPARE(codes.type, QByteArray("pref"));
    QCOMPARE(codes.creator, QByteArray("PnFl"));
    // Writing the codes leaves the file's content unchanged.
    QCOMPARE(readBytes(target), QByteArray("3\r4\r"));
}

void TestSaveFile::unreadableFileHasNoCodes()
{
    // Starts true so that the check below proves read set it to false.
    bool readable = true;
    QVERIFY(filecodes::read(path(QStringLiteral("absent")), &readable).isEmpty());
    QVERIFY(!readable);
}

// Nothing here needs a QCoreApplication, so the test runs without one.
QTEST_APPLESS_MAIN(TestSaveFile)
#include "test_savefile.moc"
