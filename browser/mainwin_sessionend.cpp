// Writing everything when the desktop session ends or the program is told
// to stop.
#include "browser/mainwin.h"

#include <QFileInfo>
#include <cstdio>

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

void MainWin::nameUnnamedRegister()
{
    // The name the user would most likely have typed, never over another file.
    const QString base = tr("New file");
    QString name = base;
    for (int n = 2; QFileInfo::exists(registerPathFor(name)); ++n)
        name = QStringLiteral("%1 %2").arg(base).arg(n);
    FilePath = name;
    RegName = name;
    setTitleFromStore();
    std::fprintf(stderr, "pinafile: the unnamed register is written as %s\n",
                 registerPath().toLocal8Bit().constData());
}
