#pragma once

#include <QProcess>
#include <QString>

// A Wayland compositor of the test's own: weston's headless backend on a
// socket in a private runtime folder, so no test reaches the user's
// session. It stops with the object.
class HeadlessWeston
{
public:
    HeadlessWeston() = default;
    HeadlessWeston(const HeadlessWeston &) = delete;
    HeadlessWeston &operator=(const HeadlessWeston &) = delete;
    ~HeadlessWeston();

    // Starts weston with XDG_RUNTIME_DIR set to runtimeFolder (which must
    // be private, mode 0700) and the given modules loaded. Returns false,
    // with the reason and weston's log in error(), when it does not start.
    bool start(const QString &runtimeFolder, const QProcessEnvironment &environment, const QStringList &modules);
    // The value for WAYLAND_DISPLAY.
    QString socket() const { return m_socket; }
    QString error() const { return m_error; }

private:
    QString log() const;

    QProcess m_weston;
    QString m_socket;
    QString m_logPath;
    QString m_error;
};
