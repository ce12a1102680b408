// Writing everything when the desktop session ends or the program is told
// to stop.
#include "browser/mainwin.h"

#include <QFileInfo>
#include <cstdio>
#include <functional>

void MainWin::askAndSaveBeforeSessionEnds()
{
    Event_CancelClose();
    SaveSettings();
}

void MainWin::saveEverythingUnattended()
{
    const toolkit::Unattended unattended;
    const bool blankNewCard = info->text().isEmpty() && Rubrik->fieldText().isEmpty()
                              && Textarea->fieldText().isEmpty();
    if (SaveButton->isEnabled() && !blankNewCard) {
        SaveButton->setEnabled(false);
        FunctionSave();
    }
    if (FilePath.isEmpty() && Store.PostCnt > 0)
        nameUnnamedRegister();
    SaveSettings();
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
    setTitleFromStore();
    std::fprintf(stderr, "pinafile: the register %s was changed by another program; these cards are written to %s\n",
                 changed.toLocal8Bit().constData(), FilePath.toLocal8Bit().constData());
}
