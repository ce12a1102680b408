// The installed program: `cmake --install` into a fresh prefix gives the
// program, the module of its Word readers, a desktop entry and AppStream
// metadata that the desktop's own checkers accept, the icon, the register
// file type and the bus's service file; the session bus starts the
// installed program for a call, and it starts without the libraries of the
// Word readers or of the print scheduler.
#include "import/wordmodule.h"
#include "support/privatebus.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QPluginLoader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <signal.h>

namespace {
constexpr int WaitMs = 60000;
const QString AppId = QStringLiteral("org.pinafile.Pinafile");

struct Run {
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(WaitMs) || process.exitStatus() != QProcess::NormalExit)
        return {-1, QStringLiteral("%1 did not finish: %2").arg(program, process.errorString())};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}
} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsTheDesktopFiles();
    void installsTheWordReadersWhereTheProgramLooks();
    void desktopCheckersAcceptThem();
    void installsCompressedDocuments_data();
    void installsCompressedDocuments();
    void copyrightStatesTheLicence();
    void registerFileType_data();
    void registerFileType();
    void busStartsTheInstalledProgram();

private:
    QString installed(const QString &relative) const { return QDir(m_prefix.path()).filePath(relative); }
    QTemporaryDir m_prefix;
};

void TestInstall::initTestCase()
{
    const Run install = run(QStringLiteral(PINAFILE_CMAKE),
                            {QStringLiteral("--install"), QStringLiteral(PINAFILE_BUILD_DIR), QStringLiteral("--prefix"),
                             m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void TestInstall::installsTheDesktopFiles()
{
    const QStringList files = {
        QStringLiteral("bin/pinafile"),
        QStringLiteral("share/applications/%1.desktop").arg(AppId),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId),
        QStringLiteral("share/mime/packages/%1.xml").arg(AppId),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(AppId),
        QStringLiteral("share/icons/hicolor/scalable/mimetypes/application-x-pinafile-register.svg"),
        QStringLiteral("share/dbus-1/services/%1.service").arg(AppId),
    };
    for (const QString &file : files)
        QVERIFY2(QFile::exists(installed(file)), qPrintable(file));
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/pinafile"))).isExecutable());
    // Nothing beside the program: the pictures are inside it.
    QVERIFY(!QFile::exists(installed(QStringLiteral("bin/resources"))));

    // The entry opens the type the MIME package defines, files as arguments.
    QFile entry(installed(QStringLiteral("share/applications/%1.desktop").arg(AppId)));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = entry.readAll().split('\n');
    QVERIFY(lines.contains("Exec=pinafile %F"));
    QVERIFY(lines.contains("MimeType=application/x-pinafile-register;"));
    // Launchers that know the desktop's convention call the running program
    // over the bus, by the entry's name, and the bus starts the installed
    // program when none runs.
    QVERIFY(lines.contains("DBusActivatable=true"));
    QFile service(installed(QStringLiteral("share/dbus-1/services/%1.service").arg(AppId)));
    QVERIFY(service.open(QIODevice::ReadOnly));
    const QList<QByteArray> serviceLines = service.readAll().split('\n');
    QCOMPARE(serviceLines.value(0), QByteArray("[D-BUS Service]"));
    QVERIFY(serviceLines.contains("Name=" + AppId.toLatin1()));
    QVERIFY(serviceLines.contains("Exec=" + QFile::encodeName(installed(QStringLiteral("bin/pinafile")))));
}

void TestInstall::installsTheWordReadersWhereTheProgramLooks()
{
    const QString module = installed(QStringLiteral(PINAFILE_WORDREADERS_INSTALLED));
    const QString programFolder = QFileInfo(installed(QStringLiteral("bin/pinafile"))).path();
    QCOMPARE(QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(PINAFILE_WORDREADERS_FROM_PROGRAM))),
             QFileInfo(module).path());
    QVERIFY2(QFile::exists(module), qPrintable(module));
    // A shared object is read, not run.
    QCOMPARE(QFile::permissions(module) & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QPluginLoader loader(module);
    QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(), QStringLiteral(PINAFILE_WORDREADERS_IID));
}

void TestInstall::desktopCheckersAcceptThem()
{
    const Run entry = run(QStringLiteral("desktop-file-validate"),
                          {installed(QStringLiteral("share/applications/%1.desktop").arg(AppId))});
    QVERIFY2(entry.exitCode == 0 && entry.output.trimmed().isEmpty(), qPrintable(entry.output));
    const Run metainfo = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"),
                              installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId))});
    QVERIFY2(metainfo.exitCode == 0, qPrintable(metainfo.output));
    const Run mime = run(QStringLiteral("update-mime-database"), {installed(QStringLiteral("share/mime"))});
    QVERIFY2(mime.exitCode == 0 && !mime.output.contains(QStringLiteral("rror")), qPrintable(mime.output));
}

void TestInstall::installsCompressedDocuments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("manual page") << "share/man/man1/pinafile.1.gz" << ".TH PINAFILE 1";
    QTest::newRow("Debian changelog") << "share/doc/pinafile/changelog.Debian.gz" << "pinafile (";
}

void TestInstall::installsCompressedDocuments()
{
    QFETCH(QString, file);
    QFETCH(QString, firstLine);
    QFile gzipped(installed(file));
    QVERIFY2(gzipped.open(QIODevice::ReadOnly), qPrintable(file));
    // gzip -n: no file name (flag bit 3) and no time stamp, so a rebuild
    // gives the same package.
    const QByteArray header = gzipped.read(10);
    QCOMPARE(header.left(2), QByteArray("\x1f\x8b"));
    QCOMPARE(header.at(3) & 0x08, 0);
    QCOMPARE(header.mid(4, 4), QByteArray(4, '\0'));
    const Run text = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(file)});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(text.output.startsWith(firstLine), qPrintable(text.output.left(200)));
}

void TestInstall::copyrightStatesTheLicence()
{
    QFile copyright(installed(QStringLiteral("share/doc/pinafile/copyright")));
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    const QByteArray text = copyright.readAll();
    QVERIFY(text.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    QVERIFY(text.contains("\nFiles: *\n"));
    QVERIFY(text.contains("\nLicense: GPL-3.0-or-later\n"));
}

void TestInstall::registerFileType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    const QString registerType = QStringLiteral("application/x-pinafile-register");
    QTest::newRow("register") << "Recipes" << QByteArray("Apple\xC6red\rPear\xC6green\r") << registerType;
    QTest::newRow("register with a long headline") << "Long" << QByteArray(200, 'h') + "\xC6text\r" << registerType;
    QTest::newRow("plain text") << "Shopping" << QByteArray("Shopping list\nMilk\n") << "text/plain";
    QTest::newRow("picture") << "Photo"
                             << QByteArray::fromHex("89504E470D0A1A0A0000000D4948445200000010000000100806000000")
                             << "image/png";
    QTest::newRow("zip archive") << "Archive" << QByteArray::fromHex("504B0304140000000800C6") << "application/zip";
    // Beyond what the rule can tell apart: Latin-1 text with \xC6 near its start.
    QTest::newRow("Latin-1 text without a name") << "names" << QByteArray("M\xC6RSK\n") << registerType;
}

void TestInstall::registerFileType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    const QString path = QDir(m_prefix.path()).filePath(name);
    writeFile(path, bytes);
    // Read once per process: this must come before any other use.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(installed(QStringLiteral("share")) + QStringLiteral(":/usr/share")));
    const QMimeType found = QMimeDatabase().mimeTypeForFile(path);
    QCOMPARE(found.name(), type);
    if (type == QLatin1String("application/x-pinafile-register"))
        QCOMPARE(found.comment(), QStringLiteral("Pinafile register"));
}

// A file manager's Open reaches a program the bus starts from the service
// file; the program opens the file and ends at SIGTERM with it remembered.
void TestInstall::busStartsTheInstalledProgram()
{
    QTemporaryDir scratch;
    const QDir dir(scratch.path());
    for (const char *name : {"home", "config", "runtime", "bus"})
        QVERIFY(dir.mkpath(QString::fromLatin1(name)));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString cards = dir.filePath(QStringLiteral("Recipes"));
    writeFile(cards, "Apple\xC6red\r");

    // The bus hands its own environment to the programs it starts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    PrivateBus bus;
    QVERIFY2(bus.start(dir.filePath(QStringLiteral("bus")), environment,
                       installed(QStringLiteral("share/dbus-1/services"))),
             qPrintable(bus.error()));

    QDBusMessage open = QDBusMessage::createMethodCall(AppId, QStringLiteral("/org/pinafile/Pinafile"),
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Open"));
    open << QStringList{QUrl::fromLocalFile(cards).toString(QUrl::FullyEncoded)} << QVariantMap();
    const QDBusMessage reply = bus.connection().call(open, QDBus::Block, WaitMs);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));

    const qint64 pid = bus.waitForOwner(AppId, WaitMs);
    QVERIFY(pid > 0);

    // The Word readers and the libraries under them wait for an import;
    // the print scheduler's client and the Kerberos libraries under it wait
    // for a print; image-format plugins wait for a picture that needs one.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("/libQt6Widgets.so"));
    for (const char *library : {"/pinafile-wordreaders.so", "/libgsf-1.so", "/libxml2.so", "/libgobject-2.0.so",
                                "/libgio-2.0.so", "/libcups.so", "/libkrb5.so", "/libgssapi_krb5.so",
                                "/libQt6Network.so", "/imageformats/"})
        QVERIFY2(!mapped.contains(library), library);
    maps.close();

    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QVERIFY(bus.waitUntilNoOwner(AppId, WaitMs));
    QFile preferences(dir.filePath(QStringLiteral("config/Pinafile Preferences")));
    QTRY_VERIFY_WITH_TIMEOUT(preferences.exists(), WaitMs);
    QVERIFY(preferences.open(QIODevice::ReadOnly));
    QVERIFY(preferences.readAll().split('\r').contains(QFile::encodeName(cards)));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
