// Printing: the print options window's answer, the print job, the page
// setup, and the two layouts the job hands its cards to.
#include "print/cardprinting.h"
#include "browser/cardwindow.h"
#include "platform/toolkit.h"
#include "dialogs/dialoglayout.h"
#include "platform/printqueue.h"
#include "print/pagelayout.h"
#include "print/pagesetup.h"
#include "print/printwin.h"
#include "store/cardstring.h"
#include "store/files.h"

#include <QChildEvent>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// The page geometry is in 72-dpi pixels: a Letter page is 612 x 792.
constexpr int SurfaceResolution = 72;
constexpr int PageReserve = 100;

// The printer a job starts from: the kept page setup, the whole paper as
// the drawing area.
void prepare(QPrinter &printer, const QByteArray &setting)
{
    pagesetup::apply(printer, setting);
    printer.setFullPage(true);
    printer.setResolution(SurfaceResolution);
}

// Pages are printed whole, and the print options window holds the margins
// the layout uses: margins set in a page setup would be kept and ignored,
// so its margin fields are not shown.
void hideMarginFields(QWidget *dialog)
{
    for (auto *field : dialog->findChildren<QDoubleSpinBox *>(QStringLiteral("topMargin"))) {
        if (auto *margins = qobject_cast<QGroupBox *>(field->parentWidget()))
            margins->hide();
    }
}

// Hides the margin fields of a dialog and of the dialogs it opens later, as
// the print dialog's Properties; those are polished when first shown.
class MarginFieldsHidden : public QObject
{
public:
    explicit MarginFieldsHidden(QDialog *dialog)
        : QObject(dialog)
    {
        hideMarginFields(dialog);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            if (auto *child = qobject_cast<QDialog *>(static_cast<QChildEvent *>(event)->child()))
                hideMarginFields(child);
        }
        return false;
    }
};

// What the job prints: cards by slot, or a list of headlines.
struct Printout {
    QList<int> cardSlots;
    QStringList headlines;
    bool isEmpty() const { return cardSlots.isEmpty() && headlines.isEmpty(); }
};
} // namespace

CardPrinting::CardPrinting(CardWindow *main)
    : QObject(main->widget())
    , m_main(main)
    , PrintTimer(new Timer(250, this))
{
    PrintTimer->setObjectName(QStringLiteral("PrintTimer"));
    connect(&m_main->commands(), &CommandState::printWindowWanted, this, &CardPrinting::PrintButton_Action);
    connect(PrintTimer, &Timer::action, this, &CardPrinting::PrintHandler);
}

void CardPrinting::PrintButton_Action()
{
    if (m_printWin) {
        m_printWin->raise();
        m_printWin->activateWindow();
        return;
    }
    PrintWin::Opening opening;
    opening.headlineRows = m_main->headlineRows();
    opening.headlineSelected = m_main->headlineChosen();
    opening.PostCnt = m_main->reg().cards().PostCnt;
    opening.LastPrinted = LastPrinted;
    opening.UpperMarg = m_main->prefs().UpperMarg;
    opening.LeftMarg = m_main->prefs().LeftMarg;
    m_printWin = new PrintWin(m_main->widget(), opening);
    m_printWin->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_printWin, &QDialog::finished, this,
            [this, window = m_printWin.data()](int answer) { PrintWin_Answer(*window, answer); });
    m_printWin->setWindowModality(Qt::WindowModal);
    m_printWin->show();
}

void CardPrinting::PrintWin_Answer(const PrintWin &window, int answer)
{
    // The close box drops what was typed.
    if (answer != PrintWin::Print && answer != PrintWin::Cancel)
        return;
    m_main->setPrintMargins(window.upperMargin(), window.leftMargin());
    LastPrinted = window.PrintWhat();
    if (answer == PrintWin::Print) {
        PrintWhat = window.PrintWhat();
        PrintTimer->setMode(Timer::Single);
    } else {
        PrintWhat = 0;
    }
}

void CardPrinting::_ArkivUtskrift_Action()
{
    QPrinter printer(QPrinter::HighResolution);
    pagesetup::apply(printer, m_main->prefs().Psetting);
    QPageSetupDialog dialog(&printer, m_main->widget());
    dialog.setObjectName(QStringLiteral("PageSetupDialog"));
    new MarginFieldsHidden(&dialog);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    dialoglayout::returnToParent(&dialog);
    if (confirmed)
        m_main->setPageSetup(pagesetup::capture(printer));
}

namespace {
// Live cards in headline order, in the same order as the headline list.
// Read without decoding whole cards, which the store would keep.
CardIndex sortedCards(const CardStore &store)
{
    CardIndex index;
    for (int i = 1; i <= store.Poster; ++i) {
        if (store.isRemoved(i) || !store.hasDelta(i))
            continue;
        index.add(store.headline(i), i);
    }
    index.sort();
    return index;
}

QList<int> slotsOf(const CardIndex &index)
{
    QList<int> cardSlots;
    for (int row = 0; row < index.size(); ++row)
        cardSlots.append(index.slotAt(row));
    return cardSlots;
}

Printout printoutFor(int choice, int shownSlot, const CardIndex &listed, const CardStore &store)
{
    Printout printout;
    switch (choice) {
    case 1:
        // The card on screen, as stored: unsaved edits are not printed.
        if (shownSlot >= 1 && shownSlot <= store.Poster && !store.isRemoved(shownSlot))
            printout.cardSlots.append(shownSlot);
        break;
    case 2:
        printout.cardSlots = slotsOf(listed);
        break;
    case 3:
        printout.cardSlots = slotsOf(sortedCards(store));
        break;
    case 4: {
        const CardIndex all = sortedCards(store);
        for (int row = 0; row < all.size(); ++row)
            printout.headlines.append(all.textAt(row));
        break;
    }
    default:
        break;
    }
    return printout;
}
} // namespace

void CardPrinting::PrintHandler()
{
    if (printoutFor(PrintWhat, m_main->editor().shownSlot(), m_main->index(), m_main->reg().cards()).isEmpty()) {
        tellNothingToPrint();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    prepare(printer, m_main->prefs().Psetting);
    // Offered as the PDF file's name.
    printer.setDocName(m_main->registerName());
    QPrintDialog dialog(&printer, m_main->widget());
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    new MarginFieldsHidden(&dialog);
    // Pages are laid out here, so a page range would not be honoured.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    dialoglayout::returnToParent(&dialog);
    if (accepted)
        printChosen(printer);
}

void CardPrinting::tellNothingToPrint()
{
    const QString why = m_main->reg().cards().PostCnt == 0 ? CardPrinting::tr("“%1” holds no cards yet.").arg(m_main->registerName())
                                           : CardPrinting::tr("The cards chosen are no longer in “%1”.").arg(m_main->registerName());
    toolkit::showProblem(m_main->widget(), CardPrinting::tr("There is nothing to print."), why);
}

namespace {
// The pages after the first card's: a card starts a page of its own.
Result<> drawCards(CardPrinting &printing, QPagedPaintDevice &device, const pagelayout::Surface &surface,
                   const QList<int> &cardSlots, int W, int H)
{
    for (qsizetype i = 0; i < cardSlots.size(); ++i) {
        if (i > 0 && !device.newPage())
            return Result<>::failure(CardPrinting::tr("A new page could not be started."), OldState::Changed);
        // Decoded for its page only: a printout of every card would
        // otherwise leave the whole register decoded in the store.
        const QString cardString = printing.window()->reg().cards().cardString(cardSlots[i]);
        if (Result<> printed = printing.PrintPost(card::headline(cardString), card::text(cardString), surface, W, H);
            !printed)
            return printed;
    }
    return Result<>::success();
}

// Draws the printout page after page; fails when the device cannot be
// painted on or refuses a new page, where drawing stops.
Result<> drawPrintout(CardPrinting &printing, QPagedPaintDevice &device, const Printout &printout, int W, int H)
{
    QPainter painter;
    if (!painter.begin(&device))
        return Result<>::failure(CardPrinting::tr("Nothing could be drawn on the pages."));
    const pagelayout::Surface surface{&painter, [&device] { return device.newPage(); }};
    Result<> drawn = drawCards(printing, device, surface, printout.cardSlots, W, H);
    if (drawn && !printout.headlines.isEmpty())
        drawn = printing.PrintList(printout.headlines, surface, W, H);
    // Ended either way, so that the device lets go of the job.
    if (!painter.end() && drawn)
        return Result<>::failure(CardPrinting::tr("The last page could not be finished."), OldState::Changed);
    return drawn;
}

void printToQueue(CardPrinting &printing, QPrinter &printer, const Printout &printout, int W, int H)
{
    const QString queue = printer.printerName();
    // QPrinter hands the job over without telling whether the queue took
    // it, so a refusing queue is found out before and a stopped one after.
    if (printqueue::stateOf(queue) == printqueue::State::Rejecting) {
        toolkit::showProblem(printing.window()->widget(), CardPrinting::tr("The cards could not be printed on “%1”.").arg(queue),
                             CardPrinting::tr("The printer is not accepting jobs. Nothing was sent to it."));
        return;
    }
    printer.setFullPage(true);
    printer.setResolution(SurfaceResolution);
    // What failed is not for the user: the queue's state says all they can do.
    if (!drawPrintout(printing, printer, printout, W, H) || printer.printerState() == QPrinter::Error) {
        toolkit::showProblem(printing.window()->widget(), CardPrinting::tr("The cards could not be printed on “%1”.").arg(queue));
        return;
    }
    if (printqueue::stateOf(queue) == printqueue::State::Stopped)
        toolkit::showProblem(printing.window()->widget(), CardPrinting::tr("The printer “%1” is stopped.").arg(queue),
                             CardPrinting::tr("The cards wait in its queue and are printed when it is started again."));
}
} // namespace

void CardPrinting::printChosen(QPrinter &printer)
{
    printOn(printer, PrintWhat);
}

void CardPrinting::printOn(QPrinter &printer, int what)
{
    const Printout printout = printoutFor(what, m_main->editor().shownSlot(), m_main->index(), m_main->reg().cards());
    if (printout.isEmpty())
        return;
    // The paper the printer has now: the print dialog may have changed its
    // size or orientation since the kept page setup was read.
    const QSize paper = printer.pageLayout().fullRectPoints().size();
    const int W = paper.width() - PageReserve;
    const int H = paper.height() - PageReserve;
    if (printer.outputFormat() != QPrinter::PdfFormat) {
        printToQueue(*this, printer, printout, W, H);
        return;
    }

    // Written beside the file and put in its place when whole: a PDF of a
    // large register is too large to build in memory first, and a
    // part-drawn file would pass for the whole printout.
    const QString path = printer.outputFileName();
    const Result<> written = files::saveAtomically(path, [&](QIODevice *pdf) {
        QPdfWriter writer(pdf);
        const QPageLayout page = printer.pageLayout();
        writer.setPageLayout(QPageLayout(page.pageSize(), page.orientation(), QMarginsF(0, 0, 0, 0)));
        writer.setResolution(SurfaceResolution);
        writer.setCreator(QStringLiteral("Pinafile"));
        writer.setTitle(m_main->registerName());
        // The file is not put in place: what was there stays as it was.
        if (!drawPrintout(*this, writer, printout, W, H))
            return Result<>::failure(CardPrinting::tr("the pages could not be drawn."));
        return Result<>::success();
    });
    if (!written)
        toolkit::showProblem(m_main->widget(), CardPrinting::tr("The file “%1” could not be written.").arg(QFileInfo(path).fileName()),
                             CardPrinting::tr("%1\n\nReason: %2").arg(path, written.error()));
}

Result<> CardPrinting::PrintPost(const QString &headline, const QString &text, const pagelayout::Surface &surface, int W, int H)
{
    return pagelayout::printCard(surface, {m_main->prefs().TxtStil, m_main->prefs().TxtSize, m_main->prefs().LeftMarg, m_main->prefs().UpperMarg}, headline,
                                 text, W, H);
}

Result<> CardPrinting::PrintList(const QStringList &headlines, const pagelayout::Surface &surface, int W, int H)
{
    return pagelayout::printList(surface, {m_main->prefs().TxtStil, m_main->prefs().TxtSize, m_main->prefs().LeftMarg, m_main->prefs().UpperMarg}, m_main->registerName(),
                                 headlines, W, H);
}
