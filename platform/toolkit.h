#pragma once

#include "store/filecodes.h"

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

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

    // Reads the whole file; on failure returns false and says why.
    bool readAll(QByteArray *bytes, QString *error) const;
    // Replaces the file atomically and durably, then marks it with the codes.
    // Empty on success, otherwise the reason.
    QString writeAll(const QByteArray &bytes, const FileCodes &codes) const;

private:
    QString m_path;
};

namespace toolkit {

void beep();
// Hands an address to the desktop.
bool openUrl(const QUrl &url);

QString preferencesFolder();
QString documentsFolder();
// Where a register of this name is written: a bare name lands in the
// documents folder.
QString pathForName(const QString &name);

enum class Icon { Stop, Caution, Note };
QPixmap icon(Icon which);

// A message about a failure, shown modally over the window.
void showProblem(QWidget *parent, const QString &text, const QString &detail = QString());

} // namespace toolkit
