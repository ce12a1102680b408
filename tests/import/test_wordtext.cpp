// The text of .doc and .docx files made here from scratch, and what damaged
// ones give.
#include "import/wordfilter.h"
#include "import/wordtext.h"
#include "support/wordfiles.h"

#include <QTemporaryDir>
#include <QTest>

using wordtext::Extract;

class TestWordText : public QObject
{
    Q_OBJECT

private slots:
    void readsDocuments_data();
    void readsDocuments();
    void damagedDocumentsFallBack_data();
    void damagedDocumentsFallBack();
    void damagedXmlKeepsTheTextBeforeTheDamage();
    void protectedDocumentGivesNothing();
    void longDocumentsStopAtTheLimit();
    void survivesScrambledBytes();
    void recognisesWordXmlFiles();
};

namespace {
const QString Accents = QStringLiteral("Café Åsa – ünïcødé “quoted”");

wordfiles::Doc pieces(std::initializer_list<wordfiles::Piece> list)
{
    wordfiles::Doc spec;
    spec.pieces = list;
    return spec;
}
} // namespace

void TestWordText::readsDocuments_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("text");

    const auto binary = int(Extract::Source::Binary);
    const auto xml = int(Extract::Source::Xml);
    QTest::newRow(".doc, 8-bit") << wordfiles::doc(QStringLiteral("Smörgåsbord\rÄpple, päron\rfin\r"), false) << binary
                                 << QStringLiteral("Smörgåsbord") << QStringLiteral("Äpple, päron\rfin\r");
    QTest::newRow(".doc, UTF-16") << wordfiles::doc(Accents + QStringLiteral("\rΩ ≈ ∆ 中文\r"), true) << binary
                                  << Accents << QStringLiteral("Ω ≈ ∆ 中文\r");
    QTest::newRow(".doc, mixed pieces, line break and tab")
        << wordfiles::doc(pieces({{QStringLiteral("Mixed é"), false}, {QStringLiteral(" ünïcode\rline"), true},
                                  {QStringLiteral("\x0B" "next\tcol\r"), false}}))
        << binary << QStringLiteral("Mixed é ünïcode") << QStringLiteral("line\rnext          col\r");
    QTest::newRow(".doc, fields keep their result, objects go")
        << wordfiles::doc(pieces({{QStringLiteral("Page \x13 PAGE \x14" "7\x15 of \x13 IF \x13 X \x14" "1\x15 \x14"
                                                  "two\x15\x01\x08 end\r"),
                                   true}}))
        << binary << QStringLiteral("Page 7 of two end") << QString();
    QTest::newRow(".doc, only the main text") << [] {
        wordfiles::Doc spec = pieces({{QStringLiteral("Main\rbody\r"), true}});
        spec.afterMainText = QStringLiteral("Footnote text\r");
        return wordfiles::doc(spec);
    }() << binary << QStringLiteral("Main") << QStringLiteral("body\r");
    QTest::newRow(".docx")
        << wordfiles::docx(wordfiles::paragraphsXml({Accents, QStringLiteral("a < b & c"), QString()})) << xml
        << Accents << QStringLiteral("a < b & c\r\r");
    QTest::newRow(".docx, runs, tabs, breaks; tab stops, deleted text, instructions and fallbacks left out")
        << wordfiles::docx(QStringLiteral(
               "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
               "<w:r><w:t>Head</w:t></w:r><w:r><w:t xml:space=\"preserve\">line </w:t></w:r>"
               "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"
               "<w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:t>3</w:t></w:r></w:p>"
               "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t>"
               "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:t>box</w:t></mc:Choice>"
               "<mc:Fallback><w:t>box again</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>"))
        << xml << QStringLiteral("Headline 3") << QStringLiteral("a          b\rcbox\r");
}

void TestWordText::readsDocuments()
{
    QFETCH(QByteArray, file);
    QFETCH(int, source);
    QFETCH(QString, headline);
    QFETCH(QString, text);
    const Extract extract = wordtext::extract(file);
    QCOMPARE(int(extract.source), source);
    QCOMPARE(extract.problem, QString());
    const wordfilter::Card card = wordfilter::toCard(extract.text);
    QVERIFY(card.filled);
    QCOMPARE(card.headline, headline);
    QCOMPARE(card.text, text);
}

void TestWordText::damagedDocumentsFallBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem");

    const QString text = QStringLiteral("A headline long enough\rwith its text\r");
    wordfiles::Doc spec;
    spec.pieces = {{text, false}};
    spec.cutWordDocumentTo = 0x800 + 10;
    QTest::newRow("text stream cut short") << wordfiles::doc(spec) << QStringLiteral("past the end");
    spec.cutWordDocumentTo = 40;
    QTest::newRow("file information block cut short") << wordfiles::doc(spec) << QStringLiteral("cut short");
    spec.cutWordDocumentTo = -1;
    spec.pieceOffsetPastEnd = true;
    QTest::newRow("piece table pointing past the end") << wordfiles::doc(spec) << QStringLiteral("past the end");
    const QByteArray whole = wordfiles::doc(text, true);
    QTest::newRow("compound file cut in half") << whole.left(whole.size() / 2) << QStringLiteral("damaged");
    spec.pieceOffsetPastEnd = false;
    spec.wrongTableStream = true;
    QTest::newRow("table stream missing") << wordfiles::doc(spec) << QStringLiteral("missing");
    QTest::newRow("ZIP without document.xml")
        << wordfiles::zip({{"word/other.xml", "<x/>"}, {"readme.txt", "a plain archive with a long line\r"}})
        << QStringLiteral("without a Word document");
    const QByteArray docx = wordfiles::docx(wordfiles::paragraphsXml({text}));
    QTest::newRow("ZIP cut short") << docx.left(docx.size() - 30) << QStringLiteral("damaged");
}

void TestWordText::damagedDocumentsFallBack()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    const Extract extract = wordtext::extract(file);
    QCOMPARE(int(extract.source), int(Extract::Source::ByteFilter));
    QCOMPARE(extract.text, wordfilter::byteFilter(file));
    QVERIFY2(extract.problem.contains(problem), qPrintable(extract.problem));
}

void TestWordText::damagedXmlKeepsTheTextBeforeTheDamage()
{
    const QString body = wordfiles::paragraphsXml({QStringLiteral("First"), QStringLiteral("Second")});
    const QByteArray broken = wordfiles::docx(body + QStringLiteral("<w:p><w:r><w:t>Third</w:x></w:r>"));
    const Extract extract = wordtext::extract(broken);
    QCOMPARE(int(extract.source), int(Extract::Source::Xml));
    QVERIFY(extract.text.startsWith(QStringLiteral("First\rSecond\r")));
    QVERIFY2(extract.problem.contains(QStringLiteral("not well-formed")), qPrintable(extract.problem));

    const QByteArray unfinished = wordfiles::zip(
        {{"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                               "<w:body><w:p><w:r><w:t>Only</w:t></w:r></w:p><w:p>"}});
    const Extract cut = wordtext::extract(unfinished);
    QCOMPARE(cut.text, QStringLiteral("Only\r"));
    QVERIFY2(cut.problem.contains(QStringLiteral("ends in the middle")), qPrintable(cut.problem));
}

void TestWordText::protectedDocumentGivesNothing()
{
    wordfiles::Doc spec;
    spec.pieces = {{QStringLiteral("Secret headline\rsecret text\r"), false}};
    spec.encrypted = true;
    const Extract extract = wordtext::extract(wordfiles::doc(spec));
    QCOMPARE(extract.text, QString());
    QVERIFY(extract.problem.contains(QStringLiteral("password")));
}

void TestWordText::longDocumentsStopAtTheLimit()
{
    const qsizetype limit = wordfilter::CardLimit;
    const QString line = QStringLiteral("ten chars\r");
    const QString longText = QStringLiteral("Long\r") + line.repeated(limit / line.size() + 10);
    for (const QByteArray &file : {wordfiles::doc(longText, true), wordfiles::docx(wordfiles::paragraphsXml(
                                                                       longText.split(u'\r', Qt::SkipEmptyParts)))}) {
        const Extract extract = wordtext::extract(file);
        QVERIFY(extract.text.size() > limit);
        QVERIFY(extract.text.size() < limit + 128 * 1024);
        const wordfilter::Card card = wordfilter::toCard(extract.text);
        QVERIFY(card.cut);
        QCOMPARE(card.headline, QStringLiteral("Long"));
        QCOMPARE(card.text.size(), limit - 5);
    }
}

// Hostile files: random bytes written over well-formed documents must give
// some result, never a crash, a hang or a runaway allocation.
void TestWordText::survivesScrambledBytes()
{
    wordfiles::Doc spec;
    spec.pieces = {{QStringLiteral("Head\rsome text \x13 PAGE \x14" "1\x15 more\r"), true},
                   {QStringLiteral("narrow piece\r"), false}};
    const QByteArray originals[] = {wordfiles::doc(spec),
                                    wordfiles::docx(wordfiles::paragraphsXml({QStringLiteral("Head"), QStringLiteral("text")}))};
    quint32 seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int readWithoutProblem = 0;
    for (const QByteArray &original : originals) {
        for (int round = 0; round < 400; ++round) {
            QByteArray file = original;
            // Past the first bytes, so the container is still recognised.
            for (int i = 0, n = 1 + int(next() % 8); i < n; ++i)
                file[8 + qsizetype(next() % quint32(file.size() - 8))] = char(next());
            const Extract extract = wordtext::extract(file);
            QVERIFY(extract.text.size() <= wordfilter::CardLimit + 64 * 1024);
            readWithoutProblem += extract.problem.isEmpty();
        }
    }
    QVERIFY(readWithoutProblem > 0);
}

void TestWordText::recognisesWordXmlFiles()
{
    QTemporaryDir folder;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    };
    QVERIFY(wordtext::isWordXmlFile(write(QStringLiteral("a.docx"), wordfiles::docx(QString()))));
    QVERIFY(!wordtext::isWordXmlFile(write(QStringLiteral("b.zip"), wordfiles::zip({{"word/x.xml", "x"}}))));
    QVERIFY(!wordtext::isWordXmlFile(write(QStringLiteral("c.txt"), "PK\x03\x04 but no archive")));
    QVERIFY(!wordtext::isWordXmlFile(folder.filePath(QStringLiteral("missing"))));
}

QTEST_APPLESS_MAIN(TestWordText)
#include "test_wordtext.moc"
