// The byte filter for Word files read without their structure, the split
// of an extract into a card, and which dropped files are accepted.
#include "import/wordfilter.h"

#include <QTest>

using wordfilter::Container;
using wordfilter::DropKind;

// Each _data slot fills a table of rows, and QTest runs the slot of the same name without the
// suffix once per row, fetching each column by name; limitsTheCard has no table and runs once.
class TestWordFilter : public QObject
{
    Q_OBJECT

private slots:
    void filtersBytes_data();
    void filtersBytes();
    void limitsTheCard();
    void longFirstParagraphStartsTheText_data();
    void longFirstParagraphStartsTheText();
    void acceptsByCodes_data();
    void acceptsByCodes();
    void containerByFirstBytes_data();
    void containerByFirstBytes();
};

namespace {
// Exactly 22 letters: the rows below treat a run of 22 text bytes as the shortest the filter
// starts at, and a run of 21 is refused.
const QByteArray Run22 = QByteArrayLiteral("abcdefghijklmnopqrstuv");
}

void TestWordFilter::filtersBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("text");

    // The length is given because the bytes hold zeros; without it the array would end at the
    // first zero. "Shopping list" alone is 13 bytes, but the run from 'S' to the second \r is 29,
    // so the line breaks count toward the 22. The closing zero ends the text, and the \r before it
    // stays.
    QTest::newRow("shopping list between zero bytes")
        << QByteArray("\0Shopping list\rmilk and bread\r\0", 31) << true << QStringLiteral("Shopping list")
        << QStringLiteral("milk and bread\r");
    // Only the three bytes of the repair table become the expected letters; 0xEB is not in the
    // table and keeps its Mac character, as the row's name says.
    QTest::newRow("Windows letters repaired, Windows e-diaeresis stays Mac I-circumflex")
        << QByteArray("Windows text: \xE4\xF6\xE5 \xEB and more\rrest") << true
        << QStringLiteral("Windows text: äöå Î and more") << QStringLiteral("rest");
    // Twelve bytes between the colon and the \r, matched one for one with the twelve expected
    // characters. Nothing follows the \r, so the card is filled with an empty text.
    QTest::newRow("the whole repair table")
        << QByteArray("Repairs of every row: \xE4\xC5\xF6\x94\xE9\xE5\xC4\xD6\xE1\xE0\xA0\x99\r") << true
        << QStringLiteral("Repairs of every row: äÅö\"éåÄÖáà ™") << QString();
    QTest::newRow("other bytes keep their Mac meaning: Windows u-umlaut is a cedilla")
        << QByteArray("Mac meaning stays here \xFC\r") << true << QStringLiteral("Mac meaning stays here ¸") << QString();
    // The 21-character headline and its \r already make a run of 22; the text gets "one", ten
    // spaces for the tab, then "two".
    QTest::newRow("a tab becomes ten spaces")
        << QByteArray("headline of this card\rone\ttwo") << true << QStringLiteral("headline of this card")
        << QStringLiteral("one          two");
    // The literal is split after \x0C because a following 'd' would be read as one more hex digit
    // of the escape. The form feed ends the text, so "dropped" never reaches the card.
    QTest::newRow("0x0C ends the text")
        << QByteArray("Ends at the form feed\rkept\x0C" "dropped\r") << true
        << QStringLiteral("Ends at the form feed") << QStringLiteral("kept");
    // 34 bytes: two 0x1F, 20 letters, two 0x1F, \r, "xy", 0x1F, "z", a zero and "tail". The 0x1F
    // bytes count while the run and its end are found and are stripped only from the result; the
    // zero ends the text, so "tail" is lost.
    QTest::newRow("0x1F is removed after the bounds are fixed")
        << QByteArray("\x1F\x1F" "abcdefghijklmnopqrst\x1F\x1F\rxy\x1Fz\0tail", 34) << true
        << QStringLiteral("abcdefghijklmnopqrst") << QStringLiteral("xyz");
    // "short run" is 9 bytes ended by 0x02, too short to start at, so the headline comes from the
    // next run, Run22; the zero after "text" ends the text.
    QTest::newRow("a short first run is skipped")
        << QByteArray("short run\x02") + Run22 + QByteArray("\rtext\0", 6) << true << QString::fromLatin1(Run22)
        << QStringLiteral("text");
    // 0xFA ends the first run after 11 letters; the next run holds 15 letters and 7 digits,
    // exactly 22, so it becomes the headline.
    QTest::newRow("bytes 250 and above break a run")
        << QByteArray("abcdefghijk\xFA" "lmnopqrstuvwxyz0123456\rz") << true
        << QStringLiteral("lmnopqrstuvwxyz0123456") << QStringLiteral("z");
    QTest::newRow("no end byte: to the end of the file")
        << QByteArray("no end byte follows here\rthe last line") << true
        << QStringLiteral("no end byte follows here") << QStringLiteral("the last line");
    // A 22-byte run with no \r anywhere: the card stays unfilled and both strings are empty.
    QTest::newRow("no line break: nothing") << QByteArray(Run22 + "\0") << false << QString() << QString();
    // 41 bytes: 21 text bytes, a zero, 17 text bytes, \r and a zero. Neither run reaches 22, so
    // nothing is taken even though a \r is there.
    QTest::newRow("no run of 22 text bytes: nothing")
        << QByteArray("twenty-one text bytes\0twenty text bytes\r\0", 41) << false << QString() << QString();
    QTest::newRow("empty file") << QByteArray() << false << QString() << QString();
}

// Every row is far shorter than a card holds, so each must come out uncut.
void TestWordFilter::filtersBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, filled);
    QFETCH(QString, headline);
    QFETCH(QString, text);
    // toCard splits what byteFilter kept into headline and text.
    const wordfilter::Card card = wordfilter::toCard(wordfilter::byteFilter(bytes));
    QCOMPARE(card.filled, filled);
    QCOMPARE(card.headline, headline);
    QCOMPARE(card.text, text);
    QVERIFY(!card.cut);
}

// Checks the card limit from both sides: a file of exactly CardLimit bytes stays whole, and two
// more bytes make it cut.
void TestWordFilter::limitsTheCard()
{
    const qsizetype limit = wordfilter::CardLimit;
    // "head\r" and limit-5 x's make exactly limit bytes: a headline of 4, the break 1, and a text
    // of limit-5.
    const QByteArray exact = "head\r" + QByteArray(limit - 5, 'x');
    const wordfilter::Card whole = wordfilter::toCard(wordfilter::byteFilter(exact));
    QVERIFY(!whole.cut);
    QCOMPARE(whole.text.size(), limit - 5);

    const wordfilter::Card longer = wordfilter::toCard(wordfilter::byteFilter(exact + "yz"));
    QVERIFY(longer.cut);
    // Even when cut, the headline, its line break counted as one character and the text together
    // hold exactly the limit.
    QCOMPARE(longer.headline.size() + 1 + longer.text.size(), limit);

    // Tabs grow the text tenfold; the cut still holds.
    const wordfilter::Card tabs = wordfilter::toCard(QString(QStringLiteral("h\r")) + QString(limit, u'\t'));
    QVERIFY(tabs.cut);
    // toCard gets a string of raw tabs here with no byteFilter before it, so the tenfold growth
    // happens in toCard. The text keeps limit-2 characters, the limit less the headline "h" and
    // the break, and begins with one tab's ten spaces.
    QCOMPARE(tabs.text.size(), limit - 2);
    QVERIFY(tabs.text.startsWith(QStringLiteral("          ")));
}

// A first paragraph longer than a headline holds is not cut: the headline
// takes what it holds, up to a sentence's or a word's end where there is
// one, and the rest of the paragraph starts the text.
void TestWordFilter::longFirstParagraphStartsTheText_data()
{
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("textStart");

    // HeadlineLimit, not CardLimit, bounds the headline in every row below.
    const qsizetype limit = wordfilter::HeadlineLimit;
    QString words;
    // Appends "word", a digit from the current size mod 7 and a space: size 0 gives "word0 ", then
    // 6 gives "word6 ", then 12 gives "word5 ". truncate then cuts the last word so exactly 38,690
    // characters remain.
    while (words.size() < 38690)
        words += QStringLiteral("word%1 ").arg(words.size() % 7);
    words.truncate(38690);
    // The last space at or before index limit: the headline is the words before it, that space
    // becomes the line break, and the text starts right after it.
    const qsizetype lastSpace = words.lastIndexOf(u' ', limit);
    QTest::newRow("38,690 characters of words")
        << words << words.left(lastSpace) << words.mid(lastSpace + 1, 20);
    const QString sentence = QStringLiteral("Minutes of the meeting. ") + words;
    // The full stop at character 23 ends a sentence that fits, so the headline stops there rather
    // than at the last word that fits. The space after the full stop is the one the break takes.
    QTest::newRow("a sentence that fits")
        << sentence << QStringLiteral("Minutes of the meeting.") << words.left(20);
    const QString unbroken(40000, u'x');
    // With no space to end at, the headline is cut at exactly limit characters, and the text goes
    // on with the x's after it.
    QTest::newRow("no space at all") << unbroken << unbroken.left(limit) << unbroken.left(20);
    // A paragraph of exactly limit characters is all headline; the text is then only the second
    // paragraph, which the test checks whole.
    QTest::newRow("exactly what a headline holds") << unbroken.left(limit) << unbroken.left(limit) << QString();
    const QString faces = QStringLiteral("\U0001F600").repeated(limit);
    // Each face is two UTF-16 units, so the paragraph is 2×limit units. The headline may end only
    // between pairs, so it takes limit units when limit is even and one fewer when it is odd.
    QTest::newRow("no character split in two")
        << faces << faces.left(limit - limit % 2) << faces.mid(limit - limit % 2, 20);
    // A tab's spaces are a run: the headline ends before it, the line
    // break takes one space and the text keeps the others.
    QTest::newRow("tabs count as the spaces they become")
        << QStringLiteral("a\t").repeated(limit) << QStringLiteral("a          ").repeated(limit / 11) + u'a'
        << QString(9, u' ') + u'a';
}

// Every row's paragraph is followed by \r and a second paragraph; however long the first paragraph
// is, the card must not be marked as cut.
void TestWordFilter::longFirstParagraphStartsTheText()
{
    QFETCH(QString, paragraph);
    QFETCH(QString, headline);
    QFETCH(QString, textStart);
    const QString rest = QStringLiteral("second paragraph\r");
    const wordfilter::Card card = wordfilter::toCard(paragraph + u'\r' + rest);
    QVERIFY(card.filled);
    QVERIFY(!card.cut);
    QCOMPARE(card.headline, headline);
    QVERIFY2(card.text.startsWith(textStart), qPrintable(card.text.left(40)));
    // Nothing is lost: where the headline ends at a space, that space is
    // the only character the line break takes.
    const QString expanded = QString(paragraph).replace(u'\t', QString(10, u' '));
    // The headline took the whole paragraph, so the second paragraph alone must remain as the
    // text.
    if (card.headline == expanded) {
        QCOMPARE(card.text, rest);
        return;
    }
    // The check uses the tab-expanded paragraph, because headline and text hold spaces where the
    // paragraph held tabs. at() reads the first character past the headline.
    const bool atSpace = expanded.at(card.headline.size()) == u' ';
    // Headline, the one space if the break took it, and the text must give back every character.
    // In the row without spaces, the headline's limit x's and the text simply join.
    QCOMPARE(card.headline + (atSpace ? QStringLiteral(" ") : QString()) + card.text, expanded + u'\r' + rest);
}

// Type and creator are four-byte codes. The register is accepted whatever the case of either code,
// a preference file with the register's creator is refused, and a Word document needs its creator
// as well as one of three types.
void TestWordFilter::acceptsByCodes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("creator");
    QTest::addColumn<DropKind>("kind");
    QTest::newRow("register") << QByteArray("DATA") << QByteArray("PnFl") << DropKind::Register;
    QTest::newRow("register, creator in other case") << QByteArray("DATA") << QByteArray("pnfl") << DropKind::Register;
    QTest::newRow("register, type in other case") << QByteArray("data") << QByteArray("PNFL") << DropKind::Register;
    QTest::newRow("preferences") << QByteArray("pref") << QByteArray("PnFl") << DropKind::Refused;
    QTest::newRow("Word 5") << QByteArray("WDBN") << QByteArray("MSWD") << DropKind::WordDocument;
    QTest::newRow("Word 97") << QByteArray("W8BN") << QByteArray("MSWD") << DropKind::WordDocument;
    QTest::newRow("Word XML") << QByteArray("WXBN") << QByteArray("MSWD") << DropKind::WordDocument;
    QTest::newRow("Word type, other creator") << QByteArray("W8BN") << QByteArray("ttxt") << DropKind::Refused;
    QTest::newRow("text file") << QByteArray("TEXT") << QByteArray("ttxt") << DropKind::Refused;
    QTest::newRow("no codes") << QByteArray() << QByteArray() << DropKind::Refused;
}

void TestWordFilter::acceptsByCodes()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, creator);
    QFETCH(DropKind, kind);
    // The braced pair builds dropKind's argument from type, then creator.
    QCOMPARE(wordfilter::dropKind({type, creator}), kind);
}

// Only a container calls for the readers' module; everything else is read
// byte by byte without it.
void TestWordFilter::containerByFirstBytes_data()
{
    // Only the first bytes decide. The eight-byte compound signature alone is enough and seven of
    // its bytes are not; a ZIP counts only when its local-header signature is at offset 0.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Container>("container");
    const QByteArray compound = QByteArray::fromHex("D0CF11E0A1B11AE1");
    QTest::newRow("compound file") << compound + QByteArray(504, '\0') << Container::Compound;
    QTest::newRow("compound signature alone") << compound << Container::Compound;
    QTest::newRow("compound signature cut short") << compound.left(7) << Container::None;
    QTest::newRow("ZIP archive") << QByteArray("PK\x03\x04\x14\0\0\0", 8) << Container::Zip;
    // An archive with no entries starts with its end record, not a local header, so it is no
    // container here.
    QTest::newRow("empty ZIP archive: an end record only") << QByteArray("PK\x05\x06") << Container::None;
    QTest::newRow("ZIP signature later in the file") << QByteArray("xPK\x03\x04") << Container::None;
    // 16 bytes with a zero inside, so the length is given explicitly.
    QTest::newRow("Word 5 text") << QByteArray("\xFE\x37\0\x1C Dear reader", 16) << Container::None;
    QTest::newRow("empty") << QByteArray() << Container::None;
}

void TestWordFilter::containerByFirstBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Container, container);
    QCOMPARE(wordfilter::containerOf(bytes), container);
}

// Builds main without an application object, so these tests run without one.
QTEST_APPLESS_MAIN(TestWordFilter)
#include "test_wordfilter.moc"
