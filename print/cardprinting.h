#pragma once

#include "store/result.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class CardWindow;
class Timer;
class PrintWin;
class QPrinter;
namespace pagelayout {
struct Surface;
}

// Printing the register: the print options window and its answer, the page
// setup, the print job PrintTimer starts, and the two layouts the job hands
// its cards to. Built on the window and owned by it; the window's command
// state asks for the print options window, and PrintTimer comes here.
class CardPrinting : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardPrinting)

public:
    explicit CardPrinting(CardWindow *main);

    CardWindow *window() const { return m_main; }

    // What the job prints, as the print options window numbers it: 0 while
    // no job waits, else 1 the shown card, 2 the listed cards, 3 every
    // card, 4 a list of headlines.
    int printWhat() const { return PrintWhat; }
    // The choice the print options window was last closed with; it opens
    // with it again.
    int lastPrinted() const { return LastPrinted; }

    // Shows the print options window, or brings it forward.
    void PrintButton_Action();
    // Printer Setup: the page setup dialog over the page setup kept in the
    // window's preferences.
    void _ArkivUtskrift_Action();
    // The print job that PrintTimer starts: asks for a printer and prints
    // what PrintWhat says, or says that there is nothing to print.
    void PrintHandler();
    // The job once the print dialog has answered: prints what PrintWhat
    // says on the printer, or into its PDF file, laid out on the printer's
    // page as it is now.
    void printChosen(QPrinter &printer);
    // The same for a choice of the print options window's numbering.
    void printOn(QPrinter &printer, int what);
    // One card, or the list of headlines, on the pages of the surface.
    // Fails when a new page could not be started: nothing more is drawn,
    // and nothing is told; the job says what failed.
    Result<> PrintPost(const QString &headline, const QString &text, const pagelayout::Surface &surface, int W, int H);
    Result<> PrintList(const QStringList &headlines, const pagelayout::Surface &surface, int W, int H);

private:
    void PrintWin_Answer(const PrintWin &window, int answer);
    void tellNothingToPrint();

    CardWindow *m_main;
    QPointer<PrintWin> m_printWin;
    int PrintWhat = 0;
    int LastPrinted = 0;
    // Starts the job once the print options window is gone. A child named
    // "PrintTimer".
    Timer *PrintTimer;
};
