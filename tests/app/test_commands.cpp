/*
 * Drives two menu commands through the menu bar as a user would, then checks what follows. GotoURL
 * takes the word at the text cursor and hands it to the desktop as an address, beeps when there is
 * no word, or explains a word that is no address. OmPinafile shows the about window over the main
 * window, window-modal, and a click closes it. For the whole test case the desktop's handlers for
 * http, https and mailto lead to a catcher, so nothing leaves the test. Each test's cleanup closes
 * menus and the window, and requires no unanswered question and no unannounced message.
 */
#include "app/aboutwin.h"
#include "platform/pictures.h"
#include "menudriver.h"
#include "support/scenario.h"

#include <QDesktopServices>
#include <QLabel>

using namespace scenario;
using namespace Qt::Literals::StringLiterals;

namespace {
// Captures what would be handed to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Every URL handed over, in order; init empties it before each test so a row sees only its
    // own.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by the name given to setUrlHandler, so the name must stay
    // "open".
    void open(const QUrl &url) { opened.append(url); }
};

// Null when no AboutWin child exists or it is hidden, so a QTRY on it waits until the window is
// both made and shown.
AboutWin *aboutWindow(MainWin *main)
{
    AboutWin *about = main->findChild<AboutWin *>();
    return about && about->isVisible() ? about : nullptr;
}
} // namespace

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void gotoUrlOpensTheWordAtTheCursor_data();
    void gotoUrlOpensTheWordAtTheCursor();
    void gotoUrlExplainsAWordThatIsNoAddress();
    void aboutSitsOverTheWindowAndClosesOnAClick_data();
    void aboutSitsOverTheWindowAndClosesOnAClick();

private:
    UrlCatcher m_urls;
};

void TestCommands::initTestCase()
{
    // Each of the three schemes goes to the catcher instead of the desktop; cleanupTestCase undoes
    // it so later test cases get the desktop's own handlers.
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urls, "open");
}

void TestCommands::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestCommands::init()
{
    // Each test starts from no stored preferences.
    removePreferences();
    m_urls.opened.clear();
}

void TestCommands::cleanup()
{
    // Closes any menu a failed choose left open before the window goes.
    menudriver::closeMenus();
    closeWithoutSaving();
    // Fails a test that left a question unanswered or showed a message it did not announce with
    // expectProblem.
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY2(unexpectedMessages().isEmpty(), qPrintable(unexpectedMessages().join(u'\n')));
}

void TestCommands::gotoUrlOpensTheWordAtTheCursor_data()
{
    // selStart and selLength set the selection before the command; wordStart and wordLength are
    // the selection after it, which marks the word taken even when nothing opens.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("url"); // empty: nothing opens
    QTest::addColumn<int>("wordStart");
    QTest::addColumn<int>("wordLength");

    QTest::newRow("web word") << u"see example.org now"_s << 7 << 0 << u"http://example.org"_s << 4 << 11;
    // A selection of 2 inside the word still takes the whole word; an @ makes it a mailto:
    // address.
    QTest::newRow("mail word") << u"write me@example.org soon"_s << 9 << 2 << u"mailto:me@example.org"_s << 6 << 14;
    // A scheme in any case is kept as typed, neither lowercased nor doubled.
    QTest::newRow("http kept") << u"Http://example.org"_s << 3 << 0 << u"Http://example.org"_s << 0 << 18;
    QTest::newRow("https kept") << u"at https://x.org"_s << 16 << 0 << u"https://x.org"_s << 3 << 13;
    // An @ after a scheme keeps it a web address, not mail.
    QTest::newRow("web address with a user") << u"http://user@host"_s << 2 << 0 << u"http://user@host"_s << 0 << 16;
    QTest::newRow("local file goes to the web") << u"run file:///usr/bin/x"_s << 5 << 0
                                                << u"http://file:///usr/bin/x"_s << 4 << 17;
    QTest::newRow("start of the text") << u"example.org is it"_s << 0 << 0 << u"http://example.org"_s << 0 << 11;
    // \r separates lines: the caret at 6 in "two.org" takes 4..11 only, length 7.
    QTest::newRow("between line ends") << u"one\rtwo.org\rthree"_s << 6 << 0 << u"http://two.org"_s << 4 << 7;
    // The caret at 4 sits just after the blank, before "example.org"; no word is taken, the
    // selection stays an empty one at 4, and the command beeps.
    QTest::newRow("right after a blank") << u"see example.org"_s << 4 << 0 << QString() << 4 << 0;
    // The brackets and the trailing comma are not part of the word: "(example.org)," yields 5..16.
    QTest::newRow("bracketed, then a comma") << u"see (example.org), then"_s << 8 << 0 << u"http://example.org"_s
                                            << 5 << 11;
    // Curly quotes and the full stop are stripped too; each quote counts as one position.
    QTest::newRow("quoted mail, full stop") << u"to \u201Cme@example.org\u201D."_s << 6 << 0
                                            << u"mailto:me@example.org"_s << 4 << 14;
    // A word of punctuation alone is empty once stripped: nothing opens and it beeps.
    QTest::newRow("punctuation only") << u"so (), then"_s << 4 << 0 << QString() << 4 << 0;
}

void TestCommands::gotoUrlOpensTheWordAtTheCursor()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, url);
    QFETCH(int, wordStart);
    QFETCH(int, wordLength);

    MainWin *main = start();
    ui(main).Textarea->setFocus();
    ui(main).Textarea->setFieldText(text);
    ui(main).Textarea->select(selStart, selLength);
    // Counted before the command, so a row that expects no address can require exactly one more
    // beep.
    const int beeps = toolkit::beepCount();
    menudriver::choose(main, u"GotoURL"_s);

    if (url.isEmpty()) {
        QVERIFY(m_urls.opened.isEmpty());
        QCOMPARE(toolkit::beepCount(), beeps + 1);
    } else {
        QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(url)});
    }
    // In every row the word found is left selected, whether or not it opened.
    QCOMPARE(ui(main).Textarea->selStart(), wordStart);
    QCOMPARE(ui(main).Textarea->selLength(), wordLength);
}

void TestCommands::gotoUrlExplainsAWordThatIsNoAddress()
{
    MainWin *main = start();
    ui(main).Textarea->setFocus();
    ui(main).Textarea->setFieldText(u"pipe a|b.org here"_s);
    // The caret is inside "a|b.org", whose | keeps it from being an address.
    ui(main).Textarea->select(7, 0);
    // Announces the message this command shows, so cleanup does not count it as unexpected.
    expectProblem();
    menudriver::choose(main, u"GotoURL"_s);
    QTRY_COMPARE(pendingAnswers(), 0);
    QVERIFY(m_urls.opened.isEmpty());
    QCOMPARE(shownMessages().size(), 1);
    const QString message = shownMessages().constFirst();
    // The message quotes the word between curly quotes.
    QVERIFY2(message.contains(u"“a|b.org”"_s), qPrintable(message));
    // Plain words, not the address parser's report.
    for (const QString &parserWords : {u"source was"_s, u"scheme ="_s, u"Invalid hostname"_s, u"http://"_s})
        QVERIFY2(!message.contains(parserWords), qPrintable(message));
    clearUnexpectedMessages();
}

namespace {
// Whether every pixel outside `texts` is white.
bool isAllWhiteBut(const QImage &image, const QRect &texts)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!texts.contains(x, y) && image.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}
} // namespace

void TestCommands::aboutSitsOverTheWindowAndClosesOnAClick_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("withPicture");
    // The heights differ by one, and both rows expect the same 266-pixel offset below, so an odd
    // height must not shift the window.
    QTest::newRow("632 high") << 632 << true;
    QTest::newRow("633 high") << 633 << true;
    QTest::newRow("633 high, no picture") << 633 << false;
}

void TestCommands::aboutSitsOverTheWindowAndClosesOnAClick()
{
    QFETCH(int, height);
    QFETCH(bool, withPicture);
    // Without the picture, pictures are looked up in an empty fresh folder, so the about window
    // finds none.
    pictures::setResourcesFolder(withPicture ? u":/pictures"_s : scenario::freshFolder());
    MainWin *main = start();
    main->resize(592, height);
    // The resize may take effect later, so QTRY waits for the height.
    QTRY_COMPARE(main->height(), height);

    // Twice, so opening it again after the first one closed behaves the same.
    for (int round = 0; round < 2; ++round) {
        menudriver::choose(main, u"OmPinafile"_s);
        QPointer<AboutWin> about;
        QTRY_VERIFY((about = aboutWindow(main)));
        QCOMPARE(about->size(), QSize(397, 156));
        QCOMPARE(about->geometry().top() - main->geometry().top(), 266);
        QCOMPARE(about->windowModality(), Qt::WindowModal);
        QCOMPARE(named<QLabel>(about, "StaticText8")->text(), u"v 1.36"_s);
        QVERIFY(!named<QLabel>(about, "StaticText1")->text().isEmpty());
        // Without its picture it is white with its texts.
        QVERIFY(QTest::qWaitForWindowExposed(about));
        const QImage shown = about->grab().toImage();
        // Only the two labels' rectangles are left out; with the picture some other pixel must
        // differ from white.
        QCOMPARE(isAllWhiteBut(shown, named<QLabel>(about, "StaticText8")->geometry() | named<QLabel>(about, "StaticText1")->geometry()),
                 !withPicture);
        QVERIFY(named<QLabel>(about, "StaticText8")->isVisible() && named<QLabel>(about, "StaticText1")->isVisible());

        // The main window takes no keys while it is open.
        press(main, Qt::Key_X);
        // X pressed at the main window must not reach the headline field while the about window is
        // open.
        QVERIFY(ui(main).Rubrik->fieldText().isEmpty());

        // Clicked through its window handle at a point inside its 397×156 size; the click alone
        // closes it.
        QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, QPoint(200, 40));
        // The QPointer turns null only once the window is deleted, so closing here means being
        // destroyed, not just hidden.
        QTRY_VERIFY(about.isNull());
    }
}

PINAFILE_SCENARIO_MAIN(TestCommands)
#include "test_commands.moc"
