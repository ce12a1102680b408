/*
 * Holds small platform helpers. Timer wraps a single-shot QTimer that setMode arms or stops.
 * FileItem keeps an absolute path; the bytes read while sniffing codes are cached for the readAll
 * that follows, and writeAll drops that cache. The toolkit functions cover beeps with a count,
 * opening addresses, folders, icons and messages. Messages go to standard error instead of a modal
 * box while an Unattended scope is open; nested scopes restore the flag in reverse order.
 */
#include "platform/toolkit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>
#include <cstdio>

Timer::Timer(int periodMs, QObject *parent)
    : QObject(parent)
{
    // Single-shot, so Single arms one firing; setting Single again while armed restarts the
    // countdown.
    m_timer.setSingleShot(true);
    m_timer.setInterval(periodMs);
    connect(&m_timer, &QTimer::timeout, this, &Timer::action);
}

void Timer::setMode(Mode mode)
{
    if (mode == Single)
        m_timer.start();
    else
        m_timer.stop();
}

// An empty path stays empty, so exists() reports false for it.
FileItem::FileItem(const QString &path)
    : m_path(path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath())
{
}

FileItem FileItem::fromArgument(const QString &argument)
{
    // A plain path such as "/home/a/b" has no scheme, is not a local-file URL and is taken as it
    // stands.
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
    // A register is sniffed from the bytes its load then uses, so it is
    // opened and read once; anything large is only looked at.
    constexpr qint64 KeptSize = 64 * 1024 * 1024;
    // Files over 64 MiB (67,108,864 bytes) are neither read whole nor cached.
    if (QFileInfo(m_path).size() > KeptSize)
        return files::readCodes(m_path, readable);
    Result<QByteArray> content = files::readAll(m_path);
    if (readable)
        *readable = content.ok();
    // When the whole read fails, the codes are still sought from the path and nothing is cached.
    if (!content)
        return files::readCodes(m_path);
    // Copies of this item share the cached bytes through the shared pointer.
    m_content = std::make_shared<const QByteArray>(std::move(content).value());
    return files::readCodes(m_path, QByteArrayView(*m_content));
}

Result<QByteArray> FileItem::readAll() const
{
    // The cache is returned without checking whether the file changed since it was read.
    if (m_content)
        return *m_content;
    return files::readAll(m_path);
}

Result<> FileItem::writeAll(const QByteArray &bytes, const FileCodes &codes, MissingFolder missingFolder) const
{
    // Dropped before saving, even if the save then fails, so a later readAll reads the disk.
    m_content.reset();
    return files::saveAtomically(m_path, bytes, codes, missingFolder);
}

namespace toolkit {

namespace {
int &beeps()
{
    static int count = 0;
    return count;
}
} // namespace

void beep()
{
    ++beeps();
    QApplication::beep();
}

int beepCount()
{
    return beeps();
}

Result<> openUrl(const QUrl &url)
{
    if (!QDesktopServices::openUrl(url))
        return Result<>::failure(QCoreApplication::translate(
            "toolkit", "No program on this computer answered for this kind of address."));
    return Result<>::success();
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
    // Note, and any other value, falls back to the information icon.
    return QApplication::style()->standardIcon(pixmap).pixmap(32, 32);
}

namespace {
bool s_unattended = false;
} // namespace

// The previous state is kept so that an inner scope, when it ends, leaves an outer one active.
Unattended::Unattended()
    : m_wasActive(s_unattended)
{
    s_unattended = true;
}

Unattended::~Unattended()
{
    s_unattended = m_wasActive;
}

bool Unattended::active()
{
    return s_unattended;
}

namespace {
void showMessage(QMessageBox::Icon icon, const char *objectName, QWidget *parent, const QString &text,
                 const QString &detail)
{
    // simplified joins lines: text "Could not\nsave" with an empty detail logs "Could not save",
    // the trailing space dropped.
    if (s_unattended) {
        // One line, however the window would have broken it.
        logLine(QStringLiteral("%1 %2").arg(text, detail).simplified());
        return;
    }
    QMessageBox box(icon, QObject::tr("Pinafile"), text, QMessageBox::Ok, parent);
    // "Problem" or "Note", so the box can be found by its object name.
    box.setObjectName(QString::fromLatin1(objectName));
    box.setInformativeText(detail);
    box.exec();
    // Keys go back to the window the message was shown over, even where no
    // window manager hands the activation back.
    if (parent && parent->isVisible())
        parent->window()->activateWindow();
}
} // namespace

void logLine(const QString &text)
{
    std::fprintf(stderr, "pinafile: %s\n", text.toLocal8Bit().constData());
    // Flushed at once so the line is out even if the program stops right after.
    std::fflush(stderr);
}

void showProblem(QWidget *parent, const QString &text, const QString &detail)
{
    showMessage(QMessageBox::Warning, "Problem", parent, text, detail);
}

void showNote(QWidget *parent, const QString &text, const QString &detail)
{
    showMessage(QMessageBox::Information, "Note", parent, text, detail);
}

} // namespace toolkit
