// The page setup kept in the preferences: what survives the text form,
// and what falls back to the default page.
#include "print/pagesetup.h"

#include <QTest>

using pagesetup::Setup;

// Registers Setup with the meta-type system, which QTest::addColumn and QFETCH need in order to
// carry it as row data.
Q_DECLARE_METATYPE(Setup)

class TestPageSetup : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void unreadable_data();
    void unreadable();
};

void TestPageSetup::roundTrip_data()
{
    QTest::addColumn<Setup>("setup");
    // Millimetre margins with a fractional value check that both the unit and the decimals
    // survive.
    QTest::newRow("A4 landscape") << Setup{QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                       QMarginsF(10, 12.5, 10, 7), QPageLayout::Millimeter),
                                           QString()};
    QTest::newRow("custom size in inches") << Setup{
        QPageLayout(QPageSize(QSizeF(5.5, 8.25), QPageSize::Inch), QPageLayout::Portrait, QMarginsF(), QPageLayout::Inch),
        QString()};
    QTest::newRow("printer name with spaces and accents")
        << Setup{QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36)),
                 QStringLiteral("Office Laser — 2nd floor")};
}

void TestPageSetup::roundTrip()
{
    QFETCH(Setup, setup);
    Setup read;
    QVERIFY(pagesetup::parse(pagesetup::serialize(setup), &read));
    // After serializing and parsing, the page size must come back both equivalent and with the
    // same id, so a named size is not read back as a custom one of equal dimensions.
    QVERIFY(read.layout.pageSize().isEquivalentTo(setup.layout.pageSize()));
    QCOMPARE(read.layout.pageSize().id(), setup.layout.pageSize().id());
    QCOMPARE(read.layout.orientation(), setup.layout.orientation());
    QCOMPARE(read.layout.units(), setup.layout.units());
    QCOMPARE(read.layout.margins(), setup.layout.margins());
    // Printer names keep their spaces and non-ASCII characters through the text form.
    QCOMPARE(read.printerName, setup.printerName);
}

void TestPageSetup::unreadable_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("bytes of another program") << QByteArray("\x00\x7f\xff\x10", 4);
    // Each readable-looking case starts with the header line the parser expects and breaks one
    // rule: the size must be known, present and nonzero, and margins must be non-negative and in a
    // known unit.
    QTest::newRow("unknown size") << QByteArray("pinafile-page-setup 1\nsize Napkin\n");
    QTest::newRow("no size") << QByteArray("pinafile-page-setup 1\norientation landscape\n");
    QTest::newRow("custom size of zero") << QByteArray("pinafile-page-setup 1\nsize custom 0 100 pt\n");
    QTest::newRow("negative margin") << QByteArray("pinafile-page-setup 1\nsize A4\nmargins -1 0 0 0 pt\n");
    QTest::newRow("unknown unit") << QByteArray("pinafile-page-setup 1\nsize A4\nmargins 1 1 1 1 furlong\n");
}

void TestPageSetup::unreadable()
{
    QFETCH(QByteArray, setting);
    Setup untouched{QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF()),
                    QStringLiteral("kept")};
    Setup setup = untouched;
    // A rejected setting returns false and leaves the destination untouched: the printer name and
    // A5 size put there beforehand survive.
    QVERIFY(!pagesetup::parse(setting, &setup));
    QCOMPARE(setup.printerName, untouched.printerName);
    QCOMPARE(setup.layout.pageSize().id(), QPageSize::A5);
}

QTEST_APPLESS_MAIN(TestPageSetup)
#include "test_pagesetup.moc"
