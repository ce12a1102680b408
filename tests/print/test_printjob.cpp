// The print job end to end: the Print button, the print options window,
// the print dialog answered with a PDF file, and the pages read back.
#include "print/cardprinting.h"
#include "search/cardsearch.h"
#include "printing.h"
#include "store/cardstring.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace scenario;
using namespace printing;

namespace {
QString longText(const QString &word, int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("%1 line %2").arg(word).arg(i);
    return text.join(QLatin1Char('\r'));
}

// Five cards; the A tab holds three, Apricot's text needs two pages.
QStringList cards()
{
    return {QStringLiteral("Apple∆Apple text\rwith garlic"), QStringLiteral("Banana∆Banana text"),
            QStringLiteral("Cherry∆Cherry text with garlic"), QStringLiteral("Apricot∆") + longText(QStringLiteral("Apricot"), 90),
            QStringLiteral("Avocado∆Avocado text, garlic")};
}

QString registerWithCards()
{
    return writeRegister(QDir(freshFolder()).filePath(QStringLiteral("Kitchen")), cards());
}

QString pdfIn(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("cards.pdf"));
}

// Right end of the last word of the first line on page 1, in points.
double headerRightEnd(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                               QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    process.waitForFinished(20000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression word(QStringLiteral("xMax=\"([0-9.]+)\"[^>]*>#1<"));
    return word.match(html).captured(1).toDouble();
}

void choosePageSetup(QDialog *dialog, const QString &size, const char *orientation)
{
    auto *sizes = dialog->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"));
    sizes->setCurrentIndex(sizes->findText(size));
    dialog->findChild<QRadioButton *>(QString::fromLatin1(orientation))->click();
}

// In the print dialog: Properties, Landscape, OK; then print to the file.
void whenPrintDialogTurnsThePage(const QString &pdf)
{
    whenModal(QStringLiteral("PrintDialog"), [pdf](QDialog *dialog) {
        chooseDestination(dialog, PrintToFile);
        QTimer::singleShot(0, dialog, [] {
            auto *properties = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(properties);
            properties->findChild<QRadioButton *>(QStringLiteral("landscape"))->click();
            properties->accept();
        });
        dialog->findChild<QPushButton *>(QStringLiteral("properties"))->click();
        dialog->findChild<QLineEdit *>(QStringLiteral("filename"))->setText(pdf);
        dialog->accept();
    });
}

// Whether the dialog shows margin fields; false when it shows no page setup.
bool showsMarginFields(const QDialog *dialog)
{
    const QWidget *sizes = dialog->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"));
    if (!sizes || !sizes->isVisibleTo(dialog))
        qWarning("no page setup in %s", dialog->metaObject()->className());
    for (const char *name : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"}) {
        const QWidget *field = dialog->findChild<QWidget *>(QString::fromLatin1(name));
        if (field && field->isVisibleTo(dialog))
            return true;
    }
    return false;
}

// The numbers of the lines "<word> line <n>" found in the text, in order.
QList<int> lineNumbers(const QString &text, const QString &word)
{
    QList<int> numbers;
    const QRegularExpression line(word + QStringLiteral(" line (\\d+)\\b"));
    for (const QRegularExpressionMatch &match : line.globalMatch(text))
        numbers.append(match.captured(1).toInt());
    return numbers;
}
} // namespace

class TestPrintJob : public QObject
{
    Q_OBJECT

private slots:
    void init() { removePreferences(); }
    void cleanup();
    void selectedCardsOfATab();
    void selectedCardsAfterSearch();
    void allCardsAfterRemoval();
    void thisCardPrintsTheStoredCard();
    void cancelledDialogPrintsNothing_data();
    void cancelledDialogPrintsNothing();
    void fileThatCannotBeWritten();
    void pageSetupSurvivesRestart();
    void pageTurnedInThePrintDialog();
    void nothingToPrintIsSaidBeforeThePrintDialog();
    void noMarginFieldsInThePageSetups();
};

void TestPrintJob::cleanup()
{
    if (MainWin::instance()) {
        if (auto *window = MainWin::instance()->findChild<PrintWin *>())
            window->close();
    }
    closeWithoutSaving();
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(unexpectedMessages(), QStringList());
    clearUnexpectedMessages();
}

void TestPrintJob::selectedCardsOfATab()
{
    MainWin *main = start({registerWithCards()});
    QCOMPARE(ui(main).RubPop->rowCount(), 3);
    const QString pdf = pdfIn(freshFolder());
    QVERIFY(printToFile(main, 2, pdf));

    // Every card begins a page, and its page numbers start at 1.
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(headersOf(pages), QStringList({header(QStringLiteral("Apple"), 1), header(QStringLiteral("Apricot"), 1),
                                            header(QStringLiteral("Apricot"), 2), header(QStringLiteral("Avocado"), 1)}));
    QVERIFY(pages[0].contains(QStringLiteral("with garlic")));
    QVERIFY(pages[1].contains(QStringLiteral("Apricot line 1\n")));
    QVERIFY(pages[2].contains(QStringLiteral("Apricot line 90")));
    QVERIFY(!pages[3].contains(QStringLiteral("Apricot line")));
    QCOMPARE(printingOf(main)->printWhat(), 2);
    QCOMPARE(printingOf(main)->lastPrinted(), 2);
}

void TestPrintJob::selectedCardsAfterSearch()
{
    MainWin *main = start({registerWithCards()});
    main->findChild<CardSearch *>()->FunctionSearch(QStringLiteral("GARLIC"));
    const QString pdf = pdfIn(freshFolder());
    QVERIFY(printToFile(main, 2, pdf));
    QCOMPARE(headersOf(pdfPages(pdf)), QStringList({header(QStringLiteral("Apple"), 1), header(QStringLiteral("Avocado"), 1),
                                                   header(QStringLiteral("Cherry"), 1)}));
}

void TestPrintJob::allCardsAfterRemoval()
{
    const QString path = registerWithCards();
    MainWin *main = start({path});
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Apple"));
    whenModalClick(QStringLiteral("RemoveWin"), QStringLiteral("Remove"));
    click(ui(main).RemoveButton);
    QTRY_COMPARE(main->reg().cards().PostCnt, 4);

    PrintWin *window = openPrintWin(main);
    QVERIFY(window);
    QCOMPARE(named<QRadioButton>(window, "RadioAll")->text(), QStringLiteral("All cards (4)"));
    QVERIFY(named<QRadioButton>(window, "RadioAll")->isChecked());
    const QString folder = freshFolder();
    whenPrintDialogPrintsTo(pdfIn(folder));
    click(named<QPushButton>(window, "PrintButton"));
    QVERIFY(waitForJob(main));
    const QStringList headers = headersOf(pdfPages(pdfIn(folder)));
    QCOMPARE(headers, QStringList({header(QStringLiteral("Apricot"), 1), header(QStringLiteral("Apricot"), 2),
                                   header(QStringLiteral("Avocado"), 1), header(QStringLiteral("Banana"), 1),
                                   header(QStringLiteral("Cherry"), 1)}));
    QCOMPARE(headers.filter(QStringLiteral("Page #1")).size(), 4);

    // The job sorted a list of its own: the headline list still finds the
    // cards of the tab, and "This card only" prints the one chosen next.
    ui(main).TabPop->setListIndex(1);
    QCOMPARE(ui(main).RubPop->rowCount(), 2);
    chooseWithMouse(ui(main).RubPop, 1);
    QCOMPARE(ui(main).Rubrik->fieldText(), QStringLiteral("Avocado"));
    const QString single = pdfIn(freshFolder());
    QVERIFY(printToFile(main, 1, single));
    QCOMPARE(headersOf(pdfPages(single)), QStringList({header(QStringLiteral("Avocado"), 1)}));
}

void TestPrintJob::thisCardPrintsTheStoredCard()
{
    MainWin *main = start({registerWithCards()});
    click(ui(main).Textarea->viewport());
    type(main, QStringLiteral("EDITED"));
    QVERIFY(ui(main).SaveButton->isEnabled());
    const QString pdf = pdfIn(freshFolder());
    QVERIFY(printToFile(main, 1, pdf));
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages[0].contains(QStringLiteral("Apple text")));
    QVERIFY(!pages[0].contains(QStringLiteral("EDITED")));
    // The edits are still there, unsaved.
    QVERIFY(ui(main).Textarea->fieldText().contains(QStringLiteral("EDITED")));
    QVERIFY(ui(main).SaveButton->isEnabled());
}

void TestPrintJob::cancelledDialogPrintsNothing_data()
{
    QTest::addColumn<int>("choice");
    QTest::newRow("selected cards") << 2;
    QTest::newRow("all cards") << 3;
    QTest::newRow("only headlines") << 4;
}

void TestPrintJob::cancelledDialogPrintsNothing()
{
    QFETCH(int, choice);
    MainWin *main = start({registerWithCards()});
    const QString folder = freshFolder();
    PrintWin *window = openPrintWin(main);
    choose(window, choice);
    whenPrintDialogCancels();
    click(named<QPushButton>(window, "PrintButton"));
    QVERIFY(waitForJob(main));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    QCOMPARE(printingOf(main)->printWhat(), choice);

    // The program goes on as before: the next job prints.
    const QString pdf = pdfIn(folder);
    QVERIFY(printToFile(main, choice, pdf));
    QVERIFY(!pdfPages(pdf).isEmpty());
}

void TestPrintJob::fileThatCannotBeWritten()
{
    const QString path = registerWithCards();
    const QByteArray before = readBytes(path);
    MainWin *main = start({path});
    const QString outer = freshFolder();
    const QString folder = QDir(outer).filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    const QString pdf = pdfIn(folder);

    // The folder turns into a file once the dialog has accepted the name;
    // permissions would not stop root.
    PrintWin *window = openPrintWin(main);
    choose(window, 3);
    whenPrintDialogPrintsTo(pdf, [folder] {
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        blocker.open(QIODevice::WriteOnly);
    });
    expectProblem();
    click(named<QPushButton>(window, "PrintButton"));
    QVERIFY(waitForJob(main));
    QVERIFY(anyMessageMentions(QStringLiteral("cards.pdf")));
    QVERIFY(!QFileInfo::exists(pdf));
    QCOMPARE(main->reg().cards().PostCnt, 5);
    QVERIFY(!ui(main).SaveButton->isEnabled());
    QCOMPARE(readBytes(path), before);
}

void TestPrintJob::pageSetupSurvivesRestart()
{
    const QString path = registerWithCards();
    MainWin *main = start({path});
    QVERIFY(main->prefs().Psetting.isEmpty());
    whenModal(QStringLiteral("PageSetupDialog"), [](QDialog *dialog) {
        choosePageSetup(dialog, QStringLiteral("A4"), "landscape");
        dialog->accept();
    });
    main->findChild<CardPrinting *>()->_ArkivUtskrift_Action();
    const QByteArray setting = main->prefs().Psetting;
    QVERIFY(setting.contains("size A4"));
    QVERIFY(setting.contains("orientation landscape"));

    // A cancelled setup changes nothing.
    whenModal(QStringLiteral("PageSetupDialog"), [](QDialog *dialog) {
        choosePageSetup(dialog, QStringLiteral("A5"), "portrait");
        dialog->reject();
    });
    main->findChild<CardPrinting *>()->_ArkivUtskrift_Action();
    QCOMPARE(main->prefs().Psetting, setting);

    // One preferences line per byte after the eleven fixed ones.
    closeMainWindow();
    const QStringList lines = preferenceLines();
    QCOMPARE(lines.size(), 11 + setting.size());
    QByteArray stored;
    for (const QString &line : lines.mid(11))
        stored.append(static_cast<char>(line.toInt()));
    QCOMPARE(stored, setting);

    main = start({path});
    QCOMPARE(main->prefs().Psetting, setting);
    const QString pdf = pdfIn(freshFolder());
    QVERIFY(printToFile(main, 1, pdf));
    QCOMPARE(pdfPageSize(pdf), QStringLiteral("842 x 595"));
    // W = 842 - 100: the header ends 50 points from the right edge.
    QVERIFY2(qAbs(headerRightEnd(pdf) - 792.5) <= 1.0, qPrintable(QString::number(headerRightEnd(pdf))));
}

// The dialog changes the page after the kept setup was read: the layout
// follows the paper the printer ends up with, so no line falls off it.
void TestPrintJob::pageTurnedInThePrintDialog()
{
    const int lines = 300;
    MainWin *main = openRegister({QStringLiteral("Long∆") + longText(QStringLiteral("Row"), lines)});
    const QString pdf = pdfIn(freshFolder());
    PrintWin *window = openPrintWin(main);
    choose(window, 1);
    whenPrintDialogTurnsThePage(pdf);
    click(named<QPushButton>(window, "PrintButton"));
    QVERIFY(waitForJob(main));
    QCOMPARE(pdfPageSize(pdf), QStringLiteral("842 x 595"));
    const QStringList pages = pdfPages(pdf);
    QList<int> expected;
    for (int i = 1; i <= lines; ++i)
        expected.append(i);
    QCOMPARE(lineNumbers(pages.join(QLatin1Char('\n')), QStringLiteral("Row")), expected);
    QStringList headers;
    for (int page = 1; page <= pages.size(); ++page)
        headers << header(QStringLiteral("Long"), page);
    QCOMPARE(headersOf(pages), headers);
    // W = 842 - 100: the header ends 50 points from the right edge.
    QVERIFY2(qAbs(headerRightEnd(pdf) - 792.5) <= 1.0, qPrintable(QString::number(headerRightEnd(pdf))));
}

void TestPrintJob::nothingToPrintIsSaidBeforeThePrintDialog()
{
    MainWin *main = start();
    QCOMPARE(main->reg().cards().PostCnt, 0);
    PrintWin *window = openPrintWin(main);
    QVERIFY(window);
    QVERIFY(named<QRadioButton>(window, "RadioAll")->isChecked());
    // The message comes, and no print dialog after it.
    expectProblem();
    click(named<QPushButton>(window, "PrintButton"));
    QVERIFY(waitForJob(main));
    QVERIFY(anyMessageMentions(QStringLiteral("nothing to print")));
    QVERIFY(anyMessageMentions(QStringLiteral("New file")));
    QCOMPARE(shownMessages().size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
}

// The page is printed whole and the print options window holds the
// margins, so neither page setup offers margins of its own.
void TestPrintJob::noMarginFieldsInThePageSetups()
{
    MainWin *main = openRegister({QStringLiteral("Card∆text")});
    // Each dialog is closed whatever it shows, so that a failure cannot
    // leave it waiting.
    QStringList withMargins;
    whenModal(QStringLiteral("PageSetupDialog"), [&withMargins](QDialog *dialog) {
        withMargins << (showsMarginFields(dialog) ? QStringLiteral("page setup: yes") : QStringLiteral("page setup: no"));
        dialog->reject();
    });
    main->findChild<CardPrinting *>()->_ArkivUtskrift_Action();
    // The keys go back to the main window, with or without a window manager.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(main));

    PrintWin *window = openPrintWin(main);
    whenModal(QStringLiteral("PrintDialog"), [&withMargins](QDialog *dialog) {
        QTimer::singleShot(0, dialog, [&withMargins] {
            auto *properties = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            withMargins << (showsMarginFields(properties) ? QStringLiteral("properties: yes")
                                                          : QStringLiteral("properties: no"));
            properties->reject();
        });
        dialog->findChild<QPushButton *>(QStringLiteral("properties"))->click();
        dialog->reject();
    });
    click(named<QPushButton>(window, "PrintButton"));
    QVERIFY(waitForJob(main));
    QCOMPARE(withMargins, QStringList({QStringLiteral("page setup: no"), QStringLiteral("properties: no")}));
}

PINAFILE_SCENARIO_MAIN(TestPrintJob)
#include "test_printjob.moc"
