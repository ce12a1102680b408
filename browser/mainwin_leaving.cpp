// Putting the register on screen away: at close, before another register or
// a previous version replaces it, when the desktop session ends and at a
// stop signal. This one path asks, writes, rescues and reports.
#include "browser/mainwin.h"
#include "dialogs/removewin.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <cstdio>
#include <functional>

bool MainWin::maybeSave(SavePolicy policy)
{
    switch (policy) {
    case SavePolicy::Interactive:
    case SavePolicy::LogoutWithQuestions:
        return putAwayAsking(policy);
    case SavePolicy::LogoutWithout:
    case SavePolicy::StopSignal:
        return putAwayUnattended();
    }
    return false;
}

bool MainWin::putAwayAsking(SavePolicy policy)
{
    // Only the user may stop the put-away; the end of a session goes on.
    const bool mayStop = policy == SavePolicy::Interactive;
    // Asked for a new register too: left unanswered, the question would come
    // from the tab list of the loaded register and store the card there.
    const QScopedValueRollback replacing(m_replacingRegister, mayStop && !m_closing);
    if (askToSaveChanges()) {
        if (FilePath.isEmpty() && Store.PostCnt > 0)
            askForFileName();
    } else if (mayStop) {
        // A card the full register refused stays on screen, and so does
        // the register.
        return false;
    }
    if (m_closing)
        return writeBeforeClosing();
    // The register on screen must be safe on disk before it is replaced.
    const bool written = SaveSettings();
    if (!mayStop || !written)
        return written;
    // A removal confirmed later would hit the next register's card.
    if (m_removeWin)
        m_removeWin->reject();
    return true;
}

bool MainWin::writeBeforeClosing()
{
    // A failure has been shown; it loses no card, and closing goes on.
    (void)writePreferences();
    if (!registerNeedsWriting())
        return true;
    if (askIfChangedOnDisk(false) == DiskChoice::Cancel)
        return false;
    FileResult written = writeRegisterTo();
    while (!written) {
        switch (askAfterFailedWrite(written.error())) {
        case AfterFailedWrite::Stay:
            return false;
        case AfterFailedWrite::Quit:
            return true;
        case AfterFailedWrite::SaveCopy: {
            const QString copy = chooseCopyPath();
            if (copy.isEmpty())
                break;
            written = writeRegisterTo(copy);
            if (written) {
                // The copy is the register from now on; the next start
                // opens it, unless the preferences failed, which has been
                // shown.
                FilePath = copy;
                (void)writePreferences();
            }
            break;
        }
        }
    }
    return true;
}

MainWin::AfterFailedWrite MainWin::askAfterFailedWrite(const QString &error)
{
    const FileItem file(registerPath());
    QMessageBox ask(QMessageBox::Warning, tr("Pinafile"),
                    tr("The register “%1” could not be saved.").arg(file.name()), QMessageBox::NoButton, this);
    ask.setObjectName(QStringLiteral("SaveFailed"));
    ask.setInformativeText(tr("%1\n\nReason: %2\n\nYour cards are still open in Pinafile. %3 Save a copy "
                              "elsewhere to keep your changes.")
                               .arg(file.absolutePath(), error, diskStateAfterFailure()));
    QPushButton *copy = ask.addButton(tr("Save a copy…"), QMessageBox::AcceptRole);
    QPushButton *quit = ask.addButton(tr("Quit without saving"), QMessageBox::DestructiveRole);
    QPushButton *stay = ask.addButton(tr("Cancel"), QMessageBox::RejectRole);
    ask.setDefaultButton(copy);
    ask.setEscapeButton(stay);
    ask.exec();
    if (ask.clickedButton() == copy)
        return AfterFailedWrite::SaveCopy;
    if (ask.clickedButton() == quit)
        return AfterFailedWrite::Quit;
    return AfterFailedWrite::Stay;
}

QString MainWin::chooseCopyPath()
{
    QFileDialog chooser(this, tr("Save a copy of the register"), toolkit::documentsFolder());
    chooser.setObjectName(QStringLiteral("SaveCopy"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.selectFile(QFileInfo(registerPath()).fileName());
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return {};
    return chooser.selectedFiles().constFirst();
}

bool MainWin::putAwayUnattended()
{
    const toolkit::Unattended unattended;
    // The editor's card is read as it is: a question open over it may have
    // switched the buttons already.
    if (editorHoldsUnsavedCard()) {
        if (!Store.isFull() || showsStoredCard())
            storeEditorCard();
        else
            std::fprintf(stderr, "pinafile: the register is full; the card “%s” was not saved\n",
                         m_editor.card().headline.toLocal8Bit().constData());
    }
    if (FilePath.isEmpty() && Store.PostCnt > 0)
        nameUnnamedRegister();
    // A failure goes to standard error there; the cards come first.
    (void)writePreferences();
    // Cards stored and removed again leave changes, but a register with
    // neither a file nor a card has nothing to keep.
    if (!m_register.hasUnwrittenChanges() || (m_register.path().isEmpty() && Store.PostCnt == 0))
        return true;
    // Written where it belongs, or beside it when changed meanwhile; else
    // in the data folder, which takes it when nothing else will.
    (void)askIfChangedOnDisk(false);
    QString writtenTo;
    QString ownFileProblem;
    const QString ownFile = m_register.path();
    Register::WriteReport report;
    const FileResult written = m_register.writeUnattended(&writtenTo, &ownFileProblem, &report);
    // On standard error, as everything at a stop signal.
    reportVersionProblems(report);
    if (!written) {
        std::fprintf(stderr, "pinafile: the cards could not be written anywhere: %s\n",
                     written.error().toLocal8Bit().constData());
        return false;
    }
    if (writtenTo != ownFile) {
        const QString where = ownFile.isEmpty() ? tr("The register has no file.")
                                                : tr("The register %1 could not be written. Reason: %2.")
                                                      .arg(ownFile, ownFileProblem);
        std::fprintf(stderr, "pinafile: %s Its cards are in %s\n", where.toLocal8Bit().constData(),
                     writtenTo.toLocal8Bit().constData());
        FilePath = writtenTo;
        // A failure goes to standard error there; the cards are written.
        (void)writePreferences();
    }
    return true;
}

namespace {
// `base`, or else `base` followed by the first free number.
QString freeName(const QString &base, const std::function<QString(const QString &)> &pathOf)
{
    QString name = base;
    for (int n = 2; QFileInfo::exists(pathOf(name)); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    return name;
}
} // namespace

void MainWin::nameUnnamedRegister()
{
    // The name the user would most likely have typed, never over another file.
    FilePath = freeName(tr("New file"), toolkit::pathForName);
    RegName = FilePath;
    followFilePath();
    setTitleFromStore();
    std::fprintf(stderr, "pinafile: the unnamed register is written as %s\n",
                 registerPath().toLocal8Bit().constData());
}

void MainWin::keepBothVersions()
{
    // Nobody can say which version wins: the other program's stays where it
    // is, and these cards go beside it.
    const QString changed = registerPath();
    FilePath = freeName(changed, [](const QString &path) { return path; });
    RegName = QFileInfo(FilePath).fileName();
    followFilePath();
    setTitleFromStore();
    std::fprintf(stderr, "pinafile: the register %s was changed by another program; these cards are written to %s\n",
                 changed.toLocal8Bit().constData(), FilePath.toLocal8Bit().constData());
}
