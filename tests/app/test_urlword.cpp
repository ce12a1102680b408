#include "app/urlword.h"

#include <QTest>

class TestUrlWord : public QObject
{
    Q_OBJECT

private slots:
    void wordAroundTheCursor_data();
    void wordAroundTheCursor();
    void addressForAWord_data();
    void addressForAWord();
    void punctuationAroundAnAddress_data();
    void punctuationAroundAnAddress();
};

void TestUrlWord::wordAroundTheCursor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("word"); // empty: no word

    // Positions in this sentence: see is 0 to 2, blanks are at 3 and 15, example.org is 4 to 14,
    // now is 16 to 18, and there are 19 characters in all.
    const QString sentence = QStringLiteral("see example.org now");
    QTest::newRow("cursor inside, blank each side") << sentence << 7 << 0 << QStringLiteral("example.org");
    // The cursor at 15 stands after the g at 14; in these rows the character before a cursor
    // decides, so example.org is found.
    QTest::newRow("cursor just after the word") << sentence << 15 << 0 << QStringLiteral("example.org");
    QTest::newRow("selection inside the word") << sentence << 5 << 3 << QStringLiteral("example.org");
    QTest::newRow("selection exactly the word") << sentence << 4 << 11 << QStringLiteral("example.org");
    // Characters 6 to 17 are ample.org no; the range grows outward to the bounds beyond, giving
    // example.org now from 4.
    QTest::newRow("selection spanning blanks") << sentence << 6 << 12 << QStringLiteral("example.org now");
    // The selection starts on the blank at 3, yet the range reaches back over see to 0 and forward
    // to the blank at 15.
    QTest::newRow("selection from a blank") << sentence << 3 << 3 << QStringLiteral("see example.org");
    // At 0 there is no character before the cursor, and the word that begins there is taken.
    QTest::newRow("cursor at the very beginning") << sentence << 0 << 0 << QStringLiteral("see");
    QTest::newRow("cursor at the very end") << sentence << 19 << 0 << QStringLiteral("now");
    QTest::newRow("whole text selected") << sentence << 0 << 19 << sentence;
    QTest::newRow("line ends delimit") << QStringLiteral("one\rtwo.org\rthree") << 6 << 0 << QStringLiteral("two.org");
    // Only blanks and carriage returns bound a word; a tab or a line feed is part of it.
    QTest::newRow("tab stays in the word") << QStringLiteral("a word\tmore b") << 4 << 0 << QStringLiteral("word\tmore");
    QTest::newRow("line feed stays in the word") << QStringLiteral("x a\nb y") << 3 << 0 << QStringLiteral("a\nb");
    QTest::newRow("parentheses stay") << QStringLiteral("at (example.org) ok") << 8 << 0
                                      << QStringLiteral("(example.org)");
    // A blank that is the first or the last character of the text does not act as a bound.
    QTest::newRow("blank in position 1 stays") << QStringLiteral(" abc") << 2 << 0 << QStringLiteral(" abc");
    QTest::newRow("blank in the last position stays") << QStringLiteral("abc ") << 2 << 2 << QStringLiteral("abc ");
    QTest::newRow("one character") << QStringLiteral("x") << 1 << 0 << QStringLiteral("x");
    // The cursor at 4 follows the blank at 3, so there is no word, though example.org begins right
    // there.
    QTest::newRow("right after a blank") << sentence << 4 << 0 << QString();
    QTest::newRow("right after a line end") << QStringLiteral("a\rb") << 2 << 0 << QString();
    QTest::newRow("after a final blank") << QStringLiteral("abc ") << 4 << 0 << QString();
    QTest::newRow("blank at the start, cursor before it") << QStringLiteral(" abc") << 0 << 0 << QString();
    QTest::newRow("two blanks, cursor between") << QStringLiteral("a  b") << 2 << 0 << QString();
    // With empty text the range check below leaves only start 0 and length 0.
    QTest::newRow("empty text") << QString() << 0 << 0 << QString();
    // Starts outside the text are clipped, and the range must still satisfy the check below.
    QTest::newRow("start past the end is clipped") << QStringLiteral("abc") << 7 << 3 << QStringLiteral("abc");
    QTest::newRow("negative start is clipped") << QStringLiteral("abc d") << -1 << 0 << QStringLiteral("abc");
}

void TestUrlWord::wordAroundTheCursor()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, word);

    const urlword::Range range = urlword::wordAt(text, selStart, selLength);
    // Every range, even one for no word, must lie inside the text, so mid() never reads past it.
    QVERIFY(range.start >= 0 && range.length >= 0 && range.start + range.length <= text.size());
    QCOMPARE(text.mid(range.start, range.length), word);
    if (!word.isEmpty())
        QCOMPARE(range.start, int(text.indexOf(word)));
}

void TestUrlWord::addressForAWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("address");

    // A plain word becomes a web address, and one with an @ becomes a mail address.
    QTest::newRow("web") << QStringLiteral("example.org") << QStringLiteral("http://example.org");
    QTest::newRow("mail") << QStringLiteral("me@example.org") << QStringLiteral("mailto:me@example.org");
    // A word with an http, https or mailto scheme, in any letter case, is kept as it stands.
    QTest::newRow("http already") << QStringLiteral("http://example.org") << QStringLiteral("http://example.org");
    QTest::newRow("http in capitals") << QStringLiteral("HTTP://Example.org") << QStringLiteral("HTTP://Example.org");
    QTest::newRow("mailto in mixed case") << QStringLiteral("MailTo:me@example.org")
                                          << QStringLiteral("MailTo:me@example.org");
    QTest::newRow("https kept") << QStringLiteral("https://x.org") << QStringLiteral("https://x.org");
    // A known web scheme wins over the @ test, so this stays a web address.
    QTest::newRow("web address with a user") << QStringLiteral("http://user@host") << QStringLiteral("http://user@host");
    QTest::newRow("mailto without @") << QStringLiteral("mailto:") << QStringLiteral("mailto:");
    // Schemes other than http, https and mailto are not recognised, so these words are prefixed
    // like any plain word.
    QTest::newRow("local file goes to the web") << QStringLiteral("file:///usr/bin/x")
                                                << QStringLiteral("http://file:///usr/bin/x");
    QTest::newRow("script goes to the web") << QStringLiteral("javascript:alert(1)")
                                            << QStringLiteral("http://javascript:alert(1)");
    // Not a known scheme, and it has an @, so it is taken as mail.
    QTest::newRow("other scheme with @ goes to mail") << QStringLiteral("ftp://me@host")
                                                      << QStringLiteral("mailto:ftp://me@host");
    // The name http alone, without its colon, is not a scheme and gets a prefix.
    QTest::newRow("scheme name alone") << QStringLiteral("http") << QStringLiteral("http://http");
    // address works on the word as given; trimming brackets is left to addressPart.
    QTest::newRow("parentheses kept") << QStringLiteral("(example.org)") << QStringLiteral("http://(example.org)");
}

void TestUrlWord::addressForAWord()
{
    QFETCH(QString, word);
    QFETCH(QString, address);
    QCOMPARE(urlword::address(word), address);
}

void TestUrlWord::punctuationAroundAnAddress_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("address"); // empty: nothing left

    QTest::newRow("bare") << QStringLiteral("example.org") << QStringLiteral("example.org");
    // Leading and trailing punctuation is trimmed in any mix and order; here that is the brackets
    // and the comma.
    QTest::newRow("in brackets, then a comma") << QStringLiteral("(example.org),") << QStringLiteral("example.org");
    QTest::newRow("end of a sentence") << QStringLiteral("example.org.") << QStringLiteral("example.org");
    QTest::newRow("end of a bracketed sentence") << QStringLiteral("example.org).") << QStringLiteral("example.org");
    QTest::newRow("question") << QStringLiteral("example.org?") << QStringLiteral("example.org");
    QTest::newRow("exclamation and semicolon") << QStringLiteral("example.org!;") << QStringLiteral("example.org");
    QTest::newRow("straight quotes") << QStringLiteral("\"example.org\"") << QStringLiteral("example.org");
    QTest::newRow("single quotes") << QStringLiteral("'example.org'") << QStringLiteral("example.org");
    QTest::newRow("typographic quotes, full stop")
        << QStringLiteral("\u201Cme@example.org\u201D.") << QStringLiteral("me@example.org");
    QTest::newRow("guillemets") << QStringLiteral("\u00ABexample.org\u00BB") << QStringLiteral("example.org");
    QTest::newRow("angle brackets of a mail address") << QStringLiteral("<me@example.org>")
                                                      << QStringLiteral("me@example.org");
    QTest::newRow("square brackets") << QStringLiteral("[example.org]") << QStringLiteral("example.org");
    // A closing bracket paired with an opening one inside the address stays, so a path that ends
    // in a bracketed part survives.
    QTest::newRow("brackets that belong to the address")
        << QStringLiteral("https://example.org/wiki/Pie_(food)") << QStringLiteral("https://example.org/wiki/Pie_(food)");
    // Only the outer, unpaired brackets and the comma are trimmed; the inner pair stays.
    QTest::newRow("the same, bracketed, with a comma")
        << QStringLiteral("(https://example.org/wiki/Pie_(food)),") << QStringLiteral("https://example.org/wiki/Pie_(food)");
    QTest::newRow("full stops inside stay") << QStringLiteral("www.example.org/a.b") << QStringLiteral("www.example.org/a.b");
    QTest::newRow("query and fragment stay") << QStringLiteral("example.org/?q=1#top") << QStringLiteral("example.org/?q=1#top");
    // A trailing slash is not trimmed, only the comma after it.
    QTest::newRow("trailing slash stays") << QStringLiteral("example.org/,") << QStringLiteral("example.org/");
    QTest::newRow("apostrophe inside stays") << QStringLiteral("o'hara.example.org") << QStringLiteral("o'hara.example.org");
    // A trailing colon stays as well.
    QTest::newRow("colon of a scheme stays") << QStringLiteral("mailto:") << QStringLiteral("mailto:");
    QTest::newRow("tab stays") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    // When nothing but punctuation is left, the range is empty.
    QTest::newRow("punctuation only") << QStringLiteral("(),") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestUrlWord::punctuationAroundAnAddress()
{
    QFETCH(QString, word);
    QFETCH(QString, address);
    const urlword::Range part = urlword::addressPart(word);
    // As with wordAt, the range must lie inside the word before mid() is compared.
    QVERIFY(part.start >= 0 && part.length >= 0 && part.start + part.length <= word.size());
    QCOMPARE(word.mid(part.start, part.length), address);
    if (!address.isEmpty())
        QCOMPARE(part.start, int(word.indexOf(address)));
}

QTEST_APPLESS_MAIN(TestUrlWord)
#include "test_urlword.moc"
