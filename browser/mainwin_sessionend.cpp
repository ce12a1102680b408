// Writing everything when the desktop session ends or the program is told
// to stop.
#include "browser/mainwin.h"

#include <QFileInfo>
#include <cstdio>
#include <functional>

void MainWin::askAndSaveBeforeSessionEnds()
{
    Event_CancelClose();
    // A register that could not be written has been reported, and the
    // window stays open with its cards: the user can still save them.
    (void)SaveSettings();
}

bool MainWin::saveEverythingUnattended()
{
    const toolkit::Unattended unattended;
    // The editor's card is read as it is: a question open over it may have
    // switched the buttons already.
    if (editorHoldsUnsavedCard()) {
        if (!Store.isFull() || showsStoredCard())
            storeEditorCard();
        else
            std::fprintf(stderr, "pinafile: the register is full; the card “%s” was not saved\n",
                         Rubrik->fieldText().toLocal8Bit().constData());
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
