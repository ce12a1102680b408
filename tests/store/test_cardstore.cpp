#include "store/cardstore.h"
#include "store/cardstring.h"

#include <QTest>

class TestCardStore : public QObject
{
    Q_OBJECT

private slots:
    void composeAndRead_data();
    void composeAndRead();
    void slotsKeepTheirNumbersAfterRemoval();
    void aFullStoreRefusesAnotherCard();
};

void TestCardStore::composeAndRead_data()
{
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("tab");
    const QString d(card::Delta), l(card::Lozenge);
    QTest::newRow("plain") << "Apple" << "Red fruit" << "Apple" + d + "Red fruit" << "A";
    QTest::newRow("lone question mark") << "?" << "x" << "_?" + d + "x" << "_";
    QTest::newRow("longer question") << "?why" << "" << "?why" + d << "?";
    QTest::newRow("deltas typed") << "a" + d + "b" << "c" + d + "d" << "a" + l + "b" + d + "c" + l + "d" << "A";
    QTest::newRow("empty card is the removed marker") << "" << "" << d << d;
    QTest::newRow("trailing line break kept") << "x" << "line\r" << "x" + d + "line\r" << "X";
}

void TestCardStore::composeAndRead()
{
    QFETCH(QString, headline);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, tab);
    const QString cardString = card::compose(headline, text);
    QCOMPARE(cardString, stored);
    QCOMPARE(card::tabOf(cardString), tab);
    QCOMPARE(card::headline(cardString) + card::Delta + card::text(cardString), cardString);
}

void TestCardStore::slotsKeepTheirNumbersAfterRemoval()
{
    CardStore store;
    QVERIFY(store.fill({QStringLiteral("a∆1"), QStringLiteral("b∆2"), QStringLiteral("c∆3"),
                        QStringLiteral("d∆4"), QStringLiteral("e∆5")}));
    store.remove(2);
    QCOMPARE(store.Post[2], card::removedMarker());
    QCOMPARE(store.Poster, 5);
    QCOMPARE(store.PostCnt, 4);
    QCOMPARE(store.Post[3], QStringLiteral("c∆3"));
    QCOMPARE(store.allocate(), 6);
    // A second fill leaves nothing of the first behind.
    QVERIFY(store.fill({QStringLiteral("z∆")}));
    QCOMPARE(store.Poster, 1);
    QVERIFY(store.Post[2].isEmpty());
    QVERIFY(store.Post[6].isEmpty());
}

void TestCardStore::aFullStoreRefusesAnotherCard()
{
    CardStore store;
    QList<QString> cards(CardStore::Capacity, QStringLiteral("x∆"));
    QVERIFY(store.fill(cards));
    QCOMPARE(store.allocate(), -1);
    QCOMPARE(store.Poster, 999);
    cards.append(QStringLiteral("y∆"));
    QVERIFY(!store.fill(cards));
    QCOMPARE(store.Poster, 999);
}

QTEST_APPLESS_MAIN(TestCardStore)
#include "test_cardstore.moc"
