#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// A session bus of the test's own: a dbus-daemon listening in a scratch
// folder, so no test reaches the user's bus. It starts services only from
// the folder the test names, and stops with the object.
class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;
    ~PrivateBus();

    // Starts the daemon with the given environment, which programs it
    // starts for a call inherit. Returns false, with the reason in
    // error(), when it does not start.
    bool start(const QString &folder, const QProcessEnvironment &environment,
               const QString &serviceFolder = {});
    QString address() const { return m_address; }
    QString error() const { return m_error; }

    // The test's own connection to the bus.
    QDBusConnection connection() const;
    // Polls until the name has an owner; its process id, or 0.
    qint64 waitForOwner(const QString &name, int timeoutMs) const;
    bool waitUntilNoOwner(const QString &name, int timeoutMs) const;

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QString m_connectionName;
};
