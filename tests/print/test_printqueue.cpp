// Printing on a real CUPS queue that writes PDF files (cups-pdf), the way
// a user prints on a printer: the queue scripts/print-queue.sh adds. The
// queue's jobs are read back from the folder cups-pdf writes to. Without
// that queue, or without the rights to stop it, the tests skip.
#include "printing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cups/cups.h>
#include <pwd.h>
#include <unistd.h>

using namespace scenario;
using namespace printing;

namespace {
const QString Queue = QStringLiteral("PinafileTestPDF");
const QString CupsPdfSettings = QStringLiteral("/etc/cups/cups-pdf.conf");

// Seven cards; Apricot's text needs two pages.
QStringList cards()
{
    QStringList apricot;
    for (int line = 1; line <= 90; ++line)
        apricot << QStringLiteral("Apricot line %1").arg(line);
    return {QStringLiteral("Apple∆Apple text\rwith garlic"), QStringLiteral("Banana∆Banana text"),
            QStringLiteral("Cherry∆Cherry text"), QStringLiteral("Apricot∆") + apricot.join(QLatin1Char('\r'))};
}

QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
    if (ok)
        *ok = finished && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The ids of the jobs with this title not yet done by the queue.
QList<int> waitingJobs(const QString &title)
{
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue.toLocal8Bit().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    QList<int> ids;
    for (int i = 0; i < count; ++i) {
        if (QString::fromLocal8Bit(jobs[i].title) == title)
            ids.append(jobs[i].id);
    }
    cupsFreeJobs(count, jobs);
    return ids;
}

// Where cups-pdf writes the jobs of this user: its "Out" setting, with
// ${HOME} and ${USER} of the user's account (not of this test's HOME).
QString cupsPdfFolder()
{
    QString folder = QStringLiteral("${HOME}/PDF");
    QFile settings(CupsPdfSettings);
    if (settings.open(QIODevice::ReadOnly)) {
        const QRegularExpression out(QStringLiteral("^\\s*Out\\s+(\\S.*?)\\s*$"), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = out.match(QString::fromLocal8Bit(settings.readAll()));
        if (match.hasMatch())
            folder = match.captured(1);
    }
    const passwd *account = getpwuid(geteuid());
    if (!account)
        return {};
    return folder.replace(QStringLiteral("${HOME}"), QString::fromLocal8Bit(account->pw_dir))
        .replace(QStringLiteral("${USER}"), QString::fromLocal8Bit(account->pw_name));
}
} // namespace

class TestPrintQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void printsEveryPageOnTheQueue();
    void rejectingQueueIsNamedAndGetsNothing();
    void stoppedQueueIsNamedAndKeepsTheJob();

private:
    // A register whose name no earlier job of the queue carries: cups-pdf
    // names its files after the job's title, the register's name.
    MainWin *startUniqueRegister();
    // Runs cupsenable, cupsdisable, cupsaccept or cupsreject on the queue.
    static bool changeQueue(const QString &command);
    enum Expecting { NoProblem, AProblem };
    void printOnQueue(MainWin *main, int choice, Expecting expecting = NoProblem);
    // The PDF file the queue wrote for this register, once written.
    QString queuedPdf(int timeoutMs = 60000) const;

    QString m_outFolder;
    QString m_title;
    QString m_registerPath;
};

void TestPrintQueue::initTestCase()
{
    if (!QPrinterInfo::availablePrinterNames().contains(Queue))
        QSKIP("No CUPS queue PinafileTestPDF: scripts/test.sh adds it (cups, printer-driver-cups-pdf, as root)");
    m_outFolder = cupsPdfFolder();
    if (m_outFolder.isEmpty())
        QSKIP("The folder cups-pdf writes to is unknown");
}

void TestPrintQueue::init()
{
    removePreferences();
    if (!changeQueue(QStringLiteral("cupsenable")) || !changeQueue(QStringLiteral("cupsaccept")))
        QSKIP("Starting the queue failed: changing it needs CUPS admin rights");
}

void TestPrintQueue::cleanup()
{
    closeWithoutSaving();
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(unexpectedMessages(), QStringList());
    clearUnexpectedMessages();
    // Leaves the queue as the next test expects it, and the folder as found.
    for (int job : waitingJobs(m_title))
        cupsCancelJob(Queue.toLocal8Bit().constData(), job);
    run(QStringLiteral("cupsenable"), {Queue});
    run(QStringLiteral("cupsaccept"), {Queue});
    if (!m_title.isEmpty()) {
        QDir folder(m_outFolder);
        for (const QString &name : folder.entryList({m_title + QStringLiteral("*.pdf")}, QDir::Files))
            folder.remove(name);
    }
}

MainWin *TestPrintQueue::startUniqueRegister()
{
    m_title = QStringLiteral("PinafileQueue%1").arg(QDateTime::currentMSecsSinceEpoch());
    m_registerPath = writeRegister(QDir(freshFolder()).filePath(m_title), cards());
    return start({m_registerPath});
}

bool TestPrintQueue::changeQueue(const QString &command)
{
    bool ok = false;
    run(command, {Queue}, &ok);
    return ok;
}

void TestPrintQueue::printOnQueue(MainWin *main, int choice, Expecting expecting)
{
    PrintWin *window = openPrintWin(main);
    QVERIFY(window);
    choose(window, choice);
    whenPrintDialogPrintsOn(Queue);
    if (expecting == AProblem)
        expectProblem();
    click(named<QPushButton>(window, "PrintButton"));
    QVERIFY(waitForJob(main));
}

QString TestPrintQueue::queuedPdf(int timeoutMs) const
{
    const QDir folder(m_outFolder);
    const QStringList pattern = {m_title + QStringLiteral("*.pdf")};
    // cups-pdf writes the file before the job leaves the queue.
    const bool written = QTest::qWaitFor(
        [&] { return !folder.entryList(pattern, QDir::Files).isEmpty() && waitingJobs(m_title).isEmpty(); }, timeoutMs);
    return written ? folder.filePath(folder.entryList(pattern, QDir::Files).first()) : QString();
}

void TestPrintQueue::printsEveryPageOnTheQueue()
{
    MainWin *main = startUniqueRegister();
    printOnQueue(main, 3);
    const QString pdf = queuedPdf();
    QVERIFY2(!pdf.isEmpty(), qPrintable(m_outFolder));

    const QStringList pages = pdfPages(pdf);
    QCOMPARE(headersOf(pages), QStringList({header(QStringLiteral("Apple"), 1), header(QStringLiteral("Apricot"), 1),
                                            header(QStringLiteral("Apricot"), 2), header(QStringLiteral("Banana"), 1),
                                            header(QStringLiteral("Cherry"), 1)}));
    QVERIFY(pages[0].contains(QStringLiteral("with garlic")));
    QVERIFY(pages[1].contains(QStringLiteral("Apricot line 1\n")));
    QVERIFY(pages[2].contains(QStringLiteral("Apricot line 90")));
    QVERIFY(pages[4].contains(QStringLiteral("Cherry text")));
    // The page setup's paper, A4 unless chosen otherwise.
    QCOMPARE(pdfPageSize(pdf), QStringLiteral("595 x 842"));

    // The headline list: one page, every headline in order.
    QVERIFY(QFile::remove(pdf));
    printOnQueue(main, 4);
    const QString list = queuedPdf();
    QVERIFY(!list.isEmpty());
    const QStringList listPages = pdfPages(list);
    QCOMPARE(listPages.size(), 1);
    const QRegularExpression inOrder(QStringLiteral("Apple.*Apricot.*Banana.*Cherry"),
                                     QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(inOrder.match(listPages[0]).hasMatch(), qPrintable(listPages[0]));
}

void TestPrintQueue::rejectingQueueIsNamedAndGetsNothing()
{
    MainWin *main = startUniqueRegister();
    const QByteArray before = readBytes(m_registerPath);
    QVERIFY(changeQueue(QStringLiteral("cupsreject")));
    printOnQueue(main, 3, AProblem);
    QVERIFY(anyMessageMentions(QStringLiteral("“%1”").arg(Queue)));
    QVERIFY(anyMessageMentions(QStringLiteral("not accepting")));
    QCOMPARE(waitingJobs(m_title), QList<int>());
    QCOMPARE(queuedPdf(2000), QString());

    // The cards are all there, and print once the queue takes jobs again.
    QCOMPARE(main->reg().cards().PostCnt, 4);
    QCOMPARE(readBytes(m_registerPath), before);
    QVERIFY(changeQueue(QStringLiteral("cupsaccept")));
    printOnQueue(main, 3);
    const QString pdf = queuedPdf();
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(pdfPages(pdf).size(), 5);
}

void TestPrintQueue::stoppedQueueIsNamedAndKeepsTheJob()
{
    MainWin *main = startUniqueRegister();
    QVERIFY(changeQueue(QStringLiteral("cupsdisable")));
    printOnQueue(main, 3, AProblem);
    QVERIFY(anyMessageMentions(QStringLiteral("“%1” is stopped").arg(Queue)));
    QCOMPARE(waitingJobs(m_title).size(), 1);

    // Started again, the queue prints the job it kept, every page of it.
    QVERIFY(changeQueue(QStringLiteral("cupsenable")));
    const QString pdf = queuedPdf();
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(headersOf(pdfPages(pdf)).filter(QStringLiteral("Page #1")).size(), 4);
    QCOMPARE(pdfPages(pdf).size(), 5);
}

PINAFILE_SCENARIO_MAIN(TestPrintQueue)
#include "test_printqueue.moc"
