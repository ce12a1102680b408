// Printer Setup: the system's page setup dialog over the main window.
#include "browser/mainwin.h"

#include <QPageSetupDialog>
#include <QPrinter>

void MainWin::ArkivUtskrift_Action()
{
    QPrinter printer;
    QPageSetupDialog dialog(&printer, this);
    dialog.exec();
}
