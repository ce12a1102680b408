// Previous versions of the open register: the list, opening one as a copy,
// and offering one when a register opens damaged.
#include "browser/mainwin.h"
#include "dialogs/versionswin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace {
QString when(const PreviousVersions::Version &version)
{
    return QLocale().toString(version.kept.toLocalTime(), QLocale::ShortFormat);
}

// True when the user chose to open the version.
bool askToOpenVersion(QWidget *parent, const QString &text, const QString &detail, const QString &openCaption)
{
    if (toolkit::Unattended::active())
        return false;
    QMessageBox ask(QMessageBox::Warning, MainWin::tr("Pinafile"), text, QMessageBox::NoButton, parent);
    ask.setObjectName(QStringLiteral("OfferVersion"));
    ask.setInformativeText(detail);
    QPushButton *open = ask.addButton(openCaption, QMessageBox::AcceptRole);
    QPushButton *keep = ask.addButton(MainWin::tr("Keep As It Is"), QMessageBox::RejectRole);
    ask.setDefaultButton(open);
    ask.setEscapeButton(keep);
    ask.exec();
    return ask.clickedButton() == open;
}

// Until they are settled, the interrupted save is offered at every start.
void settleUnfinished(QWidget *parent, const PreviousVersions &versions, const QString &path)
{
    if (const Result<> settled = versions.settleUnfinished(path); !settled)
        toolkit::showProblem(parent, MainWin::tr("The interrupted save of “%1” is still kept aside.").arg(QFileInfo(path).fileName()),
                             MainWin::tr("%1\n\nIt is offered again at the next start.").arg(settled.error()));
}
} // namespace

void MainWin::offerPreviousVersion()
{
    // The offer belongs over the window, which at start-up is not up yet;
    // by then another register may have taken its place.
    const QString path = m_register.path();
    whenShown([this, path] {
        if (m_register.path() == path)
            offerPreviousVersionNow();
    });
}

void MainWin::offerPreviousVersionNow()
{
    const QString path = m_register.path();
    const QString name = QFileInfo(path).fileName();
    const QList<PreviousVersions::Version> versions = m_register.versions().list(path);
    if (versions.isEmpty())
        return;
    const QString interrupted = m_register.versions().unfinished(path);
    if (!interrupted.isEmpty()) {
        offerInterruptedSave(interrupted);
        return;
    }
    if (Store.PostCnt > 0)
        return;
    const PreviousVersions::Version &newest = versions.constFirst();
    Result<RegisterSnapshot> read = Register::read(newest.path);
    // An unreadable version is offered in the list, not here.
    if (!read || read->cards.size() == 0)
        return;
    RegisterSnapshot version = std::move(read).value();
    if (askToOpenVersion(this, tr("The register “%1” holds no cards.").arg(name),
                         tr("Its previous version of %1 holds %2 cards. Open that version in its place? It is "
                            "written to the file at the next save; the empty file is kept as a previous version.")
                             .arg(when(newest))
                             .arg(version.cards.size()),
                         tr("Open Previous Version"))) {
        m_register.adoptUnwritten(std::move(version));
        showRegister();
    }
}

void MainWin::offerInterruptedSave(const QString &interrupted)
{
    const QString path = m_register.path();
    const PreviousVersions &versions = m_register.versions();
    Result<RegisterSnapshot> read = Register::read(interrupted);
    const bool readable = read.ok();
    RegisterSnapshot saved = readable ? std::move(read).value() : RegisterSnapshot();
    const Result<QByteArray> onDisk = files::readAll(path);
    if (readable && onDisk && files::digest(*onDisk) == saved.digest) {
        // The save finished; only its tidying up was cut short.
        QFile::remove(interrupted);
        settleUnfinished(this, versions, path);
        return;
    }
    // Where it is listed once the file holds its cards, or once declined.
    QString settled = interrupted;
    settled.replace(QStringLiteral(".unfinished"), QStringLiteral(".register"));
    if (readable
        && askToOpenVersion(this, tr("The last save of the register “%1” was interrupted.").arg(QFileInfo(path).fileName()),
                            tr("The file may be incomplete. The %1 cards that save was writing are kept in “%2”. "
                               "Open them in place of the file's content? They are written to the file at the next "
                               "save; the file as it is now is kept as a previous version.")
                                .arg(saved.cards.size())
                                .arg(settled),
                            tr("Open the Interrupted Save"))) {
        // Offered again at the next start until a save holds these cards.
        m_register.adoptInterruptedSave(std::move(saved));
        showRegister();
        return;
    }
    // Kept as it is: listed from now on as an ordinary version.
    settleUnfinished(this, versions, path);
}

void MainWin::offerVersionInstead(const QString &registerPath, const QString &why)
{
    const QList<PreviousVersions::Version> versions = m_register.versions().list(registerPath);
    if (versions.isEmpty())
        return;
    const PreviousVersions::Version &newest = versions.constFirst();
    if (askToOpenVersion(this, tr("The register “%1” has a previous version.").arg(QFileInfo(registerPath).fileName()),
                         tr("%1 Its version of %2 opens as a copy.").arg(why, when(newest)),
                         tr("Open as Copy")))
        openVersionAsCopy(newest, registerPath);
}

void MainWin::showPreviousVersions()
{
    const QString path = m_register.path();
    VersionsWin window(this, QFileInfo(path).fileName(), m_register.versions().list(path));
    if (window.exec() != QDialog::Accepted)
        return;
    const QList<PreviousVersions::Version> versions = m_register.versions().list(path);
    for (const PreviousVersions::Version &version : versions) {
        if (version.path != window.chosenPath())
            continue;
        if (window.choice() == VersionsWin::Choice::Restore)
            restoreVersion(version);
        else
            openVersionAsCopy(version, path);
        return;
    }
}

void MainWin::restoreVersion(const PreviousVersions::Version &chosen)
{
    Result<RegisterSnapshot> read = Register::read(chosen.path);
    if (!read) {
        toolkit::showProblem(this, tr("The previous version could not be opened."),
                             tr("%1\n\nReason: %2").arg(chosen.path, read.error()));
        return;
    }
    // Cards only in memory reach the file first, so the version kept next
    // holds them too.
    if (!maybeSave(SavePolicy::Interactive))
        return;
    const QString path = m_register.path();
    const QString name = QFileInfo(path).fileName();
    RegisterSnapshot version = std::move(read).value();
    if (const Result<QString> kept = m_register.versions().keepFile(path, PreviousVersions::How::LinkOrCopy); !kept) {
        toolkit::showProblem(this, tr("The register “%1” was not restored.").arg(name),
                             tr("What it holds now could not be kept as a previous version first.\n\nReason: "
                                "%1\n\nThe register is as it was.")
                                 .arg(kept.error()));
        return;
    }
    Result<RegisterSnapshot> current = Register::read(path);
    const bool currentRead = current.ok();
    m_register.adoptUnwritten(std::move(version));
    if (const Result<> written = writeRegisterTo(); !written) {
        // A write that left the file whole leaves the register as it was;
        // otherwise the version's cards stay open, still to be saved.
        const bool backToCurrent = currentRead && written.oldIntact() && m_lastWrite.fileIntact;
        if (backToCurrent)
            m_register.adopt(std::move(current).value());
        showRegister();
        toolkit::showProblem(this, tr("The register “%1” was not restored.").arg(name),
                             tr("%1\n\nReason: %2\n\n%3")
                                 .arg(path, written.error(),
                                      backToCurrent ? tr("The register is as it was.")
                                                    : tr("The version's cards are open in Pinafile, not yet "
                                                         "saved. %1")
                                                          .arg(diskStateAfterFailure(written.why()))));
        return;
    }
    showRegister();
}

void MainWin::openVersionAsCopy(const PreviousVersions::Version &chosen, const QString &registerPath)
{
    const QString &versionPath = chosen.path;
    Result<RegisterSnapshot> read = Register::read(versionPath);
    if (!read) {
        toolkit::showProblem(this, tr("The previous version could not be opened."),
                             tr("%1\n\nReason: %2").arg(versionPath, read.error()));
        return;
    }
    RegisterSnapshot version = std::move(read).value();
    // The version replaces the open register on screen, as any register
    // does, but has no file: saving it asks for a name.
    if (!maybeSave(SavePolicy::Interactive))
        return;
    m_register.startEmpty();
    m_register.adoptUnwritten(std::move(version));
    FilePath.clear();
    RegName = tr("%1 as of %2").arg(QFileInfo(registerPath).fileName(), when(chosen));
    // Its name goes beside the register it came from, not among the
    // user's documents.
    m_copyFolder = QFileInfo(registerPath).absolutePath();
    showRegister();
}

void MainWin::openVersionFileAsCopy(const QString &versionPath)
{
    const PreviousVersions &versions = m_register.versions();
    const QString registerPath = versions.registerOf(versionPath);
    const QString canonical = QFileInfo(versionPath).canonicalFilePath();
    const QList<PreviousVersions::Version> listed =
        registerPath.isEmpty() ? QList<PreviousVersions::Version>() : versions.list(registerPath);
    for (const PreviousVersions::Version &version : listed) {
        if (QFileInfo(version.path).canonicalFilePath() == canonical) {
            openVersionAsCopy(version, registerPath);
            return;
        }
    }
    // A file the versions' folder does not list, or of a register it does
    // not name: its own name and time, and the documents folder.
    const QFileInfo file(canonical.isEmpty() ? versionPath : canonical);
    const QString standIn = registerPath.isEmpty() ? QDir(toolkit::documentsFolder()).filePath(file.fileName())
                                                   : registerPath;
    openVersionAsCopy({file.absoluteFilePath(), file.lastModified().toUTC(), file.size()}, standIn);
}
