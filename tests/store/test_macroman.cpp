#include "store/macroman.h"

#include <QTest>

namespace {
// The reference mapping of bytes 0x80 to 0xFF; the bytes below are ASCII.
constexpr char16_t HighBytes[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, // F8
};

QChar reference(int byte)
{
    return byte < 0x80 ? QChar(byte) : QChar(HighBytes[byte - 0x80]);
}
} // namespace

class TestMacRoman : public QObject
{
    Q_OBJECT

private slots:
    void codecIsAvailable();
    void everyByteDecodesAndEncodesBack();
    void wholeRangeInOnePass();
    void outsideCharactersBecomeQuestionMarks_data();
    void outsideCharactersBecomeQuestionMarks();
};

void TestMacRoman::codecIsAvailable()
{
    QVERIFY(macroman::available());
}

void TestMacRoman::everyByteDecodesAndEncodesBack()
{
    for (int byte = 0; byte < 256; ++byte) {
        const char b = static_cast<char>(byte);
        const QString decoded = macroman::decode(QByteArrayView(&b, 1));
        QVERIFY2(decoded == QString(reference(byte)),
                 qPrintable(QStringLiteral("byte 0x%1 decoded to U+%2")
                                .arg(byte, 2, 16, QLatin1Char('0'))
                                .arg(decoded.isEmpty() ? 0 : decoded.at(0).unicode(), 4, 16, QLatin1Char('0'))));
        QString lost;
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
    QTest::newRow("outside the basic plane")
        << QString::fromUtf8("a😀b") << QByteArray("a?b") << QString::fromUtf8("😀");
    QTest::newRow("question marks of the text are no loss") << QString::fromUtf8("?a?") << QByteArray("?a?") << QString();
    QTest::newRow("loss beside question marks")
        << QString::fromUtf8("?漢?") << QByteArray("???") << QString::fromUtf8("漢");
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

QTEST_APPLESS_MAIN(TestMacRoman)
#include "test_macroman.moc"
