/*
 * Tests the register file format in both directions: registerfile::parse and split turn file bytes
 * into card strings, a CardStore holds them, and registerfile::serialize turns a store back into
 * bytes. The reading table sets how line ends, lines before the first delta and extra deltas are
 * handled, and each row also goes through a store filled with split bytes that are not yet
 * decoded, which must answer like a store filled with decoded strings. The writing tests check
 * exact bytes, that removed cards vanish and the rest renumber from 1 when read back, and that
 * characters outside the encoding are reported for each store slot.
 */
#include "store/cardstore.h"
#include "store/cardstring.h"
#include "store/registerfile.h"

#include <QTest>

using CardList = QList<QString>;

class TestRegisterFile : public QObject
{
    Q_OBJECT

private slots:
    void readingGrammar_data();
    void readingGrammar();
    void writtenCardsReadBackRenumbered_data();
    void writtenCardsReadBackRenumbered();
    void writtenBytes_data();
    void writtenBytes();
    void charactersOutsideTheSetAreReportedPerCard();
};

void TestRegisterFile::readingGrammar_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CardList>("cards");
    const QString d(card::Delta);

    QTest::newRow("empty file") << QByteArray() << CardList{};
    QTest::newRow("only line ends") << QByteArray("\r\n\r\n\n\r") << CardList{};
    QTest::newRow("no delta anywhere") << QByteArray("hello\rworld\r") << CardList{};
    // CR, LF and CR LF each end one line, and inside a card every line end is kept as a single CR.
    QTest::newRow("CR, LF and CR LF mixed")
        << QByteArray("a\xC6" "1\r2\n3\r\nb\xC6x\n") << CardList{"a" + d + "1\r2\r3", "b" + d + "x"};
    QTest::newRow("LF only, empty lines included")
        << QByteArray("\na\xC6" "1\n\n2\nb\xC6\n") << CardList{"a" + d + "1\r\r2", "b" + d};
    // A CR followed by CR LF counts as two line ends, so the text starts with two CRs.
    QTest::newRow("CR before CR LF") << QByteArray("a\xC6\r\r\nb") << CardList{"a" + d + "\r\rb"};
    QTest::newRow("LF CR is two line ends")
        << QByteArray("a\xC6\n\rb\r") << CardList{"a" + d + "\r\rb"};
    // Every line before the first line that holds a delta is dropped.
    QTest::newRow("lines before the first card dropped")
        << QByteArray("junk\r\rmore\nA\xC6t\r") << CardList{"A" + d + "t"};
    QTest::newRow("second delta stays in the text")
        << QByteArray("a\xC6" "b\xC6" "c\r") << CardList{"a" + d + "b" + d + "c"};
    // A delta anywhere in a line starts a new card, so no line of a card's text can contain a
    // delta.
    QTest::newRow("delta anywhere in the line starts a card")
        << QByteArray("x\xC6\rtext then \xC6\r") << CardList{"x" + d, "text then " + d};
    QTest::newRow("last line without terminator")
        << QByteArray("a\xC6" "b\rc") << CardList{"a" + d + "b\rc"};
    // The last CR ends the final line, so only one of the two trailing CRs stays in the text.
    QTest::newRow("empty lines inside a card")
        << QByteArray("a\xC6\r\rx\r\r") << CardList{"a" + d + "\r\rx\r"};
    QTest::newRow("trailing CR LF makes no extra line")
        << QByteArray("a\xC6" "b\r\n") << CardList{"a" + d + "b"};
    QTest::newRow("empty headline")
        << QByteArray("\xC6only text\r") << CardList{d + "only text"};
    QTest::newRow("lozenge byte is no separator")
        << QByteArray("a\xC6" "b\r\xD7" "c\r") << CardList{"a" + d + "b\r" + QChar(card::Lozenge) + "c"};
    QTest::newRow("high bytes decode as Mac OS Roman")
        << QByteArray("Caf\x8E\xC6\x80\xDB\r") << CardList{QString::fromUtf8("Café∆Ä€")};
    // A line holding only the delta becomes a card of its own, with an empty headline and an empty
    // text.
    QTest::newRow("removed-card marker between cards")
        << QByteArray("a\xC6\r\xC6\rb\xC6\r\xC6x\r") << CardList{"a" + d, d, "b" + d, d + "x"};
}

void TestRegisterFile::readingGrammar()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CardList, cards);
    QCOMPARE(registerfile::parse(bytes), cards);

    // A store that keeps the bytes answers as one holding the decoded
    // cards, before any card is decoded and after, and writes them alike.
    CardStore kept;
    CardStore decoded;
    // split keeps each card's bytes undecoded, and the store is filled from those bytes.
    QVERIFY(kept.fill(registerfile::split(bytes)));
    QVERIFY(decoded.fill(cards));
    QCOMPARE(kept.Poster, cards.size());
    QCOMPARE(kept.PostCnt, cards.size());
    // Slots run from 1 to Poster.
    for (int i = 1; i <= kept.Poster; ++i) {
        QCOMPARE(kept.isRemoved(i), decoded.isRemoved(i));
        QCOMPARE(kept.headline(i), card::headline(cards.at(i - 1)));
        // hasHeadline ignores letter case but does not match a longer string.
        QVERIFY(kept.hasHeadline(i, card::headline(cards.at(i - 1)).toUpper()));
        QVERIFY(!kept.hasHeadline(i, card::headline(cards.at(i - 1)) + QLatin1Char('x')));
        QCOMPARE(kept.firstCharacter(i), cards.at(i - 1).front());
        QVERIFY(kept.hasDelta(i));
        // Decoded for a walk over every card, and not kept decoded.
        QCOMPARE(kept.cardString(i), cards.at(i - 1));
        // Decoding a card for cardString does not drop the bytes the store keeps for it.
        QVERIFY(!kept.fileBytes(i).isNull());
    }
    QCOMPARE(registerfile::serialize(kept), registerfile::serialize(decoded));
    // Reads every second slot through the const Post, so half the cards are decoded. The
    // serialized bytes and the headlines must come out the same afterwards.
    for (int i = 1; i <= kept.Poster; i += 2)
        QCOMPARE(std::as_const(kept).Post[i], cards.at(i - 1));
    QCOMPARE(registerfile::serialize(kept), registerfile::serialize(decoded));
    for (int i = 1; i <= kept.Poster; ++i)
        QCOMPARE(kept.headline(i), card::headline(cards.at(i - 1)));
}

void TestRegisterFile::writtenCardsReadBackRenumbered_data()
{
    QTest::addColumn<CardList>("stored");
    QTest::addColumn<QList<int>>("removed");
    const QString d(card::Delta);

    QTest::newRow("plain cards") << CardList{"Apple" + d + "Red fruit", "Pear" + d} << QList<int>{};
    QTest::newRow("line breaks at the ends and repeated")
        << CardList{"a" + d + "ends\r", "b" + d + "\rstarts", "c" + d + "two\r\rgap", "d" + d + "\r\r",
                    "e" + d + "\r", "f" + d + "ends twice\r\r"}
        << QList<int>{};
    QTest::newRow("removed cards gone")
        << CardList{"one" + d + "1", "two" + d + "2", "three" + d + "3\r", "four" + d + "4", "five" + d}
        << QList<int>{1, 3, 5};
    QTest::newRow("every card removed") << CardList{"x" + d, "y" + d + "z"} << QList<int>{1, 2};
    QTest::newRow("empty headline and Mac OS Roman characters")
        << CardList{d + "no headline", QString::fromUtf8("Smörgås∆pris 5 € ◊ π\rΩ ≠ ∞"), "_?" + d + "?"}
        << QList<int>{};
}

void TestRegisterFile::writtenCardsReadBackRenumbered()
{
    QFETCH(CardList, stored);
    QFETCH(QList<int>, removed);
    CardStore store;
    QVERIFY(store.fill(stored));
    CardList live;
    // Slots listed in removed are dropped from the store; the rest are collected in order as the
    // live cards.
    for (int i = 1; i <= store.Poster; ++i) {
        if (removed.contains(i))
            store.remove(i);
        else
            live.append(store.Post[i]);
    }

    QList<registerfile::Unmappable> lost;
    const QByteArray bytes = registerfile::serialize(store, &lost);
    // Every character here can be mapped, so nothing is reported lost.
    QVERIFY(lost.isEmpty());
    const CardList read = registerfile::parse(bytes);
    QCOMPARE(read, live);

    CardStore reloaded;
    QVERIFY(reloaded.fill(read));
    // Read back, the live cards fill slots 1 onward with no gaps where removed cards were.
    QCOMPARE(reloaded.Poster, live.size());
    QCOMPARE(reloaded.PostCnt, live.size());
    for (int i = 0; i < live.size(); ++i)
        QCOMPARE(reloaded.Post[i + 1], live.at(i));
}

void TestRegisterFile::writtenBytes_data()
{
    QTest::addColumn<CardList>("stored");
    QTest::addColumn<QByteArray>("bytes");
    const QString d(card::Delta);

    QTest::newRow("empty text") << CardList{"Pear" + d} << QByteArray("Pear\xC6\r");
    QTest::newRow("two cards, one of two lines")
        << CardList{"Apple" + d + "Red fruit\rgrows on trees", "Pear" + d}
        << QByteArray("Apple\xC6Red fruit\rgrows on trees\rPear\xC6\r");
    QTest::newRow("lozenge and trailing break")
        << CardList{"a" + QString(card::Lozenge) + "b" + d + "c\r"} << QByteArray("a\xD7" "b\xC6" "c\r\r");
    QTest::newRow("empty store") << CardList{} << QByteArray();
}

void TestRegisterFile::writtenBytes()
{
    QFETCH(CardList, stored);
    QFETCH(QByteArray, bytes);
    CardStore store;
    QVERIFY(store.fill(stored));
    QCOMPARE(registerfile::serialize(store), bytes);
}

void TestRegisterFile::charactersOutsideTheSetAreReportedPerCard()
{
    CardStore store;
    QVERIFY(store.fill({QStringLiteral("first∆fine"), QStringLiteral("gone∆漢"),
                        QString::fromUtf8("Kanji 漢∆a → b 漢 😀"), QStringLiteral("last∆ok")}));
    // Slot 2 is removed, so its unmappable character is not reported.
    store.remove(2);

    QList<registerfile::Unmappable> lost;
    const QByteArray bytes = registerfile::serialize(store, &lost);

    // The slot is the store's, not the card's position in the file.
    QCOMPARE(lost.size(), 1);
    // Slot 3 is the second card written, but the report gives the store's slot.
    QCOMPARE(lost.at(0).slot, 3);
    QCOMPARE(lost.at(0).headline, QStringLiteral("Kanji 漢"));
    // Each unmappable character is listed once, in order of first appearance, even though 漢 occurs
    // three times.
    QCOMPARE(lost.at(0).characters, QString::fromUtf8("漢→😀"));
    // Every unmappable character becomes a single '?', including the emoji, which takes two UTF-16
    // units.
    QCOMPARE(bytes, QByteArray("first\xC6" "fine\rKanji ?\xC6" "a ? b ? ?\rlast\xC6ok\r"));
}

// QTEST_APPLESS_MAIN creates no application object; these tests only parse and build bytes.
QTEST_APPLESS_MAIN(TestRegisterFile)
#include "test_registerfile.moc"
