#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The test as the desktop's accessibility bus: a program started with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON asks org.a11y.Bus on its session bus
// where to publish its controls, and is told the test's private bus.
class AccessibilityBus : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    // Serves the name on the bus, which is also the bus it hands out.
    AccessibilityBus(const QDBusConnection &bus, const QString &address);
    ~AccessibilityBus() override;

public slots:
    QString GetAddress() const { return m_address; }

private:
    QDBusConnection m_bus;
    QString m_address;
};

// One control of a running program as a screen reader sees it, over
// AT-SPI: found by its accessible name, read and pressed from outside the
// process, whatever window system the program draws on.
class Accessible
{
public:
    Accessible() = default;
    Accessible(const QDBusConnection &bus, const QString &service, const QString &path);

    // The program's application object: the connection of the given
    // process that answers at the AT-SPI root. Invalid when none does.
    static Accessible applicationOf(const QDBusConnection &bus, qint64 processId);

    bool isValid() const { return !m_service.isEmpty(); }
    QString name() const;
    QList<Accessible> children() const;
    // The first below this one (depth first) with the given accessible
    // name; invalid when there is none.
    Accessible find(const QString &accessibleName) const;
    // The top-level window of that title; invalid when none is shown.
    Accessible window(const QString &title) const;
    QString text() const;
    // Gives the control the keyboard focus, as a click would.
    bool grabFocus() const;
    bool setText(const QString &text) const;
    // The control's first action: a button's press, a menu item's trigger.
    // True when the request was sent.
    bool press() const;

private:
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {}) const;

    QDBusConnection m_bus = QDBusConnection(QString());
    QString m_service;
    QString m_path;
};
