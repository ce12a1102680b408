// Registers from the menu: a new one, one saved under another name, and the
// lists of registers opened last that every opened or renamed file joins.
#include "browser/mainwin.h"
#include "platform/recentlyused.h"
#include "store/recentregisters.h"

#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {
// Neither list is worth a window: a line on standard error, once a run.
void logOnce(bool *logged, const QString &what, const QString &path, const QString &reason)
{
    if (std::exchange(*logged, true))
        return;
    toolkit::logLine(QStringLiteral("%1 was not put on %2: %3").arg(path, what, reason));
}
} // namespace

void MainWin::newRegister()
{
    if (!maybeSave(SavePolicy::Interactive))
        return;
    m_register.startEmpty();
    FilePath.clear();
    RegName = tr("New file");
    m_copyFolder.clear();
    SearchWord.clear();
    setMode(Mode::Browsing);
    blankEditor();
    BuildTabPop();
    setTitleFromStore();
    m_commands.setEnabled(CommandState::Command::Print, false);
    m_editor.focusHeadline();
}

QString MainWin::chooseSaveAsPath()
{
    const QString shown = m_register.path();
    const QString folder = shown.isEmpty() ? toolkit::documentsFolder() : QFileInfo(shown).absolutePath();
    // The desktop's own dialog where there is one: any folder, any name,
    // and its question before another file is replaced.
    QFileDialog chooser(this, tr("Save Register As"), folder);
    chooser.setObjectName(QStringLiteral("SaveRegisterAs"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.selectFile(shown.isEmpty() ? RegName : QFileInfo(shown).fileName());
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().constFirst();
}

void MainWin::saveRegisterAs()
{
    const QString path = chooseSaveAsPath();
    if (path.isEmpty())
        return;
    const bool withCard = editorHoldsUnsavedCard();
    if (withCard && !showsStoredCard() && Store.isFull()) {
        showCapacityMessage();
        return;
    }
    // The card on screen goes into the new file as Save would put it into
    // the old one; a failed write takes it back out, still unsaved.
    const Register before = m_register;
    // Room for a new card was checked above: storing cannot be refused.
    if (withCard)
        (void)m_register.storeCard(editorCard());
    if (const Result<> written = writeRegisterTo(path); !written) {
        m_register = before;
        const QString onDisk =
            m_lastWrite.replaced ? QStringLiteral("\n\n") + diskStateAfterFailure(written.why()) : QString();
        toolkit::showProblem(this, tr("The register could not be saved as “%1”.").arg(QFileInfo(path).fileName()),
                             tr("%1\n\nReason: %2%3\n\n“%4” is still open in Pinafile, as it was.")
                                 .arg(path, written.error(), onDisk, RegName));
        return;
    }
    FilePath = m_register.path();
    RegName = QFileInfo(FilePath).fileName();
    m_copyFolder.clear();
    if (withCard) {
        m_editor.markStored();
        showNoCardAfterSave();
    }
    setTitleFromStore();
    // The next start comes back to the new file; a failure has been shown.
    (void)writePreferences();
}

void MainWin::rememberRegisterFile()
{
    const QString path = m_register.path();
    if (path.isEmpty())
        return;
    m_rememberedPath = path;
    m_pathsToRemember.append(path);
    // Earlier ones wait for a paint: this one joins them, in order.
    if (m_pathsToRemember.size() > 1)
        return;
    const auto remember = [this] { addToRecentLists(std::exchange(m_pathsToRemember, {})); };
    // Syncing two more files would hold up the paint of an opening register.
    if (m_preferencesAfterPaint)
        afterNextPaint(remember);
    else
        remember();
}

void MainWin::rememberWrittenFile()
{
    if (m_register.path() != m_rememberedPath)
        rememberRegisterFile();
}

void MainWin::addToRecentLists(const QStringList &paths)
{
    const RecentRegisters recent = RecentRegisters::inFolder(toolkit::preferencesFolder());
    for (const QString &path : paths) {
        if (const Result<> added = recent.add(path); !added)
            logOnce(&m_recentProblemLogged, tr("the list of recent registers"), path, added.error());
        if (const Result<> added = recentlyused::add(path); !added)
            logOnce(&m_desktopListProblemLogged, tr("the desktop's list of recently used files"), path,
                    added.error());
    }
    m_commands.tellRecentRegistersChanged();
}
