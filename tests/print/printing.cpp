/*
 * Helpers that drive printing in scenario tests. A test opens the print window from the main
 * window, picks one of four choices by radio button, and arranges the print dialog's answer with
 * whenModal before clicking Print, because the dialog is modal. It then waits for the print timer
 * to be off with no answers pending, and reads the resulting PDF through external command-line
 * tools.
 */
#include "print/cardprinting.h"
#include "printing.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>

namespace printing {

PrintWin *openPrintWin(MainWin *main)
{
    // Clicking a disabled button does nothing, so the printing action is called directly.
    if (scenario::ui(main).PrintButton->isEnabled())
        scenario::click(scenario::ui(main).PrintButton);
    else
        main->findChild<CardPrinting *>()->PrintButton_Action();
    return main->findChild<PrintWin *>();
}

void rememberChoice(MainWin *main, int choice)
{
    PrintWin *window = openPrintWin(main);
    QVERIFY(window);
    choose(window, choice);
    scenario::click(scenario::named<QPushButton>(window, "CancelButton"));
    // Cancel closes the window; waiting until it is gone keeps the next openPrintWin from finding
    // the old one.
    QTRY_VERIFY(!main->findChild<PrintWin *>());
}

CardPrinting *printingOf(MainWin *main)
{
    return main->findChild<CardPrinting *>();
}

Timer *printTimer(MainWin *main)
{
    return main->findChild<Timer *>(QStringLiteral("PrintTimer"));
}

void choose(PrintWin *window, int choice)
{
    QRadioButton *buttons[] = {scenario::named<QRadioButton>(window, "RadioPost"), scenario::named<QRadioButton>(window, "RadioRubriker"), scenario::named<QRadioButton>(window, "RadioAll"), scenario::named<QRadioButton>(window, "RadioLista")};
    // choice is 1-based: 1 Post, 2 Rubriker, 3 All, 4 Lista.
    scenario::click(buttons[choice - 1]);
}

bool chooseDestination(QDialog *dialog, const QString &name)
{
    auto *destinations = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    // Returns false, changing nothing, when the dialog has no destination list or name is not in
    // it.
    if (!destinations)
        return false;
    const int index = destinations->findText(name);
    if (index < 0)
        return false;
    destinations->setCurrentIndex(index);
    return true;
}

void whenPrintDialogPrintsTo(const QString &path, std::function<void()> afterAccept)
{
    scenario::whenModal(QStringLiteral("PrintDialog"), [path, afterAccept](QDialog *dialog) {
        // A printer of the system may be preselected.
        chooseDestination(dialog, PrintToFile);
        // Only set when the dialog has a file-name field.
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (file)
            file->setText(path);
        dialog->accept();
        if (afterAccept)
            afterAccept();
    });
}

void whenPrintDialogPrintsOn(const QString &queue)
{
    scenario::whenModal(QStringLiteral("PrintDialog"), [queue](QDialog *dialog) {
        QVERIFY2(chooseDestination(dialog, queue), qPrintable(queue));
        dialog->accept();
    });
}

void whenPrintDialogCancels()
{
    scenario::whenModal(QStringLiteral("PrintDialog"), [](QDialog *dialog) { dialog->reject(); });
}

bool waitForJob(MainWin *main)
{
    // Done when the print timer is off and no arranged modal answer is waiting; gives up after 10
    // seconds.
    return QTest::qWaitFor([main] { return printTimer(main)->mode() == Timer::Off && scenario::pendingAnswers() == 0; },
                           10000);
}

bool printToFile(MainWin *main, int choice, const QString &path)
{
    PrintWin *window = openPrintWin(main);
    if (!window)
        return false;
    choose(window, choice);
    whenPrintDialogPrintsTo(path);
    scenario::click(scenario::named<QPushButton>(window, "PrintButton"));
    // After the job finishes, waits up to 5 more seconds for the file to appear.
    return waitForJob(main) && QTest::qWaitFor([&path] { return QFileInfo::exists(path); }, 5000);
}

namespace {
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout or a nonzero exit gives an empty string. For pdfPages, that empty text splits into
    // one blank page, which is then dropped, so the result is an empty list.
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

QStringList pdfPages(const QString &path)
{
    QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // The text ends with a form feed after the last page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfPageSize(const QString &path)
{
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch match = size.match(run(QStringLiteral("pdfinfo"), {path}));
    // For a line such as "Page size: 595 x 842 pts" this returns "595 x 842"; if nothing matches,
    // it returns an empty string.
    return match.hasMatch() ? match.captured(1) + QStringLiteral(" x ") + match.captured(2) : QString();
}

QString header(const QString &headline, int page)
{
    // For example, header("Menu", 2) gives "Menu – Page #2" with an en dash, the form headersOf
    // matches.
    return QStringLiteral("%1 \u2013 Page #%2").arg(headline).arg(page);
}

QStringList headersOf(const QStringList &pages)
{
    // Captures text that starts at a non-space character and ends in "– Page #" and digits. A page
    // without a header adds an empty string, so headers stay aligned with pages.
    const QRegularExpression header(QStringLiteral("(\\S[^\\n]* \u2013 Page #\\d+)"));
    QStringList headers;
    for (const QString &page : pages)
        headers << header.match(page).captured(1).trimmed();
    return headers;
}

} // namespace printing
