// One running program per session, tried with the real program: a second
// launch hands its file over and ends, a socket left by a crash does not
// stop a fresh start, and a stop signal ends the run with status 0 after
// writing the preferences.
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int WaitMs = 20000;

QString writeRegister(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A socket file that nobody listens on, as a crashed program leaves it.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), name.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                       && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}
} // namespace

class TestRunningProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondLaunchHandsItsFileOver();
    void staleSocketDoesNotStopAFreshStart();
    void launchesAtOnceLeaveOneProgram();
    void fileWaitingUnderADialogIsReportedAtStop();

private:
    QProcess *launch(const QStringList &arguments, const QString &folder = {},
                     QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);
    bool waitUntilListening();
    void handOverAndStop(QProcess *first);

    std::unique_ptr<QTemporaryDir> m_scratch;
    QProcessEnvironment m_environment;
    QString m_folder;
    QString m_first;
    QString m_second;
    QList<QProcess *> m_processes;
};

void TestRunningProgram::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    const QDir scratch(m_scratch->path());
    for (const char *name : {"home", "config", "runtime", "cards"})
        QVERIFY(scratch.mkpath(QString::fromLatin1(name)));
    QVERIFY(QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_folder = scratch.filePath(QStringLiteral("cards"));
    m_first = writeRegister(QDir(m_folder).filePath(QStringLiteral("Recipes")), "Apple\xC6red\r");
    m_second = writeRegister(QDir(m_folder).filePath(QStringLiteral("Books")), "Dune\xC6" "desert\r");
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

bool TestRunningProgram::waitUntilListening()
{
    const QString name = QDir(m_environment.value(QStringLiteral("XDG_RUNTIME_DIR")))
                             .filePath(QStringLiteral("pinafile-offscreen"));
    for (int waited = 0; waited < WaitMs; waited += 50) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(50))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// A second launch names its file relative to its own folder; the running
// program opens it, and on SIGTERM remembers it in the preferences.
void TestRunningProgram::handOverAndStop(QProcess *first)
{
    QProcess *second = launch({QStringLiteral("Books")}, m_folder);
    QVERIFY(second->waitForFinished(WaitMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    first->terminate();
    QVERIFY(first->waitForFinished(WaitMs));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);

    QFile preferences(QDir(m_environment.value(QStringLiteral("XDG_CONFIG_HOME")))
                          .filePath(QStringLiteral("Pinafile Preferences")));
    QVERIFY(preferences.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = preferences.readAll().split('\r');
    QVERIFY(lines.contains(QFile::encodeName(m_second)));
    QVERIFY(!lines.contains(QFile::encodeName(m_first)));
}

void TestRunningProgram::secondLaunchHandsItsFileOver()
{
    QProcess *first = launch({m_first});
    QVERIFY(waitUntilListening());
    handOverAndStop(first);
    // The program took its socket away when it ended.
    QVERIFY(QDir(m_environment.value(QStringLiteral("XDG_RUNTIME_DIR"))).entryList(QDir::System).isEmpty());
}

void TestRunningProgram::staleSocketDoesNotStopAFreshStart()
{
    const QString name = QDir(m_environment.value(QStringLiteral("XDG_RUNTIME_DIR")))
                             .filePath(QStringLiteral("pinafile-offscreen"));
    QVERIFY(leaveStaleSocket(name));
    QProcess *first = launch({m_first});
    QVERIFY(waitUntilListening());
    handOverAndStop(first);
}

void TestRunningProgram::launchesAtOnceLeaveOneProgram()
{
    const QList<QProcess *> launches = {launch({m_first}), launch({m_second}), launch({})};
    QVERIFY(waitUntilListening());
    // Every launch but one hands over and ends.
    QTRY_COMPARE_WITH_TIMEOUT(std::count_if(launches.cbegin(), launches.cend(),
                                            [](QProcess *p) { return p->state() == QProcess::NotRunning; }),
                              2, WaitMs);
    for (QProcess *process : launches) {
        if (process->state() == QProcess::NotRunning)
            QCOMPARE(process->exitCode(), 0);
    }
}

void TestRunningProgram::fileWaitingUnderADialogIsReportedAtStop()
{
    // The first program opens with a question on screen: a file that is
    // not a register. A file handed over now waits for the answer.
    const QString other = writeRegister(QDir(m_folder).filePath(QStringLiteral("Other")), "\x89PNG\r\n\x1a\n");
    QProcess *first = launch({other}, {}, QProcess::SeparateChannels);
    QVERIFY(waitUntilListening());
    QProcess *second = launch({m_second});
    QVERIFY(second->waitForFinished(WaitMs));
    QCOMPARE(second->exitCode(), 0);

    // Stopped before the question is answered, the program never opened
    // the file; the launch that handed it over already reported success.
    first->terminate();
    QVERIFY(first->waitForFinished(WaitMs));
    const QString errors = QString::fromLocal8Bit(first->readAllStandardError());
    QVERIFY2(errors.contains(m_second + QStringLiteral(" was handed over but not opened")), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestRunningProgram)
#include "test_runningprogram.moc"
