#include "platform/fonts.h"
#include "platform/pictures.h"
#include "platform/popup.h"
#include "platform/toolkit.h"
#include "support/scenario.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QBitmap>
#include <QImage>
#include <QSignalSpy>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void picturesComeWithTheProgram();
    void picturesLoadOnceAndMissingOnesRetry();
    void classicFontNamesMapToInstalledFamilies();
    void fileArgumentsAcceptPathsAndFileUrls_data();
    void fileArgumentsAcceptPathsAndFileUrls();
    void timerFiresOnceThenIsOff();
    void popupRowSetQuietlyRunsNoHandler();
    void aFileIsLoadedFromTheBytesItsCodesCameFrom();
};

void TestPlatform::cleanupTestCase()
{
    pictures::setResourcesFolder(QStringLiteral(":/pictures"));
}

void TestPlatform::picturesComeWithTheProgram()
{
    // Whatever folder the program runs from, the pictures are there.
    QVERIFY(QDir::setCurrent(scenario::freshFolder()));
    const QList<QPixmap> all = {pictures::splash(), pictures::Icoons(), pictures::margin1(), pictures::margin2(),
                                pictures::Word2K()};
    for (const QPixmap &picture : all)
        QVERIFY(!picture.isNull());
    QVERIFY(!all.first().mask().isNull());
    QVERIFY(all.last().mask().isNull());
}

void TestPlatform::picturesLoadOnceAndMissingOnesRetry()
{
    const QString folder = scenario::freshFolder();
    pictures::setResourcesFolder(folder);

    QVERIFY(pictures::splash().isNull());
    QVERIFY(pictures::Word2K().isNull());

    // A white picture with one black pixel, stored under the classic names.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(3, 3, qRgb(0, 0, 0));
    QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("splash.pct")), "PNG"));
    QVERIFY(image.save(QDir(folder).filePath(QStringLiteral("Word2K")), "PNG"));

    // A missing picture is looked for again; a found one is read once and
    // kept, even when its file goes away.
    const QPixmap splash = pictures::splash();
    QVERIFY(!splash.isNull());
    QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("splash.pct"))));
    QCOMPARE(pictures::splash().cacheKey(), splash.cacheKey());

    // White is see-through in every picture but the Word symbol.
    const QImage shown = splash.toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(shown.pixel(3, 3)), 255);
    const QImage word = pictures::Word2K().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(word.pixel(0, 0)), 255);
}

void TestPlatform::classicFontNamesMapToInstalledFamilies()
{
    const QStringList installed = fonts::installedNames();
    for (const char *name : {"Geneva", "verdana", fonts::SystemFont}) {
        const QFont font = fonts::font(QString::fromLatin1(name), 12);
        QCOMPARE(font.family(), QString::fromLatin1(name));
        QVERIFY2(installed.contains(QFontInfo(font).family()), name);
    }
}

void TestPlatform::fileArgumentsAcceptPathsAndFileUrls_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");
    QTest::newRow("absolute path") << "/tmp/My Cards" << "/tmp/My Cards";
    QTest::newRow("file url") << "file:///tmp/My%20Cards" << "/tmp/My Cards";
    QTest::newRow("relative path") << "Cards" << QDir::current().absoluteFilePath(QStringLiteral("Cards"));
}

void TestPlatform::fileArgumentsAcceptPathsAndFileUrls()
{
    QFETCH(QString, argument);
    QFETCH(QString, path);
    const FileItem item = FileItem::fromArgument(argument);
    QCOMPARE(item.absolutePath(), path);
    QCOMPARE(item.name(), QFileInfo(path).fileName());
}

void TestPlatform::timerFiresOnceThenIsOff()
{
    Timer timer(10);
    int fired = 0;
    QObject::connect(&timer, &Timer::action, [&fired] { ++fired; });
    timer.setMode(Timer::Single);
    QCOMPARE(timer.mode(), Timer::Single);
    QTRY_COMPARE(fired, 1);
    QCOMPARE(timer.mode(), Timer::Off);
    QTest::qWait(50);
    QCOMPARE(fired, 1);
}

// The window sets rows quietly where no choice of the user's was made: a
// handler run there would load a card or ask about the one on screen.
void TestPlatform::popupRowSetQuietlyRunsNoHandler()
{
    Popup popup;
    popup.addRows({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QSignalSpy changes(&popup, &Popup::changed);
    popup.setListIndexQuietly(2);
    QCOMPARE(popup.listIndex(), 2);
    popup.setListIndexQuietly(3);
    QCOMPARE(popup.listIndex(), 2);
    QCOMPARE(changes.count(), 0);
    popup.setListIndex(1);
    QCOMPARE(popup.listIndex(), 1);
    QCOMPARE(changes.count(), 1);
    popup.setListIndexQuietly(-1);
    QCOMPARE(popup.listIndex(), -1);
    QCOMPARE(changes.count(), 1);
}

void TestPlatform::aFileIsLoadedFromTheBytesItsCodesCameFrom()
{
    const QString path = QDir(scenario::freshFolder()).filePath(QStringLiteral("Plain"));
    scenario::writeRegister(path, {QStringLiteral("Apple∆red")});
    const FileItem item(path);
    bool readable = false;
    QCOMPARE(item.codes(&readable).creator, QByteArray("PnFl"));
    QVERIFY(readable);
    // Changed after the look at its codes: the load gets what was looked at.
    scenario::writeRegister(path, {QStringLiteral("Other∆x")});
    const Result<QByteArray> looked = item.readAll();
    QVERIFY(looked);
    QCOMPARE(*looked, QByteArray("Apple\xC6red\r"));
    // A file item made afresh reads the file again.
    const Result<QByteArray> afresh = FileItem(path).readAll();
    QVERIFY(afresh);
    QCOMPARE(*afresh, QByteArray("Other\xC6x\r"));
    // Unreadable content still reports why.
    const Result<QByteArray> missing = FileItem(path + QStringLiteral(".missing")).readAll();
    QVERIFY(!missing);
    QVERIFY(!missing.error().isEmpty());
}

PINAFILE_SCENARIO_MAIN(TestPlatform)
#include "test_platform.moc"
