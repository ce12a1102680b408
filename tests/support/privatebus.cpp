/*
 * Runs a private dbus-daemon for one test and connects the test to it. start writes a bus
 * configuration into the given folder, launches the daemon with --print-address, and takes the
 * first line the daemon prints as the bus address. It then opens a connection named after that
 * address. connection() reuses that name, so every later call gets the same connection. The two
 * waiters poll the bus driver through it. The destructor drops the connection before stopping the
 * daemon.
 */
#include "support/privatebus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// Bounds the start, each wait for the address, and each of the two stopping steps.
constexpr int StartMs = 10000;
constexpr int PollMs = 50;

// Escapes the XML-special characters of a path, so a folder name containing "&" or "<" still gives
// a well-formed configuration.
QByteArray escaped(const QString &path)
{
    return path.toHtmlEscaped().toUtf8();
}

// Builds a session-type bus that listens on a socket the daemon creates inside folder and accepts
// only EXTERNAL authentication. Its policy lets any client send to any destination, eavesdrop and
// own any name. A servicedir element is written only when serviceFolder is not empty.
QByteArray configuration(const QString &folder, const QString &serviceFolder)
{
    QByteArray services;
    if (!serviceFolder.isEmpty())
        services = "  <servicedir>" + escaped(serviceFolder) + "</servicedir>\n";
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir=" + escaped(folder) + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           + services +
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}
} // namespace

PrivateBus::~PrivateBus()
{
    // The connection is dropped before the daemon it talks to is stopped.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // The daemon is terminated first and killed only if it is still running after StartMs.
        if (!m_daemon.waitForFinished(StartMs)) {
            m_daemon.kill();
            m_daemon.waitForFinished(StartMs);
        }
    }
}

bool PrivateBus::start(const QString &folder, const QProcessEnvironment &environment, const QString &serviceFolder)
{
    const QString configPath = QDir(folder).filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    const QByteArray text = configuration(folder, serviceFolder);
    // Both a failed open and a short write count as failure.
    if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size()) {
        m_error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    config.close();
    m_daemon.setProcessEnvironment(environment);
    // Standard error goes to the test's own standard error. Standard output stays readable,
    // because it carries the address.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configPath,
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(StartMs)) {
        m_error = QStringLiteral("dbus-daemon does not start: %1").arg(m_daemon.errorString());
        return false;
    }
    // Data may arrive in pieces, so the loop waits until a whole line is buffered. Each wait is
    // bounded by StartMs, and the first wait that gets nothing ends the start.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(StartMs)) {
            m_error = QStringLiteral("dbus-daemon gave no address");
            return false;
        }
    }
    // Trimming removes the line ending, so the address can be used as it stands.
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
    // The name comes from the address, so each bus gets its own name. connectToBus returns the
    // existing connection when that name is already open.
    m_connectionName = QStringLiteral("test-") + m_address;
    if (!connection().isConnected()) {
        m_error = QStringLiteral("cannot connect to %1").arg(m_address);
        return false;
    }
    return true;
}

QDBusConnection PrivateBus::connection() const
{
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

qint64 PrivateBus::waitForOwner(const QString &name, int timeoutMs) const
{
    QDBusConnectionInterface *bus = connection().interface();
    // When the bus interface is null, the loop never runs and the result is 0. Only the pauses are
    // counted, so a timeout of 1000 ms allows at most 20 tries.
    for (int waited = 0; bus && waited < timeoutMs; waited += PollMs) {
        // The reply is invalid while nobody owns the name, so the loop goes on to the next try.
        const QDBusReply<uint> pid = bus->servicePid(name);
        if (pid.isValid())
            return pid.value();
        // qWait keeps processing events during the pause.
        QTest::qWait(PollMs);
    }
    return 0;
}

bool PrivateBus::waitUntilNoOwner(const QString &name, int timeoutMs) const
{
    QDBusConnectionInterface *bus = connection().interface();
    for (int waited = 0; bus && waited < timeoutMs; waited += PollMs) {
        // Returns as soon as the bus reports the name as unregistered. Otherwise the call gives
        // false once the polls run out.
        if (!bus->isServiceRegistered(name).value())
            return true;
        QTest::qWait(PollMs);
    }
    return false;
}
