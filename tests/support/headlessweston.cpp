/*
 * Runs weston's headless backend as a child process for one test and reports whether it came up.
 * start gives weston a copy of the caller's environment with its own runtime folder and no display
 * variables. It then launches weston and polls for its socket file until the file appears, weston
 * exits, or the deadline passes. Every failure message carries weston's log file, which log()
 * reads back. The destructor stops a process that is still running.
 */
#include "support/headlessweston.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>

namespace {
// Bounds each wait: the start, the wait for the socket, and each of the two stopping steps in the
// destructor.
constexpr int StartMs = 20000;
// How long each check for the socket waits for weston to exit before the socket is looked for
// again.
constexpr int PollMs = 50;
} // namespace

HeadlessWeston::~HeadlessWeston()
{
    // Nothing to stop when start never launched weston or weston has already exited.
    if (m_weston.state() == QProcess::NotRunning)
        return;
    m_weston.terminate();
    // A polite stop is tried first, and kill only after StartMs. Stopping can therefore take up to
    // twice StartMs.
    if (!m_weston.waitForFinished(StartMs)) {
        m_weston.kill();
        m_weston.waitForFinished(StartMs);
    }
}

bool HeadlessWeston::start(const QString &runtimeFolder, const QProcessEnvironment &environment,
                           const QStringList &modules)
{
    // Taken from the test's process id, so process 4242 gets "pinafile-test-4242". Two test
    // processes then never share a socket name.
    m_socket = QStringLiteral("pinafile-test-%1").arg(QCoreApplication::applicationPid());
    m_logPath = QDir(runtimeFolder).filePath(QStringLiteral("weston.log"));
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    // With both display variables removed, weston sees no display from the session that ran the
    // test.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DISPLAY"));
    m_weston.setProcessEnvironment(env);
    m_weston.setProcessChannelMode(QProcess::MergedChannels);
    // Weston's output is discarded. The --log file is the only record, and it is what log() reads.
    m_weston.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments{QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + m_socket,
                          QStringLiteral("--idle-time=0"), QStringLiteral("--no-config"),
                          QStringLiteral("--log=") + m_logPath};
    // Joined with commas, so {"a.so", "b.so"} becomes "--modules=a.so,b.so". The argument is left
    // out entirely when the list is empty.
    if (!modules.isEmpty())
        arguments.append(QStringLiteral("--modules=") + modules.join(QLatin1Char(',')));
    m_weston.start(QStringLiteral("weston"), arguments);
    if (!m_weston.waitForStarted(StartMs)) {
        m_error = QStringLiteral("weston does not start: %1").arg(m_weston.errorString());
        return false;
    }
    // Weston listens once its socket appears; it ends at once when it cannot.
    const QString socketPath = QDir(runtimeFolder).filePath(m_socket);
    const QDeadlineTimer deadline(StartMs);
    while (!QFileInfo(socketPath).exists()) {
        // This also serves as the pause between checks. It returns true only when weston has
        // exited, which means it could not listen.
        if (m_weston.waitForFinished(PollMs)) {
            m_error = QStringLiteral("weston ended with status %1:\n%2").arg(m_weston.exitCode()).arg(log());
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("weston made no socket within %1 ms:\n%2").arg(StartMs).arg(log());
            return false;
        }
    }
    return true;
}

QString HeadlessWeston::log() const
{
    QFile file(m_logPath);
    // Empty when the log file is missing or cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
