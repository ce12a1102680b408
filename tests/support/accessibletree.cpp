/*
 * Implements two test helpers over D-Bus. AccessibilityBus claims org.a11y.Bus on a connection and
 * answers GetAddress with the address it was given. Accessible is a handle of connection, service
 * and object path whose reads and actions are blocking AT-SPI calls through call(). applicationOf
 * finds a process's root object, and from it find and window walk children() by name. Any failed
 * or malformed reply turns into an empty string, an empty list, false or an invalid handle, never
 * an error.
 */
#include "support/accessibletree.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace {
// Each blocking call waits up to ten seconds; a timeout comes back as a non-reply message, which
// the readers below treat like any failed call.
constexpr int CallMs = 10000;
const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString RootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString BusPath = QStringLiteral("/org/a11y/bus");
const QString BusName = QStringLiteral("org.a11y.Bus");
} // namespace

AccessibilityBus::AccessibilityBus(const QDBusConnection &bus, const QString &address)
    : m_bus(bus)
    , m_address(address)
{
    // The object is registered before the name is claimed, so a program that sees the name can
    // already call GetAddress.
    m_bus.registerObject(BusPath, this, QDBusConnection::ExportAllSlots);
    m_bus.registerService(BusName);
}

AccessibilityBus::~AccessibilityBus()
{
    // Undone in the reverse order of the constructor: the name goes first, then the object it
    // pointed to.
    m_bus.unregisterService(BusName);
    m_bus.unregisterObject(BusPath);
}

Accessible::Accessible(const QDBusConnection &bus, const QString &service, const QString &path)
    : m_bus(bus)
    , m_service(service)
    , m_path(path)
{
}

Accessible Accessible::applicationOf(const QDBusConnection &bus, qint64 processId)
{
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    for (const QString &name : names.value()) {
        // Only unique connection names, those starting with ':', are checked against the process
        // id, and each match is tried in turn below.
        if (!name.startsWith(QLatin1Char(':')) || bus.interface()->servicePid(name).value() != processId)
            continue;
        const Accessible root(bus, name, RootPath);
        // A connection counts only if its root answers GetChildren with a reply; an error reply
        // means that connection does not serve the AT-SPI tree.
        if (root.call(AccessibleInterface, QStringLiteral("GetChildren")).type() == QDBusMessage::ReplyMessage)
            return root;
    }
    return {};
}

QDBusMessage Accessible::call(const QString &interface, const QString &method, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, interface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, CallMs);
}

QString Accessible::name() const
{
    const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {AccessibleInterface, QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps the value in a D-Bus variant, which is unwrapped before it is turned
    // into text.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

QList<Accessible> Accessible::children() const
{
    const QDBusMessage reply = call(AccessibleInterface, QStringLiteral("GetChildren"));
    QList<Accessible> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    // An array of (bus name, object path) pairs.
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        // Each child keeps this handle's connection but takes the service named in its pair.
        found.append(Accessible(m_bus, service, path.path()));
    }
    list.endArray();
    return found;
}

Accessible Accessible::find(const QString &accessibleName) const
{
    for (const Accessible &child : children()) {
        if (child.name() == accessibleName)
            return child;
        // A child's whole subtree is searched before its next sibling, so when two controls share
        // a name, the one reached first in that order wins.
        if (const Accessible below = child.find(accessibleName); below.isValid())
            return below;
    }
    return {};
}

Accessible Accessible::window(const QString &title) const
{
    for (const Accessible &child : children()) {
        if (child.name() == title)
            return child;
    }
    return {};
}

QString Accessible::text() const
{
    const QDBusMessage reply =
        call(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {QVariant(0), QVariant(-1)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

bool Accessible::grabFocus() const
{
    const QDBusMessage reply = call(QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GrabFocus"));
    // True only when the control answered and its answer was true; a refused focus request gives
    // false.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().constFirst().toBool();
}

bool Accessible::setText(const QString &text) const
{
    const QDBusMessage reply =
        call(QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("SetTextContents"), {text});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
           && reply.arguments().constFirst().toBool();
}

bool Accessible::press() const
{
    // Not waited for: what the press starts may ask a question, or end
    // the program, before the answer would come.
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, QStringLiteral("org.a11y.atspi.Action"),
                                                          QStringLiteral("DoAction"));
    message.setArguments({QVariant(0)});
    return m_bus.send(message);
}
