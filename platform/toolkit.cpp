#include "platform/toolkit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>

#include "store/savefile.h"

Timer::Timer(int periodMs)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(periodMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (onAction)
            onAction();
    });
}

void Timer::setMode(Mode mode)
{
    if (mode == Single)
        m_timer.start();
    else
        m_timer.stop();
}

FileItem::FileItem(const QString &path)
    : m_path(path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath())
{
}

FileItem FileItem::fromArgument(const QString &argument)
{
    const QUrl url(argument);
    if (url.isLocalFile())
        return FileItem(url.toLocalFile());
    return FileItem(argument);
}

QString FileItem::name() const
{
    return QFileInfo(m_path).fileName();
}

bool FileItem::exists() const
{
    return !m_path.isEmpty() && QFileInfo::exists(m_path);
}

FileCodes FileItem::codes(bool *readable) const
{
    return filecodes::read(m_path, readable);
}

bool FileItem::readAll(QByteArray *bytes, QString *error) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    *bytes = std::move(content);
    return true;
}

QString FileItem::writeAll(const QByteArray &bytes, const FileCodes &codes) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return QObject::tr("The folder %1 could not be created.").arg(folder);
    const QString error = saveFileAtomically(m_path, bytes);
    if (!error.isEmpty())
        return error;
    // The rename of the commit drops attributes; set them on the new file.
    filecodes::write(m_path, codes);
    return {};
}

namespace toolkit {

void beep()
{
    QApplication::beep();
}

bool openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString preferencesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString pathForName(const QString &name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    return QDir(documentsFolder()).filePath(name);
}

QPixmap icon(Icon which)
{
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    if (which == Icon::Stop)
        pixmap = QStyle::SP_MessageBoxCritical;
    else if (which == Icon::Caution)
        pixmap = QStyle::SP_MessageBoxWarning;
    return QApplication::style()->standardIcon(pixmap).pixmap(32, 32);
}

void showProblem(QWidget *parent, const QString &text, const QString &detail)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Pinafile"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("Problem"));
    box.setInformativeText(detail);
    box.exec();
}

} // namespace toolkit
