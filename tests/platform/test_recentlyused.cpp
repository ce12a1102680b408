/*
 * Checks that recentlyused::add keeps a desktop recently-used list in a form that an independent
 * reader accepts. Each test gets a fresh temporary folder from init(). entries() reads the written
 * list back with Qt's XML reader, and othersList() builds a list the way another program leaves
 * it. The tests cover a missing or empty list being created, one entry for a file added twice,
 * another program's entry surviving while the list is replaced rather than written in place, and
 * damaged lists being left exactly as they were with an error naming them.
 */
#include "platform/recentlyused.h"
#include "store/fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString BookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString MimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// One application element of an entry; count stays 0 when the attribute is missing, since toInt()
// of an empty value gives 0.
struct Use {
    QString name;
    QString exec;
    int count = 0;
};

struct Entry {
    QString path;
    QString mimeType;
    QStringList groups;
    QList<Use> uses;
    // Linear search by application name; the returned pointer points into uses and is nullptr when
    // no application has that name.
    const Use *use(const QString &name) const
    {
        for (const Use &use : uses) {
            if (use.name == name)
                return &use;
        }
        return nullptr;
    }
};

// The entries as any reader of the format sees them, read with Qt's own
// XML reader rather than the library that wrote them.
QList<Entry> entries(const QString &listPath, QString *problem)
{
    QXmlStreamReader xml(fixture::readFile(listPath));
    QList<Entry> found;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // A bookmark element with no namespace starts a new entry, and its href URL is decoded
        // back to a local path. Elements before the first bookmark are skipped. Child elements are
        // matched by namespace URI, not by prefix, so any prefix the writer picks is accepted.
        if (xml.name() == QLatin1String("bookmark") && xml.namespaceUri().isEmpty())
            found.append({QUrl::fromEncoded(attributes.value(QLatin1String("href")).toUtf8()).toLocalFile(), {}, {}, {}});
        else if (found.isEmpty())
            continue;
        else if (xml.namespaceUri() == MimeNs && xml.name() == QLatin1String("mime-type"))
            found.last().mimeType = attributes.value(QLatin1String("type")).toString();
        else if (xml.namespaceUri() == BookmarkNs && xml.name() == QLatin1String("group"))
            found.last().groups.append(xml.readElementText());
        else if (xml.namespaceUri() == BookmarkNs && xml.name() == QLatin1String("application"))
            found.last().uses.append({attributes.value(QLatin1String("name")).toString(),
                                      attributes.value(QLatin1String("exec")).toString(),
                                      attributes.value(QLatin1String("count")).toInt()});
    }
    // problem is written only on a parse error, so callers start with an empty string and compare
    // it to empty afterwards.
    if (xml.hasError())
        *problem = xml.errorString();
    return found;
}

// A list as a desktop leaves it: another program's document, in a group and
// private to that program.
QByteArray othersList(const QString &otherPath)
{
    // One bookmark for otherPath: in the group Notes, with one application used 3 times, and
    // marked private. The tests check that each of these survives an add.
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<xbel version=\"1.0\"\n"
               "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
               "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
               "  <bookmark href=\"")
           + QUrl::fromLocalFile(otherPath).toEncoded()
           + QByteArrayLiteral(
               "\" added=\"2026-03-01T10:00:00.000000Z\" modified=\"2026-03-02T10:00:00.000000Z\" "
               "visited=\"2026-03-02T10:00:00.000000Z\">\n"
               "    <info>\n"
               "      <metadata owner=\"http://freedesktop.org\">\n"
               "        <mime:mime-type type=\"text/plain\"/>\n"
               "        <bookmark:groups>\n"
               "          <bookmark:group>Notes</bookmark:group>\n"
               "        </bookmark:groups>\n"
               "        <bookmark:applications>\n"
               "          <bookmark:application name=\"Text Editor\" exec=\"&apos;texteditor %u&apos;\" "
               "modified=\"2026-03-02T10:00:00.000000Z\" count=\"3\"/>\n"
               "        </bookmark:applications>\n"
               "        <bookmark:private/>\n"
               "      </metadata>\n"
               "    </info>\n"
               "  </bookmark>\n"
               "</xbel>\n");
}
} // namespace

class TestRecentlyUsed : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void missingListIsMade_data();
    void missingListIsMade();
    void othersEntriesSurvive();
    void damagedListIsLeftAlone_data();
    void damagedListIsLeftAlone();

private:
    // Path inside this test's temporary folder.
    QString file(const QString &name) const { return m_dir->filePath(name); }
    // Replaced in init() before each test, so the previous folder is destroyed and removed and the
    // tests share no files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRecentlyUsed::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRecentlyUsed::missingListIsMade_data()
{
    QTest::addColumn<bool>("emptyFile");
    // The data folder itself may not exist yet on a new account.
    QTest::newRow("missing") << false;
    // Nothing in it to lose.
    QTest::newRow("empty") << true;
}

void TestRecentlyUsed::missingListIsMade()
{
    QFETCH(bool, emptyFile);
    const QString list = file(QStringLiteral("share/recently-used.xbel"));
    // The empty-file row creates the parent folder and a zero-byte list; the missing row leaves
    // even the folder absent.
    if (emptyFile) {
        QVERIFY(QDir().mkpath(QFileInfo(list).absolutePath()));
        QVERIFY(fixture::writeFile(list, QByteArray()));
    }
    // The curly apostrophe, accents, spaces and '#' must survive encoding into href and decoding
    // in entries(); an unencoded '#' would be read as a URL fragment.
    const QString path = file(QStringLiteral("Recettes d’été #2"));
    QVERIFY(recentlyused::add(path, list));
    QVERIFY(recentlyused::add(path, list));

    QString problem;
    const QList<Entry> read = entries(list, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().path, path);
    QCOMPARE(read.first().mimeType, QStringLiteral("application/x-pinafile-register"));
    const Use *use = read.first().use(QStringLiteral("Pinafile"));
    QVERIFY(use);
    // Two adds of the same path must give one entry with a count of 2, not two entries.
    QCOMPARE(use->count, 2);
    QVERIFY2(use->exec.contains(QLatin1String("pinafile %u")), qPrintable(use->exec));
}

void TestRecentlyUsed::othersEntriesSurvive()
{
    const QString list = recentlyused::desktopList();
    // The default list is recently-used.xbel directly in the folder named by XDG_DATA_HOME, so
    // this test writes there.
    QCOMPARE(list, QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("recently-used.xbel")));
    const QString other = file(QStringLiteral("notes.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(list).absolutePath()));
    QVERIFY(fixture::writeFile(list, othersList(other)));
    const QString kept = file(QStringLiteral("list as it was"));
    // A hard link shares the file's data: if add wrote into the list in place, kept would change
    // too; if it replaces the list with a new file, kept still holds the old bytes, as checked at
    // the end.
    QCOMPARE(::link(QFile::encodeName(list).constData(), QFile::encodeName(kept).constData()), 0);

    const QString path = file(QStringLiteral("Register"));
    QVERIFY(recentlyused::add(path));

    QString problem;
    const QList<Entry> read = entries(list, &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(read.size(), 2);
    // The order of entries in the rewritten list is not assumed; each entry is picked by its path.
    const Entry &theirs = read.at(0).path == other ? read.at(0) : read.at(1);
    const Entry &ours = read.at(0).path == path ? read.at(0) : read.at(1);
    QCOMPARE(theirs.path, other);
    QCOMPARE(theirs.mimeType, QStringLiteral("text/plain"));
    QCOMPARE(theirs.groups, QStringList{QStringLiteral("Notes")});
    QCOMPARE(theirs.uses.size(), 1);
    QCOMPARE(theirs.uses.first().name, QStringLiteral("Text Editor"));
    QCOMPARE(theirs.uses.first().count, 3);
    QVERIFY(fixture::readFile(list).contains("<bookmark:private/>"));
    QCOMPARE(ours.path, path);
    QVERIFY(ours.use(QStringLiteral("Pinafile")));
    QVERIFY(!ours.use(QStringLiteral("Text Editor")));
    // Replaced by a new file, not written into: a reader never sees half.
    QCOMPARE(fixture::readFile(kept), othersList(other));
}

void TestRecentlyUsed::damagedListIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray whole = othersList(QStringLiteral("/tmp/notes.txt"));
    QTest::newRow("cut off") << whole.left(whole.size() / 2);
    QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10);
    QTest::newRow("other XML") << QByteArrayLiteral("<?xml version=\"1.0\"?>\n<html><body/></html>\n");
    QTest::newRow("named pipe") << QByteArray();
}

void TestRecentlyUsed::damagedListIsLeftAlone()
{
    QFETCH(QByteArray, content);
    const QString list = file(QStringLiteral("recently-used.xbel"));
    // The named-pipe row is marked by empty content, so this row makes a FIFO instead of writing a
    // file.
    const bool pipe = content.isEmpty();
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    else
        QVERIFY(fixture::writeFile(list, content));

    const Result<> added = recentlyused::add(file(QStringLiteral("Register")), list);
    QVERIFY(!added);
    // The error message must name the list's path.
    QVERIFY2(added.error().contains(list), qPrintable(added.error()));
    if (pipe) {
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(list).constData(), &info), 0);
        // The pipe must still be a FIFO, not replaced by a regular file.
        QVERIFY(S_ISFIFO(info.st_mode));
    } else {
        QCOMPARE(fixture::readFile(list), content);
    }
    // Nothing else may be left in the folder, such as a temporary or backup file from an abandoned
    // write.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("recently-used.xbel")});
}

QTEST_GUILESS_MAIN(TestRecentlyUsed)
#include "test_recentlyused.moc"
