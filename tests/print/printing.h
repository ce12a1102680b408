#pragma once

// Shared steps of the printing tests: open the print options window as
// the Print button does, answer the print dialog, read a PDF back.
#include "print/printwin.h"
#include "support/scenario.h"

#include <QRadioButton>

namespace printing {

// The print options window the Print button opened, or null.
PrintWin *openPrintWin(MainWin *main);
// Chooses a choice by number (1..4) with the mouse.
void choose(PrintWin *window, int choice);
// Answers the coming print dialog: print to this PDF file, or cancel.
void whenPrintDialogPrintsTo(const QString &path, std::function<void()> afterAccept = {});
void whenPrintDialogCancels();
// Prints the choice to a PDF file the way a user does: Print button, the
// choice, Print, then the print dialog. False when no file came.
bool printToFile(MainWin *main, int choice, const QString &path);
// Waits until the print job has run (the timer fired and the dialog was answered).
bool waitForJob(MainWin *main);
// The text of each page of a PDF file.
QStringList pdfPages(const QString &path);
// "W x H" in points, from the first page.
QString pdfPageSize(const QString &path);

} // namespace printing
