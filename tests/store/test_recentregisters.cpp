/*
 * Tests the recent-registers list, which is kept in a file in a configuration folder as one file
 * URL per line, newest first. list() builds a new RecentRegisters on every call, so each check
 * reads the file on disk rather than state held in memory. The tests cover one entry per file even
 * when it is reached by a symlink or "..", the limit of ten, existingPaths leaving out files that
 * are gone, names of any characters, reading a damaged list as empty, replacing the list file
 * rather than writing into it, and error messages that say why.
 */
#include "store/fixture.h"
#include "store/recentregisters.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray listLine(const QString &path)
{
    // QUrl percent-escapes spaces, '%', '#' and newlines in a name, so within the file a newline
    // only ever ends an entry.
    return QUrl::fromLocalFile(path).toEncoded() + '\n';
}

QString touched(const QString &path)
{
    // Writes a small card so the path is an ordinary file, as existingPaths expects; the path is
    // returned so calls can be chained.
    if (!fixture::writeFile(path, QByteArrayLiteral("Card\xC6text\r")))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
} // namespace

class TestRecentRegisters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newestFirstOneEntryPerFile();
    void keepsTheLastTen();
    void menuLeavesOutWhatIsGone();
    void namesOfAnyCharactersComeBack_data();
    void namesOfAnyCharactersComeBack();
    void damagedListReadsEmptyAndIsRewritten_data();
    void damagedListReadsEmptyAndIsRewritten();
    void replacedWholeBesideThePreferences();
    void failureSaysWhy();

private:
    QString file(const QString &name) const { return m_dir->filePath(name); }
    RecentRegisters list() const { return RecentRegisters::inFolder(m_dir->filePath(QStringLiteral("config"))); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecentRegisters::init()
{
    // A new folder per test, so the config folder never exists when a test starts.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRecentRegisters::newestFirstOneEntryPerFile()
{
    const QString a = touched(file(QStringLiteral("A"))), b = touched(file(QStringLiteral("B"))),
                  c = touched(file(QStringLiteral("C")));
    QVERIFY(QDir().mkpath(file(QStringLiteral("sub"))));
    const QString link = file(QStringLiteral("link to B"));
    QVERIFY(QFile::link(b, link));

    // The list folder does not exist before the first add.
    for (const QString &path : {a, b, c})
        QVERIFY(list().add(path));
    QCOMPARE(list().paths(), (QStringList{c, b, a}));

    QVERIFY(list().add(a));
    // Adding a again moves it to the front: {c, b, a} becomes {a, c, b}.
    QCOMPARE(list().paths(), (QStringList{a, c, b}));
    // The same file by another way is still one entry, under the newest name.
    QVERIFY(list().add(link));
    // The link reaches B, so B's entry goes and the link's name takes the front: {link, a, c}.
    QCOMPARE(list().paths(), (QStringList{link, a, c}));
    // "sub" must exist for "sub/../C" to reach C; the entry comes back as c, not in the form it
    // was added.
    QVERIFY(list().add(file(QStringLiteral("sub/../C"))));
    QCOMPARE(list().paths(), (QStringList{c, link, a}));
    QCOMPARE(fixture::readFile(list().filePath()), listLine(c) + listLine(link) + listLine(a));

    // Clearing leaves an empty list file in place rather than removing it.
    QVERIFY(list().clear());
    QVERIFY(list().paths().isEmpty());
    QCOMPARE(fixture::readFile(list().filePath()), QByteArray());
}

void TestRecentRegisters::keepsTheLastTen()
{
    QStringList added;
    for (int i = 0; i < 12; ++i) {
        // Prepending keeps added newest first like paths(); after twelve adds R0 and R1 have
        // dropped out.
        added.prepend(touched(file(QStringLiteral("R%1").arg(i))));
        QVERIFY(list().add(added.first()));
    }
    QCOMPARE(list().paths(), added.mid(0, 10));
    QCOMPARE(fixture::readFile(list().filePath()).count('\n'), 10);

    // Taking an old one up again pushes out none of the others.
    QVERIFY(list().add(added.at(9)));
    QCOMPARE(list().paths().size(), 10);
    QCOMPARE(list().paths().first(), added.at(9));
    QVERIFY(list().paths().contains(added.at(8)));
}

void TestRecentRegisters::menuLeavesOutWhatIsGone()
{
    const QString a = touched(file(QStringLiteral("A"))), b = touched(file(QStringLiteral("B"))),
                  c = touched(file(QStringLiteral("C")));
    for (const QString &path : {a, b, c})
        QVERIFY(list().add(path));
    QVERIFY(QFile::remove(b));
    // A folder under a register's old name is no register either.
    QVERIFY(QFile::remove(a));
    QVERIFY(QDir().mkpath(a));

    QCOMPARE(list().existingPaths(), QStringList{c});
    // paths() still holds all three entries; only existingPaths filters.
    QCOMPARE(list().paths(), (QStringList{c, b, a}));
    touched(b);
    // Once b exists again it is back, in list order after c.
    QCOMPARE(list().existingPaths(), (QStringList{c, b}));
}

void TestRecentRegisters::namesOfAnyCharactersComeBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("space and non-ASCII") << QStringLiteral("Recettes d’été ∆");
    QTest::newRow("newline") << QStringLiteral("two\nlines");
    QTest::newRow("URI characters") << QStringLiteral("100% #1 ?a=b");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
}

void TestRecentRegisters::namesOfAnyCharactersComeBack()
{
    QFETCH(QString, name);
    const QString path = touched(file(name));
    const QString other = touched(file(QStringLiteral("other")));
    QVERIFY(list().add(path));
    QVERIFY(list().add(other));
    QCOMPARE(list().paths(), (QStringList{other, path}));
    // Exactly two newlines: the one inside "two\nlines" must be escaped, or there would be three.
    QCOMPARE(fixture::readFile(list().filePath()).count('\n'), 2);
}

void TestRecentRegisters::damagedListReadsEmptyAndIsRewritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");
    // Each bad row puts its bad line after this good one, so the whole list must read empty, not
    // just the part after the error.
    const QByteArray good = QByteArrayLiteral("file:///tmp/Register\n");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01", 4) << QString();
    QTest::newRow("plain path") << good + "/home/someone/Register\n" << QString();
    QTest::newRow("other scheme") << good + "https://example.org/Register\n" << QString();
    QTest::newRow("relative") << good + "file:Register\n" << QString();
    QTest::newRow("cut off in an escape") << QByteArrayLiteral("file:///tmp/Re%4") << QString();
    // 60000 copies of this 21-byte line make 1,260,000 bytes.
    QTest::newRow("too large") << good.repeated(60000) << QString();
    QTest::newRow("named pipe") << QByteArray() << QStringLiteral("fifo");
    QTest::newRow("folder") << QByteArray() << QStringLiteral("folder");
}

void TestRecentRegisters::damagedListReadsEmptyAndIsRewritten()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    const QString path = list().filePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(fixture::writeFile(path, content));

    // Read without waiting for a writer the pipe will never have.
    QVERIFY(list().paths().isEmpty());
    QVERIFY(list().existingPaths().isEmpty());
    if (kind == QLatin1String("folder"))
        return; // a folder is not replaced by a file: failureSaysWhy
    const QString register_ = touched(file(QStringLiteral("Register")));
    QVERIFY(list().add(register_));
    // The new list holds only the new entry; nothing of the damaged content is kept.
    QCOMPARE(fixture::readFile(path), listLine(register_));
}

void TestRecentRegisters::replacedWholeBesideThePreferences()
{
    const QString config = QFileInfo(list().filePath()).absolutePath();
    QVERIFY(QDir().mkpath(config));
    const QString preferences = QDir(config).filePath(QStringLiteral("Pinafile Preferences"));
    const QByteArray preferenceBytes = QByteArrayLiteral("10\r20\r592\r633\r0\r0\r\r10\rGeneva\r65\r45\r");
    QVERIFY(fixture::writeFile(preferences, preferenceBytes));
    const QString a = touched(file(QStringLiteral("A"))), b = touched(file(QStringLiteral("B")));
    QVERIFY(list().add(a));
    const QString before = file(QStringLiteral("list before"));
    // A second name for the current list file shows whether the next add writes into that file or
    // puts a new one in its place.
    QCOMPARE(::link(QFile::encodeName(list().filePath()).constData(), QFile::encodeName(before).constData()), 0);

    QVERIFY(list().add(b));
    // A new file took the name: the old one, still reachable by its other
    // name, was never written into.
    QCOMPARE(fixture::readFile(before), listLine(a));
    QCOMPARE(fixture::readFile(list().filePath()), listLine(b) + listLine(a));
    // The preferences file beside the list is untouched.
    QCOMPARE(fixture::readFile(preferences), preferenceBytes);
    const QStringList left = QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // No temporary file is left behind in the config folder.
    QCOMPARE(left, (QStringList{QStringLiteral("Pinafile Preferences"), QStringLiteral("Pinafile Recent Registers")}));
}

void TestRecentRegisters::failureSaysWhy()
{
    const QString a = touched(file(QStringLiteral("A")));
    // A folder at the list file's path cannot be replaced by the list.
    QVERIFY(QDir().mkpath(list().filePath()));
    const Result<> added = list().add(a);
    QVERIFY(!added);
    QVERIFY(!added.error().isEmpty());
    // The failed add leaves the folder where it was.
    QVERIFY(QFileInfo(list().filePath()).isDir());

    // A configuration folder that cannot be made.
    QVERIFY(fixture::writeFile(file(QStringLiteral("plain")), "x"));
    const RecentRegisters blocked = RecentRegisters::inFolder(file(QStringLiteral("plain/config")));
    const Result<> refused = blocked.add(a);
    QVERIFY(!refused);
    QVERIFY(refused.error().contains(file(QStringLiteral("plain/config"))));
    QCOMPARE(fixture::readFile(file(QStringLiteral("plain"))), QByteArray("x"));
}

QTEST_GUILESS_MAIN(TestRecentRegisters)
#include "test_recentregisters.moc"
