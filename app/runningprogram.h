#pragma once

#include "store/result.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// One running Pinafile per user session, the desktop's way: the first
// program owns the name org.pinafile.Pinafile on the session bus and answers
// org.freedesktop.Application at /org/pinafile/Pinafile. A later launch, a
// file manager or `gio launch` calls Open or Activate there; the running
// program opens the files as open-document events and raises its window.
class RunningProgram : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
    // The interface with the argument names freedesktop.org gives it.
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.freedesktop.Application\">\n"
                "    <method name=\"Activate\">\n"
                "      <arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"Open\">\n"
                "      <arg type=\"as\" name=\"uris\" direction=\"in\"/>\n"
                "      <arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"ActivateAction\">\n"
                "      <arg type=\"s\" name=\"action_name\" direction=\"in\"/>\n"
                "      <arg type=\"av\" name=\"parameter\" direction=\"in\"/>\n"
                "      <arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/>\n"
                "    </method>\n"
                "  </interface>\n")
    Q_DISABLE_COPY_MOVE(RunningProgram)

public:
    // The desktop file id: the bus name, and the object path made of it.
    static const QString ServiceName;
    static const QString ObjectPath;

    explicit RunningProgram(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~RunningProgram() override;

    // Where the files are opened: by a running program that took them (this
    // launch then ends), or here, by the program that now owns the name.
    // The platform data carry this launch's startup tokens to the running
    // one. Fails when this program runs where later launches cannot reach
    // it (no session bus, the name cannot be had, its owner does not
    // answer); the reason has been told on standard error, but for an owner
    // that kept ending while it was called. The files are then opened here.
    enum class Launch { HandedOver, RunsHere };
    Result<Launch> handOver(const QStringList &absolutePaths, const QVariantMap &platformData = {});

    // org.freedesktop.Application, called over the bus.
public slots:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);

private:
    struct Request {
        QStringList paths;
        QVariantMap platformData;
    };
    // Fails when the name's owner is there and does not answer (told on
    // standard error).
    enum class Sent { Taken, OwnerGone };
    Result<Sent> sendTo(const QStringList &paths, const QVariantMap &platformData);
    void refuse(const QString &text);
    void take(const Request &request);
    void openWhenFree();

    QDBusConnection m_bus;
    bool m_owner = false;
    QList<Request> m_waiting;
};
