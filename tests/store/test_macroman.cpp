/*
 * Checks the Mac Roman conversion against Qt's own "macintosh" decoder: the compiled table,
 * decoding and encoding of each byte and of all 256 at once, and case folding of bytes against
 * case-ignoring comparison of the decoded text. Encoding is also checked for characters the set
 * lacks, each occurrence becoming one question mark and each character being reported once, in
 * order. Other tests cover how such characters are named in messages. The reference characters are
 * decoded once and cached, so every test compares against the same 256 characters.
 */
#include "store/macroman.h"

#include <QStringDecoder>
#include <QTest>

namespace {
// Qt's own codec, built on ICU's published mapping, is the reference for
// the table compiled into the program.
QString codecCharacters()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(static_cast<char>(byte));
    // If the codec is missing the result is empty, which the size check in tableMatchesTheCodec
    // reports before any character is looked up.
    QStringDecoder decoder("macintosh");
    return decoder.isValid() ? decoder.decode(all) : QString();
}

QChar reference(int byte)
{
    // Built on first use and kept for the rest of the run.
    static const QString characters = codecCharacters();
    return characters.at(byte);
}
} // namespace

class TestMacRoman : public QObject
{
    Q_OBJECT

private slots:
    void tableMatchesTheCodec();
    void foldedBytesEqualWhereTextsIgnoringCaseDo();
    void foldingTextOutsideTheSet_data();
    void foldingTextOutsideTheSet();
    void everyByteDecodesAndEncodesBack();
    void wholeRangeInOnePass();
    void outsideCharactersBecomeQuestionMarks_data();
    void outsideCharactersBecomeQuestionMarks();
    void unmappableCharactersOnceEachInOrder();
    void charactersAreNamedForMessages_data();
    void charactersAreNamedForMessages();
};

void TestMacRoman::tableMatchesTheCodec()
{
    QCOMPARE(codecCharacters().size(), 256);
    for (int byte = 0; byte < 256; ++byte)
        QCOMPARE(macroman::character(static_cast<unsigned char>(byte)), reference(byte).unicode());
}

void TestMacRoman::foldedBytesEqualWhereTextsIgnoringCaseDo()
{
    for (int a = 0; a < 256; ++a) {
        const char byteA = static_cast<char>(a);
        const QByteArray foldedA = macroman::foldCase(QByteArrayView(&byteA, 1));
        QByteArray foldedText;
        // Folding the text of the decoded character must report it as inside the set and give the
        // same bytes as folding the byte itself.
        QVERIFY(macroman::foldCase(QString(reference(a)), &foldedText));
        QCOMPARE(foldedText, foldedA);
        // All 65,536 ordered pairs: two bytes fold to the same bytes exactly when their characters
        // compare equal ignoring case, so a folded byte search finds what a text search finds.
        for (int b = 0; b < 256; ++b) {
            const char byteB = static_cast<char>(b);
            const bool sameText = QString(reference(a)).compare(QString(reference(b)), Qt::CaseInsensitive) == 0;
            const bool sameBytes = foldedA == macroman::foldCase(QByteArrayView(&byteB, 1));
            QVERIFY2(sameText == sameBytes, qPrintable(QStringLiteral("bytes 0x%1 and 0x%2").arg(a, 2, 16).arg(b, 2, 16)));
        }
    }
}

void TestMacRoman::foldingTextOutsideTheSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inSet");
    QTest::addColumn<QByteArray>("sameAs");
    QTest::newRow("ASCII") << QStringLiteral("ApPle") << true << QByteArray("apple");
    QTest::newRow("accented capitals") << QString::fromUtf8("CRÈME") << true << QByteArray("cr\x8Fme");
    // The set holds the capital omega only; the small one equals it.
    QTest::newRow("small omega") << QString::fromUtf8("ω") << true << QByteArray("\xBD");
    // Any character outside the set, even after mappable ones, makes foldCase return false.
    QTest::newRow("arrow") << QString::fromUtf8("a→") << false << QByteArray();
    QTest::newRow("outside the basic plane") << QString::fromUtf8("😀") << false << QByteArray();
    // Empty text counts as inside the set and folds to the same as empty bytes.
    QTest::newRow("empty") << QString() << true << QByteArray();
}

void TestMacRoman::foldingTextOutsideTheSet()
{
    QFETCH(QString, text);
    QFETCH(bool, inSet);
    QFETCH(QByteArray, sameAs);
    QByteArray folded;
    QCOMPARE(macroman::foldCase(text, &folded), inSet);
    // Only text inside the set has its folded bytes compared, against folding the bytes in sameAs.
    if (inSet)
        QCOMPARE(folded, macroman::foldCase(sameAs));
}

void TestMacRoman::everyByteDecodesAndEncodesBack()
{
    for (int byte = 0; byte < 256; ++byte) {
        const char b = static_cast<char>(byte);
        const QString decoded = macroman::decode(QByteArrayView(&b, 1));
        // The message prints the code unit decoded, or 0000 when decoding gave nothing.
        QVERIFY2(decoded == QString(reference(byte)),
                 qPrintable(QStringLiteral("byte 0x%1 decoded to U+%2")
                                .arg(byte, 2, 16, QLatin1Char('0'))
                                .arg(decoded.isEmpty() ? 0 : decoded.at(0).unicode(), 4, 16, QLatin1Char('0'))));
        QString lost;
        // The decoded character must encode back to its one byte with nothing lost, so the table
        // maps the 256 bytes one to one.
        QCOMPARE(macroman::encode(decoded, &lost), QByteArray(1, b));
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("byte 0x%1").arg(byte, 2, 16)));
    }
}

void TestMacRoman::wholeRangeInOnePass()
{
    QByteArray all;
    QString expected;
    for (int byte = 0; byte < 256; ++byte) {
        all.append(static_cast<char>(byte));
        expected.append(reference(byte));
    }
    // The same mapping must hold for all 256 bytes in one call, in both directions.
    QCOMPARE(macroman::decode(all), expected);
    QCOMPARE(macroman::encode(expected), all);
}

void TestMacRoman::outsideCharactersBecomeQuestionMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("unmappable");

    QTest::newRow("all inside") << QString::fromUtf8("Ä∆◊€") << QByteArray("\x80\xC6\xD7\xDB") << QString();
    QTest::newRow("one outside") << QString::fromUtf8("a→b") << QByteArray("a?b") << QString::fromUtf8("→");
    QTest::newRow("repeated, named once")
        << QString::fromUtf8("漢x→漢") << QByteArray("?x??") << QString::fromUtf8("漢→");
    // A character outside the basic plane, two UTF-16 units, becomes one question mark, not two.
    QTest::newRow("outside the basic plane")
        << QString::fromUtf8("a😀b") << QByteArray("a?b") << QString::fromUtf8("😀");
    // Question marks already in the text encode to themselves and are not counted as lost.
    QTest::newRow("question marks of the text are no loss") << QString::fromUtf8("?a?") << QByteArray("?a?") << QString();
    QTest::newRow("loss beside question marks")
        << QString::fromUtf8("?漢?") << QByteArray("???") << QString::fromUtf8("漢");
    // ó is in the set and encodes to 0x97, so only Ł and ź are reported.
    QTest::newRow("Latin letters the set lacks")
        << QString::fromUtf8("Łódź") << QByteArray("?\x97" "d?") << QString::fromUtf8("Łź");
}

void TestMacRoman::outsideCharactersBecomeQuestionMarks()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, unmappable);
    QString lost;
    QCOMPARE(macroman::encode(text, &lost), bytes);
    QCOMPARE(lost, unmappable);
    // Without a report the same bytes come out.
    QCOMPARE(macroman::encode(text), bytes);
}

void TestMacRoman::unmappableCharactersOnceEachInOrder()
{
    // Repeats of the arrow and of the first emoji are dropped, é and Ω are mappable and left out,
    // the zero-width space is reported, and the two different emoji count separately.
    QCOMPARE(macroman::unmappable(QStringLiteral("a→b∆→\u200Bé\U0001F600\U0001F601\U0001F600Ω")),
             QStringLiteral("→\u200B\U0001F600\U0001F601"));
    QCOMPARE(macroman::unmappable(QStringLiteral("Smörgås ∆ ◊ π € fi")), QString());
    // A lone surrogate has no character in the set and is reported as it stands.
    QCOMPARE(macroman::unmappable(QString(QChar(0xDC00))), QString(QChar(0xDC00)));
}

void TestMacRoman::charactersAreNamedForMessages_data()
{
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("named");
    // Visible characters are wrapped in curly quotes and joined by ", ".
    QTest::newRow("visible ones in quotes") << QStringLiteral("→漢") << QStringLiteral("“→”, “漢”");
    // Spaces, format characters, private-use characters, a combining mark on its own, controls and
    // lone surrogates are named as U+ with at least four uppercase hex digits.
    QTest::newRow("spaces and format characters by code")
        << QStringLiteral("\u2009\u200B\u00A0\u3000\uFEFF\u2028") << QStringLiteral("U+2009, U+200B, U+00A0, U+3000, U+FEFF, U+2028");
    QTest::newRow("private use, a lone mark, a control")
        << QStringLiteral("\uF0B7\u0301\u0085") << QStringLiteral("U+F0B7, U+0301, U+0085");
    // Beyond the first plane, the emoji is quoted while U+E0001 is named by its code, with five
    // digits.
    QTest::newRow("beyond the first plane") << QStringLiteral("\U0001F600\U000E0001")
                                            << QStringLiteral("“\U0001F600”, U+E0001");
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) << QStringLiteral("U+D800");
}

void TestMacRoman::charactersAreNamedForMessages()
{
    QFETCH(QString, characters);
    QFETCH(QString, named);
    QCOMPARE(macroman::nameCharacters(characters), named);
}

QTEST_APPLESS_MAIN(TestMacRoman)
#include "test_macroman.moc"
