#pragma once

#include "platform/files.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QWidget;

// A timer that is either off or fires once, on the event thread.
class Timer
{
public:
    enum Mode { Off, Single };

    explicit Timer(int periodMs);
    void setPeriod(int periodMs) { m_timer.setInterval(periodMs); }
    int period() const { return m_timer.interval(); }
    void setMode(Mode mode);
    Mode mode() const { return m_timer.isActive() ? Single : Off; }

    std::function<void()> onAction;

private:
    QTimer m_timer;
};

// One window of a class at a time: built on first use (which runs its open
// handler), destroyed when it closes, built afresh on the next use.
template<typename Window>
class SingleInstance
{
public:
    template<typename... Args>
    static Window *instance(Args &&...args)
    {
        // A window that has closed and awaits deletion is not reused.
        if (!s_window || s_window->property("pinafileClosed").toBool()) {
            s_window = new Window(std::forward<Args>(args)...);
            s_window->setAttribute(Qt::WA_DeleteOnClose);
            s_window->Event_Open();
        }
        return s_window;
    }
    static bool exists() { return !s_window.isNull() && !s_window->property("pinafileClosed").toBool(); }

private:
    static inline QPointer<Window> s_window;
};

// A file on disk, as the program sees it.
class FileItem
{
public:
    FileItem() = default;
    explicit FileItem(const QString &path);
    // Accepts plain paths and file:// URIs.
    static FileItem fromArgument(const QString &argument);

    QString absolutePath() const { return m_path; }
    QString name() const;
    bool exists() const;
    QByteArray macType() const { return codes().type; }
    QByteArray macCreator() const { return codes().creator; }
    FileCodes codes(bool *readable = nullptr) const;

    // Reads the whole file. A file read for its codes is not read again.
    FileResult readAll(QByteArray *bytes) const;
    // Replaces the file atomically and durably, marked with the codes.
    FileResult writeAll(const QByteArray &bytes, const FileCodes &codes,
                        MissingFolder missingFolder = MissingFolder::Fail) const;

private:
    QString m_path;
    // The content as read for the codes, kept for the load that follows.
    mutable std::shared_ptr<const QByteArray> m_content;
};

namespace toolkit {

void beep();
// How many times the program has beeped (commands that only beep show it so).
int beepCount();
// Hands an address to the desktop; what was asked for is kept for tests.
bool openUrl(const QUrl &url);
QUrl lastOpenedUrl();

QString preferencesFolder();
QString documentsFolder();

enum class Icon { Stop, Caution, Note };
QPixmap icon(Icon which);

// A message about a failure, shown modally over the window; while an
// Unattended scope is open it goes to standard error instead.
void showProblem(QWidget *parent, const QString &text, const QString &detail = QString());

// While the session ends or the program is told to stop, nobody is there to
// answer a window.
class Unattended
{
public:
    Unattended();
    ~Unattended();
    static bool active();

private:
    Q_DISABLE_COPY_MOVE(Unattended)
    bool m_wasActive;
};

} // namespace toolkit

// A dialog that is the single instance of its class: closing it, by a
// button, a key or the close box, runs its close handler and destroys it.
template<typename Window, typename Base>
class SingleDialog : public Base
{
public:
    using Base::Base;

    static Window *instance() { return SingleInstance<Window>::instance(); }
    static bool exists() { return SingleInstance<Window>::exists(); }

    virtual void Event_Close() {}

    void done(int result) override
    {
        Event_Close();
        this->setProperty("pinafileClosed", true);
        Base::done(result);
        // Keys go back to the window the dialog was asked over, even where
        // no window manager hands the activation back.
        if (QWidget *parent = this->parentWidget())
            parent->activateWindow();
        this->deleteLater();
    }
};
