/*
 * Checks the preferences format through preferences::serialize and preferences::parse and through
 * exact bytes. The format is eleven carriage-return-terminated lines (window x, y, width, height,
 * Lastindex, LastRubrik, LastFile, TxtSize, TxtStil, LeftMarg, UpperMarg), then one decimal line
 * per page-setup byte. The parser must tolerate bad input: missing lines read as zero or empty, LF
 * and CRLF endings also end lines, garbage never stops it, and out-of-range geometry only clears
 * hasWindow. preferences::leadingNumber is tested alone, and texts are encoded into a one-byte
 * set, with characters outside it reported through a string.
 */
#include "store/preferences.h"

#include <QTest>

namespace {
// Splits on '\r' only, so it suits serialize's output, which withoutPageSetupElevenLines shows has
// no '\n'.
QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\r');
    // The terminator after the last line leaves an empty tail.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Every field differs and two are negative (x -40, LastRubrik -1), so a swapped field or a lost
// sign shows up in the comparisons.
Preferences sample()
{
    Preferences prefs;
    prefs.window = QRect(-40, 25, 700, 810);
    prefs.Lastindex = 3;
    prefs.LastRubrik = -1;
    prefs.LastFile = QStringLiteral("/home/anna/Registers/Recipes");
    prefs.TxtSize = 14;
    prefs.TxtStil = QStringLiteral("Times");
    prefs.LeftMarg = 72;
    prefs.UpperMarg = 30;
    return prefs;
}
} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void withoutPageSetupElevenLines();
    void pageSetupSurvivesByteForByte();
    void shortFileReadsMissingAsEmpty();
    void lineEndsOfOtherWritersRead();
    void garbageReadsWithoutFailing();
    void windowOutOfRangeDropped_data();
    void windowOutOfRangeDropped();
    void leadingNumber_data();
    void leadingNumber();
    void textsWithinTheSetSurvive();
    void textsOutsideTheSetAreReported();
};

void TestPreferences::withoutPageSetupElevenLines()
{
    const QByteArray bytes = preferences::serialize(sample());
    QVERIFY(!bytes.contains('\n'));
    QVERIFY(bytes.endsWith('\r'));
    const QList<QByteArray> expected{"-40", "25", "700", "810", "3", "-1", "/home/anna/Registers/Recipes",
                                     "14", "Times", "72", "30"};
    QCOMPARE(linesOf(bytes), expected);

    const Preferences read = preferences::parse(bytes);
    QVERIFY(read.hasWindow);
    QCOMPARE(read.window, QRect(-40, 25, 700, 810));
    QCOMPARE(read.Lastindex, 3);
    QCOMPARE(read.LastRubrik, -1);
    QCOMPARE(read.LastFile, QStringLiteral("/home/anna/Registers/Recipes"));
    QCOMPARE(read.TxtSize, 14);
    QCOMPARE(read.TxtStil, QStringLiteral("Times"));
    QCOMPARE(read.LeftMarg, 72);
    QCOMPARE(read.UpperMarg, 30);
    // An empty Psetting writes no lines after the eleven, so nothing comes back.
    QVERIFY(read.Psetting.isEmpty());
}

void TestPreferences::pageSetupSurvivesByteForByte()
{
    Preferences prefs = sample();
    for (int byte = 0; byte < 256; ++byte)
        prefs.Psetting.append(static_cast<char>(byte));
    // Byte 13 is the terminator itself; it must still come back as a value.
    prefs.Psetting.append("\r\n\r", 3);

    const QByteArray bytes = preferences::serialize(prefs);
    const QList<QByteArray> lines = linesOf(bytes);
    QCOMPARE(lines.size(), 11 + 256 + 3);
    QCOMPARE(lines.at(11), QByteArray("0"));
    QCOMPARE(lines.at(11 + 255), QByteArray("255"));

    const Preferences read = preferences::parse(bytes);
    QCOMPARE(read.Psetting, prefs.Psetting);
    // UpperMarg, the eleventh line, is still 30, so the page-setup lines came after the fixed ones
    // without shifting them.
    QCOMPARE(read.UpperMarg, 30);
}

void TestPreferences::shortFileReadsMissingAsEmpty()
{
    const Preferences read = preferences::parse("10\r20\r300\r");
    // Only three numbers are present, so the height is zero yet the window is still filled in from
    // what was read.
    QCOMPARE(read.window, QRect(10, 20, 300, 0));
    QCOMPARE(read.Lastindex, 0);
    QCOMPARE(read.LastRubrik, 0);
    QVERIFY(read.LastFile.isEmpty());
    QCOMPARE(read.TxtSize, 0);
    QVERIFY(read.TxtStil.isEmpty());
    QCOMPARE(read.LeftMarg, 0);
    QCOMPARE(read.UpperMarg, 0);
    QVERIFY(read.Psetting.isEmpty());
}

void TestPreferences::lineEndsOfOtherWritersRead()
{
    // "3\n4\n" shows a bare LF also ends a line; the two lines after the eleven, 65 and 66, come
    // back as page-setup bytes 'A' and 'B'.
    const Preferences read = preferences::parse("1\r\n2\r\n3\n4\n5\r\n6\r\n/x/y\r\n12\r\nCourier\r\n7\r\n8\r\n65\n66\r\n");
    QCOMPARE(read.window, QRect(1, 2, 3, 4));
    QCOMPARE(read.LastFile, QStringLiteral("/x/y"));
    QCOMPARE(read.TxtStil, QStringLiteral("Courier"));
    QCOMPARE(read.UpperMarg, 8);
    QCOMPARE(read.Psetting, QByteArray("AB"));
}

void TestPreferences::garbageReadsWithoutFailing()
{
    QByteArray garbage;
    // A fixed seed gives the same 4096 bytes on every run, each taken from the top byte of the
    // state.
    quint32 state = 7;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        garbage.append(static_cast<char>(state >> 24));
    }
    // Numbers cannot be read from it; what is there must not throw the reader.
    static const char head[] = "\xFFwidth\r\0\r\xC6\r99999999999\r";
    // sizeof head - 1 drops only the literal's closing NUL, so the embedded "\0" is kept instead
    // of ending the text there.
    garbage.prepend(head, sizeof head - 1);
    const Preferences read = preferences::parse(garbage);
    QCOMPARE(read.window, QRect(0, 0, 0, 0));

    // All NUL and no terminator at all: one line that holds no number.
    const Preferences binary = preferences::parse(QByteArray(64, '\0'));
    QCOMPARE(binary.window, QRect(0, 0, 0, 0));
    QCOMPARE(binary.TxtSize, 0);
    QVERIFY(binary.Psetting.isEmpty());
}

void TestPreferences::windowOutOfRangeDropped_data()
{
    QTest::addColumn<QByteArray>("geometry");
    QTest::addColumn<bool>("applied");
    QTest::newRow("ordinary") << QByteArray("40\r30\r700\r800\r") << true;
    QTest::newRow("left of the first screen") << QByteArray("-3000\r30\r700\r800\r") << true;
    // By these rows the positions 32768 and -32768 are applied, 32769 is not, and positions or
    // sizes at the int extremes are dropped.
    QTest::newRow("largest edge") << QByteArray("32768\r-32768\r700\r800\r") << true;
    QTest::newRow("largest int position") << QByteArray("2147483647\r2147483647\r700\r800\r") << false;
    QTest::newRow("smallest int position") << QByteArray("-2147483647\r0\r700\r800\r") << false;
    QTest::newRow("largest int size") << QByteArray("0\r0\r2147483647\r2147483647\r") << false;
    QTest::newRow("just beyond") << QByteArray("0\r32769\r700\r800\r") << false;
}

void TestPreferences::windowOutOfRangeDropped()
{
    QFETCH(QByteArray, geometry);
    QFETCH(bool, applied);
    const Preferences read = preferences::parse(geometry + "3\r-1\r/x/y\r12\rCourier\r7\r8\r");
    QCOMPARE(read.hasWindow, applied);
    // A dropped window leaves the default rect, not the numbers that were read.
    if (!applied)
        QCOMPARE(read.window, Preferences().window);
    // The rest of the file still counts.
    QCOMPARE(read.LastFile, QStringLiteral("/x/y"));
    QCOMPARE(read.UpperMarg, 8);
}

void TestPreferences::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    // A number is taken from optional leading spaces and a sign, then ASCII digits up to the first
    // other character; a value beyond int gives 0 rather than a clamped value.
    QTest::newRow("digits then letters") << "12abc" << 12;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus sign") << "+8" << 8;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "x" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    QTest::newRow("leading space") << " 7" << 7;
    QTest::newRow("two numbers") << "12 34" << 12;
    QTest::newRow("decimal point") << "3.7" << 3;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("too large") << "99999999999" << 0;
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("١٢") << 0;
}

void TestPreferences::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(preferences::leadingNumber(text), number);
}

void TestPreferences::textsWithinTheSetSurvive()
{
    Preferences prefs = sample();
    prefs.LastFile = QString::fromUtf8("/home/björn/Smörgås ∆ ◊ €/Recettes été");
    prefs.TxtStil = QString::fromUtf8("Lucida Grande π");
    QString lost;
    const QByteArray bytes = preferences::serialize(prefs, &lost);
    QVERIFY(lost.isEmpty());
    QCOMPARE(linesOf(bytes).at(6), QByteArray("/home/bj\x9Arn/Sm\x9Arg\x8Cs \xC6 \xD7 \xDB/Recettes \x8Et\x8E"));

    const Preferences read = preferences::parse(bytes);
    QCOMPARE(read.LastFile, prefs.LastFile);
    QCOMPARE(read.TxtStil, prefs.TxtStil);
}

void TestPreferences::textsOutsideTheSetAreReported()
{
    Preferences prefs = sample();
    prefs.LastFile = QString::fromUtf8("/home/漢/file");
    QString lost;
    const QByteArray bytes = preferences::serialize(prefs, &lost);
    // Each character that cannot be encoded is collected in lost and written as '?', and the file
    // still has eleven lines.
    QCOMPARE(lost, QString::fromUtf8("漢"));
    QCOMPARE(linesOf(bytes).at(6), QByteArray("/home/?/file"));
    QCOMPARE(linesOf(bytes).size(), 11);
}

QTEST_APPLESS_MAIN(TestPreferences)
#include "test_preferences.moc"
