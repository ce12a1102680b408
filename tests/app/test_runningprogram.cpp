// One running program per session, tried with the real program on a
// private session bus: a second launch hands its file over and ends,
// launches at once leave one program, the desktop's calls are answered or
// refused, and a program without a bus still starts. A stop signal ends the
// run with status 0 after writing the preferences.
#include "support/privatebus.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace {
constexpr int WaitMs = 20000;
const QString Name = QStringLiteral("org.pinafile.Pinafile");
const QString Path = QStringLiteral("/org/pinafile/Pinafile");
const QString Interface = QStringLiteral("org.freedesktop.Application");

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString fileUri(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}
} // namespace

// Stands in for a running program, to see what a launch sends it.
class RecordingApplication : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    QString method;
    QStringList uris;
    QVariantMap platformData;

public slots:
    void Activate(const QVariantMap &data)
    {
        method = QStringLiteral("Activate");
        platformData = data;
    }
    void Open(const QStringList &list, const QVariantMap &data)
    {
        method = QStringLiteral("Open");
        uris = list;
        platformData = data;
    }
};

class TestRunningProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondLaunchHandsItsFileOver();
    void launchCallsTheRunningProgram_data();
    void launchCallsTheRunningProgram();
    void launchesAtOnceLeaveOneProgram();
    void fileWaitingUnderADialogIsReportedAtStop();
    void refusesWhatItCannotOpen();
    void startsWithoutABus_data();
    void startsWithoutABus();

private:
    QProcess *launch(const QStringList &arguments, const QString &folder = {},
                     QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);
    QDBusMessage call(const QString &method, const QVariantList &arguments);
    void stop(QProcess *program);
    QList<QByteArray> preferenceLines() const;

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<PrivateBus> m_bus;
    QProcessEnvironment m_environment;
    QString m_folder;
    QString m_first;
    QString m_second;
    QString m_other;
    QList<QProcess *> m_processes;
};

void TestRunningProgram::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    const QDir scratch(m_scratch->path());
    for (const char *name : {"home", "config", "runtime", "cards", "bus"})
        QVERIFY(scratch.mkpath(QString::fromLatin1(name)));
    QVERIFY(QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "DISPLAY", "WAYLAND_DISPLAY"})
        m_environment.remove(QString::fromLatin1(name));
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->start(scratch.filePath(QStringLiteral("bus")), m_environment), qPrintable(m_bus->error()));
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    m_folder = scratch.filePath(QStringLiteral("cards"));
    m_first = writeFile(QDir(m_folder).filePath(QStringLiteral("Recipes")), "Apple\xC6red\r");
    m_second = writeFile(QDir(m_folder).filePath(QStringLiteral("Books")), "Dune\xC6" "desert\r");
    m_other = writeFile(QDir(m_folder).filePath(QStringLiteral("Other")), "\x89PNG\r\n\x1a\n");
}

void TestRunningProgram::cleanup()
{
    for (QProcess *process : std::as_const(m_processes)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(WaitMs);
        }
        delete process;
    }
    m_processes.clear();
    m_bus.reset();
}

QProcess *TestRunningProgram::launch(const QStringList &arguments, const QString &folder,
                                     QProcess::ProcessChannelMode channels)
{
    auto *process = new QProcess;
    m_processes.append(process);
    process->setProcessEnvironment(m_environment);
    process->setWorkingDirectory(folder.isEmpty() ? m_scratch->path() : folder);
    process->setProcessChannelMode(channels);
    process->start(QStringLiteral(PINAFILE_PROGRAM), arguments);
    return process;
}

QDBusMessage TestRunningProgram::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Name, Path, Interface, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    return m_bus->connection().call(message, QDBus::Block, WaitMs);
}

void TestRunningProgram::stop(QProcess *program)
{
    QCOMPARE(program->state(), QProcess::Running);
    program->terminate();
    QVERIFY(program->waitForFinished(WaitMs));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
}

QList<QByteArray> TestRunningProgram::preferenceLines() const
{
    QFile preferences(QDir(m_environment.value(QStringLiteral("XDG_CONFIG_HOME")))
                          .filePath(QStringLiteral("Pinafile Preferences")));
    if (!preferences.open(QIODevice::ReadOnly))
        return {};
    return preferences.readAll().split('\r');
}

// A second launch names its file relative to its own folder; the running
// program opens it, and on SIGTERM remembers it in the preferences.
void TestRunningProgram::secondLaunchHandsItsFileOver()
{
    QProcess *first = launch({m_first});
    QCOMPARE(m_bus->waitForOwner(Name, WaitMs), first->processId());

    QProcess *second = launch({QStringLiteral("Books")}, m_folder);
    QVERIFY(second->waitForFinished(WaitMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    stop(first);
    const QList<QByteArray> lines = preferenceLines();
    QVERIFY(lines.contains(QFile::encodeName(m_second)));
    QVERIFY(!lines.contains(QFile::encodeName(m_first)));
    // The name went with the program.
    QVERIFY(m_bus->waitUntilNoOwner(Name, WaitMs));
}

void TestRunningProgram::launchCallsTheRunningProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("uris");
    QTest::newRow("files, one relative, one a URL") << QStringList{QStringLiteral("Books"), QStringLiteral("file:///tmp/A%20b")}
                                              << "Open" << QStringList{QStringLiteral("Books"), QStringLiteral("/tmp/A b")};
    QTest::newRow("no files") << QStringList{} << "Activate" << QStringList{};
}

// What a launch sends the program that owns the name: absolute file URIs,
// and its own startup tokens, which bring the running program's window to
// the front.
void TestRunningProgram::launchCallsTheRunningProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, method);
    QFETCH(QStringList, uris);
    RecordingApplication running;
    QDBusConnection bus = m_bus->connection();
    QVERIFY(bus.registerObject(Path, &running, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(Name));
    m_environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher-1_TIME42"));
    m_environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-7"));

    QProcess *launched = launch(arguments, m_folder);
    QTRY_COMPARE_WITH_TIMEOUT(launched->state(), QProcess::NotRunning, WaitMs);
    QCOMPARE(launched->exitCode(), 0);
    QCOMPARE(running.method, method);
    QStringList expected;
    for (const QString &path : std::as_const(uris))
        expected.append(fileUri(QDir(m_folder).absoluteFilePath(path)));
    QCOMPARE(running.uris, expected);
    QCOMPARE(running.platformData.value(QStringLiteral("desktop-startup-id")).toString(),
             QStringLiteral("launcher-1_TIME42"));
    QCOMPARE(running.platformData.value(QStringLiteral("activation-token")).toString(), QStringLiteral("token-7"));
    bus.unregisterObject(Path);
    QVERIFY(bus.unregisterService(Name));
}

void TestRunningProgram::launchesAtOnceLeaveOneProgram()
{
    const QList<QProcess *> launches = {launch({m_first}), launch({m_second}), launch({})};
    // Every launch but one hands over and ends.
    QTRY_COMPARE_WITH_TIMEOUT(std::count_if(launches.cbegin(), launches.cend(),
                                            [](QProcess *p) { return p->state() == QProcess::NotRunning; }),
                              2, WaitMs);
    const auto running = std::find_if(launches.cbegin(), launches.cend(),
                                      [](QProcess *p) { return p->state() == QProcess::Running; });
    QVERIFY(running != launches.cend());
    // The one left is the one later launches reach.
    QCOMPARE(m_bus->waitForOwner(Name, WaitMs), (*running)->processId());
    for (QProcess *process : launches) {
        if (process->state() == QProcess::NotRunning)
            QCOMPARE(process->exitCode(), 0);
    }
}

void TestRunningProgram::fileWaitingUnderADialogIsReportedAtStop()
{
    QProcess *first = launch({m_first}, {}, QProcess::SeparateChannels);
    QCOMPARE(m_bus->waitForOwner(Name, WaitMs), first->processId());
    // A file that is not a register brings a question; the launch that
    // handed it over is answered before it, and ends. The register after
    // it waits for the answer, as does one that a later launch hands over.
    QProcess *second = launch({m_other, m_second});
    QVERIFY(second->waitForFinished(WaitMs));
    QCOMPARE(second->exitCode(), 0);
    const QString letters = writeFile(QDir(m_folder).filePath(QStringLiteral("Letters")), "Ann\xC6" "dear\r");
    QProcess *third = launch({letters});
    QVERIFY(third->waitForFinished(WaitMs));
    QCOMPARE(third->exitCode(), 0);

    // Stopped before the question is answered, the program never opened
    // the file; the launch that handed it over already reported success.
    stop(first);
    const QString errors = QString::fromLocal8Bit(first->readAllStandardError());
    for (const QString &waiting : {m_second, letters})
        QVERIFY2(errors.contains(waiting + QStringLiteral(" was handed over but not opened")), qPrintable(errors));
    QVERIFY(preferenceLines().contains(QFile::encodeName(m_first)));
}

// Addresses that are not local files and actions the program does not have
// get an error; the program goes on and still opens files.
void TestRunningProgram::refusesWhatItCannotOpen()
{
    QProcess *program = launch({m_first}, {}, QProcess::SeparateChannels);
    QCOMPARE(m_bus->waitForOwner(Name, WaitMs), program->processId());

    const QVariantMap none;
    const struct {
        const char *what;
        QString method;
        QVariantList arguments;
        QString named;
    } refused[] = {
        {"web address", QStringLiteral("Open"), {QStringList{QStringLiteral("https://example.org/Books")}, none},
         QStringLiteral("https://example.org/Books")},
        {"relative file URI", QStringLiteral("Open"), {QStringList{QStringLiteral("file:Books")}, none},
         QStringLiteral("file:Books")},
        {"file on another host", QStringLiteral("Open"), {QStringList{QStringLiteral("file://elsewhere/tmp/Books")}, none},
         QStringLiteral("file://elsewhere/tmp/Books")},
        // Nothing of a list with one bad address is opened: were the other
        // file opened, its question would hold up the last call below.
        {"file and web address", QStringLiteral("Open"),
         {QStringList{fileUri(m_other), QStringLiteral("mailto:someone@example.org")}, none},
         QStringLiteral("mailto:someone@example.org")},
        {"unknown action", QStringLiteral("ActivateAction"),
         {QStringLiteral("quit"), QVariant::fromValue(QVariantList{}), none}, QStringLiteral("quit")},
    };
    for (const auto &row : refused) {
        const QDBusMessage reply = call(row.method, row.arguments);
        QVERIFY2(reply.type() == QDBusMessage::ErrorMessage, row.what);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QVERIFY2(reply.errorMessage().contains(row.named), qPrintable(reply.errorMessage()));
        QCOMPARE(program->state(), QProcess::Running);
    }

    QCOMPARE(call(QStringLiteral("Activate"), {none}).type(), QDBusMessage::ReplyMessage);
    // A URI as file managers send it, with its name percent-encoded.
    const QString spaced = writeFile(QDir(m_folder).filePath(QStringLiteral("Old books")), "Dune\xC6" "desert\r");
    QCOMPARE(call(QStringLiteral("Open"), {QStringList{fileUri(spaced)}, none}).type(), QDBusMessage::ReplyMessage);
    stop(program);
    QVERIFY(preferenceLines().contains(QFile::encodeName(spaced)));
    const QString errors = QString::fromLocal8Bit(program->readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("https://example.org/Books")), qPrintable(errors));
    QVERIFY2(!errors.contains(QStringLiteral("not opened")), qPrintable(errors));
}

void TestRunningProgram::startsWithoutABus_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("no address") << QString();
    QTest::newRow("nobody listening") << QStringLiteral("unix:path=/nonexistent/pinafile-test-bus");
}

// Without a session bus the program runs on its own: a line on standard
// error, and the file opens.
void TestRunningProgram::startsWithoutABus()
{
    QFETCH(QString, address);
    if (address.isEmpty())
        m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    else
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcess *program = launch({m_first}, {}, QProcess::SeparateChannels);
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += program->readAllStandardError()).contains("no session bus"), WaitMs);
    stop(program);
    errors += program->readAllStandardError();
    // One line about the bus; the offscreen platform adds its own about
    // raising windows.
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [](const QByteArray &line) { return line != "This plugin does not support raise()"; }),
             1);
    QVERIFY(preferenceLines().contains(QFile::encodeName(m_first)));
}

QTEST_GUILESS_MAIN(TestRunningProgram)
#include "test_runningprogram.moc"
