#pragma once

#include <QVariantMap>

// A caller's tokens for bringing the window to the front, held while the
// program opens what the caller asked for: the platform data of an
// org.freedesktop.Application call ("desktop-startup-id" on X11,
// "activation-token" on Wayland). Made before the window is shown and
// raised; it ends the caller's startup notification once the window is up.
class ActivationTokens
{
public:
    explicit ActivationTokens(const QVariantMap &platformData);
    ~ActivationTokens();
    ActivationTokens(const ActivationTokens &) = delete;
    ActivationTokens &operator=(const ActivationTokens &) = delete;

    // This launch's own tokens, in the same form. Read before the
    // application object: the X11 connection takes its id out of the
    // environment.
    static QVariantMap ofThisLaunch();

private:
    bool m_waylandToken = false;
};
