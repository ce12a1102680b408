#pragma once

// Shared steps of the printing tests: open the print options window as
// the Print button does, answer the print dialog, read a PDF back.
#include "print/cardprinting.h"
#include "print/printwin.h"
#include "support/scenario.h"

#include <QRadioButton>

namespace printing {

// The print options window the Print button opened, or null.
PrintWin *openPrintWin(MainWin *main);
// Chooses a choice by number (1..4) with the mouse.
void choose(PrintWin *window, int choice);
// Opens the print options window, chooses, and cancels: the window opens
// with that choice next time.
void rememberChoice(MainWin *main, int choice);
// The window's printing part, and the timer that starts its job.
CardPrinting *printingOf(MainWin *main);
Timer *printTimer(MainWin *main);
// The print dialog's choice that writes a PDF file instead of printing.
inline const QString PrintToFile = QStringLiteral("Print to File (PDF)");
// Chooses a printer, or PrintToFile, in the print dialog's printer list;
// false when the list does not offer it.
bool chooseDestination(QDialog *dialog, const QString &name);
// Answers the coming print dialog: print to this PDF file, print on this
// print queue, or cancel.
void whenPrintDialogPrintsTo(const QString &path, std::function<void()> afterAccept = {});
void whenPrintDialogPrintsOn(const QString &queue);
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
// A page's header as printed, and the header of each page, read off the
// pages' text.
QString header(const QString &headline, int page);
QStringList headersOf(const QStringList &pages);

} // namespace printing
