/*
 * Checks the card store and its card-string helpers: how a headline and text compose into one
 * stored string with its tab letter, how numbered slots behave across removal, refill and the
 * capacity limit, and whether search agrees with a plain case-ignoring text search. Stores are
 * filled either from lists of card strings or from bytes encoded with macroman and split by
 * registerfile, so the same checks cover both sources. The tests read and write Post directly,
 * from slot 1 through Poster, to see the store's state after each call.
 */
#include "store/cardstore.h"
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/registerfile.h"

#include <QTest>

class TestCardStore : public QObject
{
    Q_OBJECT

private slots:
    void composeAndRead_data();
    void composeAndRead();
    void slotsKeepTheirNumbersAfterRemoval();
    void aFullStoreRefusesAnotherCard();
    void searchFindsWhatTextSearchFinds_data();
    void searchFindsWhatTextSearchFinds();
    void cardsReadFromBytesChangeLikeOthers();
};

// Each row gives the stored string and tab that compose must produce: a lone "?" headline gains a
// leading underscore and tabs under "_", deltas typed into headline or text become lozenges, and
// an empty card composes to the bare delta, the removed marker.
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
    // Rejoining headline and text with one delta must rebuild the stored string, which relies on
    // compose leaving a single delta in it, as the "deltas typed" row shows.
    QCOMPARE(card::headline(cardString) + card::Delta + card::text(cardString), cardString);
}

void TestCardStore::slotsKeepTheirNumbersAfterRemoval()
{
    CardStore store;
    QVERIFY(store.fill({QStringLiteral("a∆1"), QStringLiteral("b∆2"), QStringLiteral("c∆3"),
                        QStringLiteral("d∆4"), QStringLiteral("e∆5")}));
    // Removing slot 2 of five writes the removed marker there instead of shifting later cards:
    // Poster stays 5, PostCnt drops to 4, slot 3 keeps its card, and allocate hands out 6 rather
    // than reusing slot 2.
    store.remove(2);
    QCOMPARE(store.Post[2], card::removedMarker());
    QCOMPARE(store.Poster, 5);
    QCOMPARE(store.PostCnt, 4);
    QCOMPARE(store.Post[3], QStringLiteral("c∆3"));
    QCOMPARE(store.allocate().value(), 6);
    // A second fill leaves nothing of the first behind.
    QVERIFY(store.fill({QStringLiteral("z∆")}));
    QCOMPARE(store.Poster, 1);
    QVERIFY(store.Post[2].isEmpty());
    // Slot 6 was handed out by allocate before the refill, and it must be empty afterwards too.
    QVERIFY(store.Post[6].isEmpty());
}

void TestCardStore::aFullStoreRefusesAnotherCard()
{
    CardStore store;
    QList<QString> cards(CardStore::Capacity, QStringLiteral("x∆"));
    // Filling exactly Capacity cards succeeds and leaves Poster at 999, so allocate has no slot
    // left to give.
    QVERIFY(store.fill(cards));
    const Result<int> refused = store.allocate();
    QVERIFY(!refused);
    // The words the window shows for a full register.
    QVERIFY2(refused.error().contains(QStringLiteral("at most 999 cards")), qPrintable(refused.error()));
    QCOMPARE(store.Poster, 999);
    cards.append(QStringLiteral("y∆"));
    // One card over the limit makes fill fail, and Poster still reads 999 from the earlier fill.
    QVERIFY(!store.fill(cards));
    QCOMPARE(store.Poster, 999);
}

namespace {
// A register as a file holds it, with a removed card's marker among them.
const QStringList FileCards = {
    QString::fromUtf8("Apple∆Red fruit\rgrows on trees"),
    QString::fromUtf8("CRÈME brûlée∆dessert, 5 €"),
    QString::fromUtf8("∆"),
    QString::fromUtf8("Ohm∆Ω is the unit"),
    QString::fromUtf8("pear∆apple's cousin\r\rÄPFEL"),
    QString::fromUtf8("∆no headline, ends with a break\r"),
};

// A large register is searched card by card, a small one in a folded copy
// of it: `filler` bytes of a last card make it large.
CardStore storeOfBytes(qsizetype filler = 0)
{
    // Each card is encoded and ended by a carriage return; cards holding line breaks of their own
    // still come back as separate cards, six in all, as the Poster check in
    // cardsReadFromBytesChangeLikeOthers shows.
    QByteArray bytes;
    for (const QString &cardString : FileCards)
        bytes += macroman::encode(cardString) + '\r';
    if (filler > 0)
        bytes += "Filler\xC6" + QByteArray(filler, 'z') + '\r';
    CardStore store;
    // QVERIFY returns from the enclosing function and cannot be used where a store must be
    // returned, so a refused fill ends the run instead.
    if (!store.fill(registerfile::split(bytes)))
        qFatal("more cards than a register holds");
    return store;
}

// What a search must find: live cards holding the word, case ignored.
QList<int> expectedHits(const CardStore &store, const QString &word)
{
    QList<int> hits;
    // Removed slots are skipped even though the removed marker, a bare delta, would match a search
    // for the delta.
    for (int i = 1; i <= store.Poster; ++i) {
        const QString &cardString = store.Post[i];
        if (!card::isRemoved(cardString) && cardString.contains(word, Qt::CaseInsensitive))
            hits.append(i);
    }
    return hits;
}
} // namespace

void TestCardStore::searchFindsWhatTextSearchFinds_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<qsizetype>("filler");
    // Besides case folding, rows cover a match across a line break inside one card, a match that
    // would only span the end of card 1 and the start of card 2 and so must find nothing, and a
    // character the byte set cannot hold.
    const QList<std::pair<const char *, QString>> words = {
        {"same case", QStringLiteral("apple")},
        {"other case", QStringLiteral("APPLE")},
        {"accented, other case", QString::fromUtf8("crème BRÛLÉE")},
        {"umlaut, other case", QString::fromUtf8("äpfel")},
        {"small omega finds the capital", QString::fromUtf8("ω IS")},
        {"across a line break", QStringLiteral("fruit\rGROWS")},
        {"not across two cards", QStringLiteral("trees\rcr")},
        {"the delta is in every card", QString(card::Delta)},
        {"empty word", QString()},
        {"character outside the set", QString::fromUtf8("→")},
        {"nowhere", QStringLiteral("banana")},
    };
    for (const auto &[name, word] : words) {
        // Each word runs twice, on the small register and on one grown by 6 MiB of filler, so both
        // ways of searching described above storeOfBytes must agree with the text search.
        QTest::addRow("%s", name) << word << qsizetype(0);
        QTest::addRow("%s, register of several MB", name) << word << qsizetype(6 * 1024 * 1024);
    }
}

void TestCardStore::searchFindsWhatTextSearchFinds()
{
    QFETCH(QString, word);
    QFETCH(qsizetype, filler);
    CardStore store = storeOfBytes(filler);
    const QList<int> found = store.slotsContaining(word);
    // Decoding every card, then searching as text, gives the same slots.
    QCOMPARE(found, expectedHits(store, word));
    // A repeated search must give the same slots as the first.
    QCOMPARE(store.slotsContaining(word), found);

    // Edited and removed cards are searched as they are now.
    store.Post[1] = QString::fromUtf8("Apple → ω∆") + word;
    store.remove(2);
    const QList<int> afterChanges = store.slotsContaining(word);
    QCOMPARE(afterChanges, expectedHits(store, word));
    QVERIFY(afterChanges.contains(1));
    QVERIFY(!afterChanges.contains(2));
}

void TestCardStore::cardsReadFromBytesChangeLikeOthers()
{
    // The third entry of FileCards is a bare delta, so slot 3 reads as removed straight from the
    // bytes.
    CardStore store = storeOfBytes();
    QCOMPARE(store.Poster, 6);
    QVERIFY(store.isRemoved(3));
    store.remove(3); // already removed: nothing changes
    QCOMPARE(store.PostCnt, 6);
    // Removing live slot 4 drops PostCnt by one and leaves the slot with no file bytes.
    store.remove(4);
    QCOMPARE(store.PostCnt, 5);
    QVERIFY(store.isRemoved(4));
    QVERIFY(store.fileBytes(4).isNull());
    store.Post[2] = card::compose(QStringLiteral("Tea"), QStringLiteral("green"));
    QCOMPARE(store.headline(2), QStringLiteral("Tea"));
    QCOMPARE(store.firstCharacter(2), QChar(u'T'));
    // Slot 5 was never edited, so its bytes come back as read, without the carriage return that
    // ended it, and with Ä as byte 0x80 per the macroman "all inside" row.
    QCOMPARE(store.fileBytes(5).toByteArray(), QByteArray("pear\xC6" "apple's cousin\r\r\x80PFEL"));
    // Serializing then parsing keeps only live cards in slot order: slots 3 and 4 drop out and
    // slot 2 carries its edit.
    QCOMPARE(registerfile::parse(registerfile::serialize(store)),
             QStringList({FileCards.at(0), QStringLiteral("Tea∆green"), FileCards.at(4), FileCards.at(5)}));
    // A new load leaves nothing of the cards before, nor of the copy that
    // searched them.
    QCOMPARE(store.slotsContaining(QStringLiteral("APPLE")), QList<int>({1, 5}));
    QVERIFY(store.fill(registerfile::split(QByteArray("Zebra\xC6stripes\r"))));
    QCOMPARE(store.Poster, 1);
    QVERIFY(store.Post[2].isEmpty());
    // "tea" was only in the edited slot 2 of the old load, so any hit here would come from what
    // that load left behind.
    QCOMPARE(store.slotsContaining(QStringLiteral("tea")), QList<int>{});
    QCOMPARE(store.slotsContaining(QStringLiteral("apple")), QList<int>{});
    QCOMPARE(store.slotsContaining(QStringLiteral("STRIPES")), QList<int>{1});
}

QTEST_APPLESS_MAIN(TestCardStore)
#include "test_cardstore.moc"
