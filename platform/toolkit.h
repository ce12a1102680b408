#pragma once

#include "store/files.h"

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QWidget;

// A timer that is either off or fires once, on the event thread.
class Timer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Timer)

public:
    enum Mode { Off, Single };

    explicit Timer(int periodMs, QObject *parent = nullptr);
    void setPeriod(int periodMs) { m_timer.setInterval(periodMs); }
    int period() const { return m_timer.interval(); }
    void setMode(Mode mode);
    Mode mode() const { return m_timer.isActive() ? Single : Off; }

signals:
    void action();

private:
    QTimer m_timer;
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

    // Reads the whole file, if it is an ordinary file no larger than a
    // register can be. A file read for its codes is not read again.
    Result<QByteArray> readAll() const;
    // Replaces the file atomically and durably, marked with the codes.
    Result<> writeAll(const QByteArray &bytes, const FileCodes &codes,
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
// Hands an address to the desktop; fails when no program takes it.
Result<> openUrl(const QUrl &url);

QString preferencesFolder();
QString documentsFolder();
// Where a register of this name is written: a bare name lands in the
// documents folder.
QString pathForName(const QString &name);

enum class Icon { Stop, Caution, Note };
QPixmap icon(Icon which);

// A message about a failure, shown modally over the window; while an
// Unattended scope is open it goes to standard error instead.
void showProblem(QWidget *parent, const QString &text, const QString &detail = QString());
// A message that something was done the user should know of (where cards
// were kept); the same ways as a problem.
void showNote(QWidget *parent, const QString &text, const QString &detail = QString());
// A line that only ever goes to standard error, whatever the mode: what is
// told where no window can be (at a stop, before the event loop) or is not
// worth one. Written as "pinafile: " and the text exactly as given, since
// scripts read these lines.
void logLine(const QString &text);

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
