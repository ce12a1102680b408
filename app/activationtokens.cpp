#include "app/activationtokens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <qpa/qplatformnativeinterface.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
const QString StartupIdKey = QStringLiteral("desktop-startup-id");
const QString ActivationTokenKey = QStringLiteral("activation-token");

template<typename Function, typename Pointer> Function nativeFunction(Pointer pointer)
{
    // Through void (*)(), which every function pointer type may be cast to.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(pointer));
}

// The id ends in "_TIME<server time>": the time of the user's click, which
// the window manager weighs against focus stealing. Qt keeps the newer of
// this and its last event's time, and sends it when the window asks to be
// activated.
void useLaunchTime(const QByteArray &id)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    const qsizetype at = id.lastIndexOf("_TIME");
    bool ok = false;
    const quint32 time = at < 0 ? 0 : id.mid(at + 5).toUInt(&ok);
    if (!native || !ok || time == 0 || !QGuiApplication::primaryScreen())
        return;
    if (auto set = native->nativeResourceFunctionForScreen("setapptime"))
        nativeFunction<void (*)(QScreen *, quint32)>(set)(QGuiApplication::primaryScreen(), time);
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The startup-notification protocol's "remove" message, in pieces of 20
// bytes to the root window. Qt sends it only for the id it started with,
// when its first window appears; a later launch's id, for a window that is
// already on screen, is ended here.
void endStartupNotification(const QByteArray &id)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    // Ids come from launchers: one that would need quoting is not sent on.
    if (!x11 || !x11->connection() || !native || id.contains(' ') || id.contains('"') || id.contains('\\'))
        return;
    xcb_connection_t *connection = x11->connection();
    const auto root = xcb_window_t(quintptr(native->nativeResourceForIntegration("rootwindow")));
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    if (root == XCB_WINDOW_NONE || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const QByteArray message = "remove: ID=" + id;
    // The message ends with its NUL byte.
    const qsizetype length = message.size() + 1;
    for (qsizetype sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + sent, size_t(std::min<qsizetype>(20, length - sent)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
}
} // namespace

ActivationTokens::ActivationTokens(const QVariantMap &platformData)
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        // Qt's xdg-shell integration reads XDG_ACTIVATION_TOKEN when a window
        // requests activation, and removes it once used. Older launchers send
        // the Wayland token as the startup id.
        QString token = platformData.value(ActivationTokenKey).toString();
        if (token.isEmpty())
            token = platformData.value(StartupIdKey).toString();
        if (!token.isEmpty()) {
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
            m_waylandToken = true;
        }
    } else if (platform == QLatin1String("xcb")) {
        const QByteArray id = platformData.value(StartupIdKey).toString().toUtf8();
        if (!id.isEmpty()) {
            useLaunchTime(id);
            // Once the window is up, or the question that opening a file
            // may ask, whose nested event loop runs this.
            QTimer::singleShot(0, qApp, [id] { endStartupNotification(id); });
        }
    }
}

ActivationTokens::~ActivationTokens()
{
    // An unused token (no activation protocol) must not reach programs
    // started later, such as the browser of Go to URL.
    if (m_waylandToken)
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

QVariantMap ActivationTokens::ofThisLaunch()
{
    QVariantMap tokens;
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        tokens.insert(StartupIdKey, id);
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        tokens.insert(ActivationTokenKey, token);
    return tokens;
}
