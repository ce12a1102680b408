#include "print/listpages.h"

#include <QTest>

class TestListPages : public QObject
{
    Q_OBJECT

private slots:
    void entriesPerPage_data();
    void entriesPerPage();
};

void TestListPages::entriesPerPage_data()
{
    QTest::addColumn<qreal>("blockHeight");
    QTest::addColumn<int>("upperMarg");
    QTest::addColumn<qreal>("ruleHeight");
    QTest::addColumn<qreal>("headlineHeight");
    QTest::addColumn<int>("entries");

    // Full once H - o < A + 2 * UpperMarg, A growing by rule + headline.
    QTest::newRow("letter page") << 692.0 << 45 << 30.0 << 15.0 << 14;
    // With no margin the test is H - o < A: at three entries both are 90.
    QTest::newRow("no upper margin, equal is not full") << 100.0 << 0 << 20.0 << 10.0 << 4;
    QTest::newRow("negative margin adds room") << 100.0 << -15 << 20.0 << 10.0 << 5;
    QTest::newRow("large margin") << 100.0 << 30 << 20.0 << 10.0 << 2;
    QTest::newRow("headline taller than the block") << 100.0 << 0 << 0.0 << 150.0 << 1;
}

void TestListPages::entriesPerPage()
{
    QFETCH(qreal, blockHeight);
    QFETCH(int, upperMarg);
    QFETCH(qreal, ruleHeight);
    QFETCH(qreal, headlineHeight);
    QFETCH(int, entries);

    ListPageRule rule(blockHeight, upperMarg, ruleHeight);
    // Two pages in a row: counting starts afresh after a full page.
    for (int page = 0; page < 2; ++page) {
        for (int i = 1; i < entries; ++i)
            QVERIFY2(!rule.addEntry(headlineHeight), qPrintable(QStringLiteral("full after %1").arg(i)));
        QVERIFY(rule.addEntry(headlineHeight));
        QCOMPARE(rule.accumulated(), 0.0);
    }
}

QTEST_APPLESS_MAIN(TestListPages)
#include "test_listpages.moc"
