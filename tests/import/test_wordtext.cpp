// The text of .doc and .docx files made here from scratch, and what damaged
// ones give.
#include "import/wordfilter.h"
#include "import/wordtext.h"
#include "support/wordfiles.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

using wordtext::Extract;

// Each _data slot fills rows for the slot of the same name. The files are built in memory by
// wordfiles and passed to wordtext::extract, which reports where its text came from (Binary, Xml
// or ByteFilter), the text itself, and a problem string that the rows expect to be empty when
// reading went well.
class TestWordText : public QObject
{
    Q_OBJECT

private slots:
    void readsDocuments_data();
    void readsDocuments();
    void oneDocumentGivesOneTextInBothFormats_data();
    void oneDocumentGivesOneTextInBothFormats();
    void damagedDocumentsFallBack_data();
    void damagedDocumentsFallBack();
    void damagedXmlKeepsTheTextBeforeTheDamage();
    void protectedDocumentGivesNothing_data();
    void protectedDocumentGivesNothing();
    void numbersComeFromStylesAndSharedLists_data();
    void numbersComeFromStylesAndSharedLists();
    void hostileXmlEndsWithAReason_data();
    void hostileXmlEndsWithAReason();
    void libraryWarningsGoIntoTheReason();
    void longDocumentsStopAtTheLimit();
    void survivesScrambledBytes();
    void recognisesWordXmlFiles();
};

namespace {
// Letters with accents, an en dash and curly quotes, none of them ASCII, so a wrong decoding in
// either format shows in the headline.
const QString Accents = QStringLiteral("Café Åsa – ünïcødé “quoted”");

// Every field of the Doc other than its pieces keeps its default.
wordfiles::Doc pieces(std::initializer_list<wordfiles::Piece> list)
{
    wordfiles::Doc spec;
    spec.pieces = list;
    return spec;
}

// Body markup of one paragraph: its properties, then its runs.
QString paragraphXml(const QString &properties, const QString &runs)
{
    // The properties element is always present, even when empty, so rows that put numbering or a
    // deleted mark there need no other builder.
    return QStringLiteral("<w:p><w:pPr>%1</w:pPr>%2</w:p>").arg(properties, runs);
}

QString runXml(const QString &text)
{
    // xml:space="preserve" keeps leading and trailing spaces, which pieces such as "Keep this "
    // and " this." need in order to join into the expected text.
    return QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(text);
}

// A paragraph in the ListParagraph style, numbered by numId list at ilvl level; note that %1 is
// filled with level and %2 with list.
QString listItemXml(int list, int level, const QString &text)
{
    return paragraphXml(QStringLiteral("<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"%1\"/>"
                                       "<w:numId w:val=\"%2\"/></w:numPr>")
                            .arg(level)
                            .arg(list),
                        runXml(text));
}

// The same lists in a .doc and in a .docx: steps numbered on three levels,
// a list of bullets of the Symbol font, and a list lettered from C.
const QStringList ListParagraphs = {
    QStringLiteral("Steps"),         QStringLiteral("Open the box"),   QStringLiteral("Take out the card"),
    QStringLiteral("Check the corners"), QStringLiteral("Look closely"), QStringLiteral("Check the back"),
    QStringLiteral("Close it"),      QStringLiteral("Once more"),      QStringLiteral("Milk"),
    QStringLiteral("Bread"),         QStringLiteral("Third"),          QStringLiteral("End"),
};
// List (0: none) and level of each paragraph.
const QList<QPair<int, int>> ListPlaces = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 1},
                                           {1, 0}, {1, 1}, {2, 0}, {2, 0}, {3, 0}, {0, 0}};

// One piece per paragraph, each ending in \r. Even paragraphs go into pieces of one kind and odd
// ones into the other, so list numbers are tested in both kinds.
QByteArray listsDoc()
{
    wordfiles::Doc spec;
    for (qsizetype i = 0; i < ListParagraphs.size(); ++i) {
        spec.pieces.append({ListParagraphs[i] + u'\r', i % 2 == 0, {}});
        const auto [list, level] = ListPlaces[i];
        // One property set per paragraph mark: a list entry naming list and level for list
        // paragraphs, and an empty set for the rest. Lists count from 1 because ListPlaces uses 0
        // for none.
        spec.paragraphs.append(list ? wordfiles::sprm::listItem(quint16(list), quint8(level)) : QByteArray());
    }
    // Font 0, which the bullet level names through sprm::font(0).
    spec.fonts = {QStringLiteral("Symbol")};
    wordfiles::List steps;
    // In a level's text, the characters 0, 1 and 2 stand for the numbers of levels 0, 1 and 2, so
    // level 2's text yields "2.a.I" in the expected result.
    steps.levels = {{1, 0, QStringLiteral("\x00."), {}, 0},
                    {1, 4, QStringLiteral("\x01)"), {}, 1},
                    {1, 1, QString(QChar(0)) + QStringLiteral(".\x01.\x02"), {}, 1}};
    // Levels 3 to 8 complete the nine levels; each shows only its own number.
    for (int level = 3; level < 9; ++level)
        steps.levels.append({1, 0, QString(QChar(level)), {}, 0});
    wordfiles::List bullets;
    // One level whose text is the private-use character U+F0B7 in the Symbol font; the expected
    // text shows it as "•".
    bullets.levels = {{1, 23, QStringLiteral("\uF0B7"), wordfiles::sprm::font(0), 0}};
    wordfiles::List lettered;
    lettered.levels = {{1, 3, QStringLiteral("\x00."), {}, 1}};
    // Starting again at 3 gives this list's only item the letter C.
    lettered.startAgainAt = 3;
    // This order makes these lists 1, 2 and 3, the numbers that ListPlaces uses.
    spec.lists = {steps, bullets, lettered};
    return wordfiles::doc(spec);
}

// The same paragraphs as in listsDoc, with numId standing for the list and ilvl for the level.
QByteArray listsDocx()
{
    QString body;
    for (qsizetype i = 0; i < ListParagraphs.size(); ++i) {
        const auto [list, level] = ListPlaces[i];
        body += list ? listItemXml(list, level, ListParagraphs[i]) : paragraphXml(QString(), runXml(ListParagraphs[i]));
    }
    // A change of numbering tracked in the first step: its earlier list
    // is no list of the text.
    body.replace(QStringLiteral("<w:numId w:val=\"1\"/></w:numPr>"),
                 QStringLiteral("<w:numId w:val=\"1\"/></w:numPr><w:pPrChange w:id=\"7\" w:author=\"A\"><w:pPr>"
                                "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:pPrChange>"));
    // One w:lvl element: its index, its start, its number format, a level text with %n for the
    // number of level n, and what follows the number.
    const auto level = [](int index, int start, const char *format, const QString &text, const char *suffix) {
        return QStringLiteral("<w:lvl w:ilvl=\"%1\"><w:start w:val=\"%2\"/><w:numFmt w:val=\"%3\"/>"
                              "<w:lvlText w:val=\"%4\"/><w:suff w:val=\"%5\"/><w:lvlJc w:val=\"left\"/></w:lvl>")
            .arg(index)
            .arg(start)
            .arg(QLatin1StringView(format), text, QLatin1StringView(suffix));
    };
    // Abstract lists 10, 11 and 12 are reached through num 1, 2 and 3, and num 3 overrides level
    // 0's start with 3, the .docx form of startAgainAt. Level 0's suffix is a tab, yet the
    // expected "1. Open the box" has one space after the number, just as the space suffixes give.
    const QString numbering =
        QStringLiteral("<w:abstractNum w:abstractNumId=\"10\"><w:multiLevelType w:val=\"multilevel\"/>")
        + level(0, 1, "decimal", QStringLiteral("%1."), "tab") + level(1, 1, "lowerLetter", QStringLiteral("%2)"), "space")
        + level(2, 1, "upperRoman", QStringLiteral("%1.%2.%3"), "space") + QStringLiteral("</w:abstractNum>")
        + QStringLiteral("<w:abstractNum w:abstractNumId=\"11\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                         "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\uF0B7\"/><w:rPr>"
                         "<w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl>"
                         "</w:abstractNum><w:abstractNum w:abstractNumId=\"12\">")
        + level(0, 1, "upperLetter", QStringLiteral("%1."), "space")
        + QStringLiteral("</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"10\"/></w:num>"
                         "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"11\"/></w:num>"
                         "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"12\"/><w:lvlOverride w:ilvl=\"0\">"
                         "<w:startOverride w:val=\"3\"/></w:lvlOverride></w:num>");
    return wordfiles::docx(body, numbering);
}
} // namespace

// The source is stored as an int, and compared as an int below, rather than as the enum.
void TestWordText::readsDocuments_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("text");

    const auto binary = int(Extract::Source::Binary);
    const auto xml = int(Extract::Source::Xml);
    // The flag picks 8-bit or UTF-16 text, as the two row names say; letters outside ASCII must
    // survive both.
    QTest::newRow(".doc, 8-bit") << wordfiles::doc(QStringLiteral("Smörgåsbord\rÄpple, päron\rfin\r"), false) << binary
                                 << QStringLiteral("Smörgåsbord") << QStringLiteral("Äpple, päron\rfin\r");
    QTest::newRow(".doc, UTF-16") << wordfiles::doc(Accents + QStringLiteral("\rΩ ≈ ∆ 中文\r"), true) << binary
                                  << Accents << QStringLiteral("Ω ≈ ∆ 中文\r");
    // The headline spans two pieces of different kinds. \x0B, a line break inside a paragraph,
    // becomes \r, and the tab becomes ten spaces.
    QTest::newRow(".doc, mixed pieces, line break and tab")
        << wordfiles::doc(pieces({{QStringLiteral("Mixed é"), false}, {QStringLiteral(" ünïcode\rline"), true},
                                  {QStringLiteral("\x0B" "next\tcol\r"), false}}))
        << binary << QStringLiteral("Mixed é ünïcode") << QStringLiteral("line\rnext          col\r");
    // Trace: the first field drops " PAGE " and keeps its result "7". The outer IF field holds a
    // whole field inside its instruction, and only its result "two" stays. \x01 and \x08 are
    // dropped, leaving " end" and an empty text.
    QTest::newRow(".doc, fields keep their result, objects go")
        << wordfiles::doc(pieces({{QStringLiteral("Page \x13 PAGE \x14" "7\x15 of \x13 IF \x13 X \x14" "1\x15 \x14"
                                                  "two\x15\x01\x08 end\r"),
                                   true}}))
        << binary << QStringLiteral("Page 7 of two end") << QString();
    // The lambda is called at once to build a Doc with text after the main text; that footnote
    // must not reach the extract.
    QTest::newRow(".doc, only the main text") << [] {
        wordfiles::Doc spec = pieces({{QStringLiteral("Main\rbody\r"), true}});
        spec.afterMainText = QStringLiteral("Footnote text\r");
        return wordfiles::doc(spec);
    }() << binary << QStringLiteral("Main") << QStringLiteral("body\r");
    // The third paragraph is empty and adds one more \r; "<" and "&" come back as themselves.
    QTest::newRow(".docx")
        << wordfiles::docx(wordfiles::paragraphsXml({Accents, QStringLiteral("a < b & c"), QString()})) << xml
        << Accents << QStringLiteral("a < b & c\r\r");
    // Trace: "Head" and "line " join, and the deleted "gone" and the instruction " PAGE " are
    // dropped, leaving "Headline 3". The next paragraph gives "a", ten spaces, "b", a \r for w:br,
    // "c", and then only the Choice's "box", never the Fallback's.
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

// The extract must come from the format's own reader with no problem, and must still split into
// the expected card.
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

// What the reader makes of each structure below must not depend on the
// format the document was saved in.
void TestWordText::oneDocumentGivesOneTextInBothFormats_data()
{
    using namespace wordfiles;
    // Each row holds one document built twice, once in each format.
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QByteArray>("docx");
    QTest::addColumn<QString>("text");

    // Deleted pieces are dropped and inserted ones stay. "MOVED\r" is deleted together with its
    // paragraph mark, so "Second " and "line joined." make one paragraph. The .docx does the same
    // with a deleted mark in the paragraph's run properties and with moved-from text.
    Doc tracked = pieces({{QStringLiteral("Keep this "), true, {}},
                          {QStringLiteral("DELETEDWORDS "), true, sprm::deleted()},
                          {QStringLiteral("and "), false, sprm::bold()},
                          {QStringLiteral("INSERTED"), true, sprm::inserted()},
                          {QStringLiteral(" this.\rSecond "), false, {}},
                          {QStringLiteral("MOVED\r"), true, sprm::deleted()},
                          {QStringLiteral("line joined.\r"), false, {}}});
    QTest::newRow("tracked changes")
        << doc(tracked)
        << docx(QStringLiteral("<w:p>%1<w:del w:id=\"1\" w:author=\"A\"><w:r><w:delText xml:space=\"preserve\">"
                               "DELETEDWORDS </w:delText></w:r></w:del>%2<w:ins w:id=\"2\" w:author=\"A\">%3</w:ins>"
                               "%4</w:p>")
                    .arg(runXml(QStringLiteral("Keep this ")), runXml(QStringLiteral("and ")),
                         runXml(QStringLiteral("INSERTED")), runXml(QStringLiteral(" this.")))
                + paragraphXml(QStringLiteral("<w:rPr><w:del w:id=\"3\" w:author=\"A\"/></w:rPr>"),
                               runXml(QStringLiteral("Second "))
                                   + QStringLiteral("<w:moveFrom w:id=\"4\" w:author=\"A\">%1</w:moveFrom>")
                                         .arg(runXml(QStringLiteral("MOVED"))))
                + paragraphXml(QString(), runXml(QStringLiteral("line joined."))))
        << QStringLiteral("Keep this and INSERTED this.\rSecond line joined.\r");

    // \x08 marks where the box is anchored and is dropped; the box's text lies after the main text
    // and never reaches the extract.
    Doc boxed = pieces({{QStringLiteral("Anchor paragraph.\x08\rAfter.\r"), true, {}}});
    boxed.afterMainText = QStringLiteral("TEXTBOX content\r");
    // Used three times below, in the Choice, in its Fallback and in a plain w:pict, and expected
    // in none of the output.
    const QString boxContent = QStringLiteral("<w:txbxContent><w:p><w:r><w:t>TEXTBOX content</w:t></w:r></w:p>"
                                              "</w:txbxContent>");
    QTest::newRow("text boxes")
        << doc(boxed)
        << docx(QStringLiteral("<w:p><w:r><w:t>Anchor paragraph.</w:t></w:r><w:r><mc:AlternateContent>"
                               "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:docPr id=\"1\" name=\"Box\"/>"
                               "<a:graphic><a:graphicData><wps:wsp><wps:txbx>%1</wps:txbx></wps:wsp></a:graphicData>"
                               "</a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape>"
                               "<v:textbox>%1</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
                               "<w:r><w:pict><v:shape><v:textbox>%1</v:textbox></v:shape></w:pict></w:r></w:p>"
                               "<w:p><w:r><w:t>After.</w:t></w:r></w:p>")
                    .arg(boxContent))
        << QStringLiteral("Anchor paragraph.\rAfter.\r");

    // The "(" of each symbol piece is replaced by the character that its symbol property names.
    // Font 1 (Wingdings) with F0FC gives ✔, font 0 (Symbol) with F061 gives α, and font 2 (Arial)
    // with 00E9 gives é. U+F0B7 in font 0 gives •.
    Doc symbols = pieces({{QStringLiteral("Tick "), true, {}},
                          {QStringLiteral("("), true, sprm::symbol(1, 0xF0FC)},
                          {QStringLiteral(", alpha "), false, {}},
                          {QStringLiteral("("), true, sprm::symbol(0, 0xF061)},
                          {QStringLiteral(", e "), true, {}},
                          {QStringLiteral("("), true, sprm::symbol(2, 0x00E9)},
                          {QStringLiteral(", bullet "), true, {}},
                          {QStringLiteral("\uF0B7"), true, sprm::font(0)},
                          {QStringLiteral("\r"), true, {}}});
    // This order fixes the font indexes that the symbol properties use.
    symbols.fonts = {QStringLiteral("Symbol"), QStringLiteral("Wingdings"), QStringLiteral("Arial")};
    QTest::newRow("symbols")
        << doc(symbols)
        << docx(QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">Tick </w:t>"
                               "<w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r>%1<w:r>"
                               "<w:sym w:font=\"Symbol\" w:char=\"F061\"/></w:r>%2<w:r>"
                               "<w:sym w:font=\"Arial\" w:char=\"00E9\"/></w:r>%3<w:r><w:rPr>"
                               "<w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr><w:t>\uF0B7</w:t></w:r></w:p>")
                    .arg(runXml(QStringLiteral(", alpha ")), runXml(QStringLiteral(", e ")),
                         runXml(QStringLiteral(", bullet "))))
        << QStringLiteral("Tick ✔, alpha α, e é, bullet •\r");

    // Trace: list 1 counts 1 and 2 at level 0, then a) at level 1, then "2.a.I" at level 2 built
    // from the numbers above it, then b), then 3. It then gives a) again, because level 1 starts
    // over after level 0 has gone on. List 2 gives bullets, and list 3 starts at C.
    QTest::newRow("numbered and bulleted lists")
        << listsDoc() << listsDocx()
        << QStringLiteral("Steps\r1. Open the box\r2. Take out the card\ra) Check the corners\r2.a.I Look closely\r"
                          "b) Check the back\r3. Close it\ra) Once more\r• Milk\r• Bread\rC. Third\rEnd\r");

    // Property sets for each mark up to the second row's end: \x07 ends a cell, or ends a row when
    // it has tableRowEnd. Cell marks become \r and row marks vanish, so the empty fourth cell
    // gives the lone \r before "After".
    Doc table = pieces({{QStringLiteral("Before\ra\x07" "b\x07\x07" "c\x07\x07\x07" "After\r"), true, {}}});
    table.paragraphs = {{}, sprm::inTable(), sprm::inTable(), sprm::tableRowEnd(), sprm::inTable(), sprm::inTable(),
                        sprm::tableRowEnd()};
    // An empty cell still holds one paragraph, with no run in it.
    const auto cell = [](const QString &text) {
        return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:p>%1</w:p></w:tc>")
            .arg(text.isEmpty() ? QString() : runXml(text));
    };
    QTest::newRow("table rows")
        << doc(table)
        << docx(paragraphXml(QString(), runXml(QStringLiteral("Before")))
                + QStringLiteral("<w:tbl><w:tblPr/><w:tr>%1%2</w:tr><w:tr>%3%4</w:tr></w:tbl>")
                      .arg(cell(QStringLiteral("a")), cell(QStringLiteral("b")), cell(QStringLiteral("c")), cell({}))
                + paragraphXml(QString(), runXml(QStringLiteral("After"))))
        << QStringLiteral("Before\ra\rb\rc\r\rAfter\r");

    // A phonetic guide: the reading raised over its base text.
    QTest::newRow("ruby")
        << doc(pieces({{QStringLiteral("Ruby: \x13 EQ \\* jc2 \\* \"Font:MS Mincho\" \\* hps10 "
                                       "\\o\\ad(\\s\\up 9(かんじ),漢字)\x15 end.\r"),
                        true}}))
        << docx(QStringLiteral("<w:p>%1<w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/><w:hps w:val=\"10\"/>"
                               "<w:hpsRaise w:val=\"18\"/><w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"ja-JP\"/>"
                               "</w:rubyPr><w:rt>%2</w:rt><w:rubyBase>%3</w:rubyBase></w:ruby>%4</w:p>")
                    .arg(runXml(QStringLiteral("Ruby: ")), runXml(QStringLiteral("かんじ")),
                         runXml(QStringLiteral("漢字")), runXml(QStringLiteral(" end."))))
        << QStringLiteral("Ruby: 漢字 end.\r");

    // A table in a table's cell: the inner rows end with marks of their
    // own, which are no paragraphs.
    Doc nested = pieces({{QStringLiteral("Before\rx\ry\r\r\x07\x07" "After\r"), true, {}}});
    // Marks: Before's \r, x and y as nested cells, a \r ending the inner row, then \x07 closing
    // the outer cell and \x07 ending the outer row. Only the outer cell's mark adds a \r, matching
    // the empty w:p after the inner table in the .docx.
    nested.paragraphs = {{}, sprm::nestedCell(), sprm::nestedCell(), sprm::nestedTableRowEnd(), sprm::inTable(),
                         sprm::tableRowEnd()};
    QTest::newRow("rows of a table in a table")
        << doc(nested)
        << docx(paragraphXml(QString(), runXml(QStringLiteral("Before")))
                + QStringLiteral("<w:tbl><w:tr><w:tc><w:tbl><w:tr>%1%2</w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>")
                      .arg(cell(QStringLiteral("x")), cell(QStringLiteral("y")))
                + paragraphXml(QString(), runXml(QStringLiteral("After"))))
        << QStringLiteral("Before\rx\ry\r\rAfter\r");

    // In the expected text, a break becomes \r only between text in one paragraph. The first page
    // break splits "Before the break" from "after it", while the break opening "New page", the
    // column break at a paragraph's end and w:lastRenderedPageBreak add nothing.
    QTest::newRow("page and column breaks")
        << doc(QStringLiteral("Before the break\x0C" "after it\r\x0CNew page\rColumn end\x0E\r"), true)
        << docx(QStringLiteral("<w:p><w:r><w:t>Before the break</w:t><w:br w:type=\"page\"/><w:t>after it</w:t>"
                               "</w:r></w:p><w:p><w:r><w:br w:type=\"page\"/></w:r><w:r><w:lastRenderedPageBreak/>"
                               "<w:t>New page</w:t></w:r></w:p><w:p><w:r><w:t>Column end</w:t>"
                               "<w:br w:type=\"column\"/></w:r></w:p>"))
        << QStringLiteral("Before the break\rafter it\rNew page\rColumn end\r");
}

// Each format must be read by its own reader, not by the byte filter, and must give the very same
// text.
void TestWordText::oneDocumentGivesOneTextInBothFormats()
{
    QFETCH(QByteArray, doc);
    QFETCH(QByteArray, docx);
    QFETCH(QString, text);
    const Extract fromDoc = wordtext::extract(doc);
    QCOMPARE(int(fromDoc.source), int(Extract::Source::Binary));
    QCOMPARE(fromDoc.problem, QString());
    QCOMPARE(fromDoc.text, text);
    const Extract fromDocx = wordtext::extract(docx);
    QCOMPARE(int(fromDocx.source), int(Extract::Source::Xml));
    QCOMPARE(fromDocx.problem, QString());
    QCOMPARE(fromDocx.text, text);
}

void TestWordText::damagedDocumentsFallBack_data()
{
    // Every row is damaged so that the format's reader gives up; the problem column holds words
    // that the reason must contain.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem");

    const QString text = QStringLiteral("A headline long enough\rwith its text\r");
    wordfiles::Doc spec;
    spec.pieces = {{text, false}};
    // Each cut length leaves short the structure that the row names.
    spec.cutWordDocumentTo = 0x800 + 10;
    QTest::newRow("text stream cut short") << wordfiles::doc(spec) << QStringLiteral("past the end");
    spec.cutWordDocumentTo = 40;
    QTest::newRow("file information block cut short") << wordfiles::doc(spec) << QStringLiteral("cut short");
    // The cut is undone, so the piece table is this row's only fault.
    spec.cutWordDocumentTo = -1;
    spec.pieceOffsetPastEnd = true;
    QTest::newRow("piece table pointing past the end") << wordfiles::doc(spec) << QStringLiteral("past the end");
    // A whole UTF-16 document whose compound file the next rows patch or cut.
    const QByteArray whole = wordfiles::doc(text, true);
    // Too large for the file, or too small for the blocks the stream has.
    QTest::newRow("text stream's size patched huge")
        << wordfiles::withStreamSize(whole, "WordDocument", 0x7FFFFFF0) << QStringLiteral("damaged");
    QTest::newRow("text stream's size patched small")
        << wordfiles::withStreamSize(whole, "WordDocument", 3000) << QStringLiteral("damaged");
    // Streams with the right names but filler bytes for content.
    QTest::newRow("text stream of something else")
        << wordfiles::compound({{"WordDocument", QByteArray(4096, 'x')}, {"1Table", QByteArray(512, '\0')}})
        << QStringLiteral("damaged");
    QTest::newRow("compound file cut in half") << whole.left(whole.size() / 2) << QStringLiteral("damaged");
    spec.pieceOffsetPastEnd = false;
    // The piece table points within the file again; now only the table stream is wrong.
    spec.wrongTableStream = true;
    QTest::newRow("table stream missing") << wordfiles::doc(spec) << QStringLiteral("missing");
    // A word/ folder alone does not make a .docx; document.xml is what the problem names as
    // missing.
    QTest::newRow("ZIP without document.xml")
        << wordfiles::zip({{"word/other.xml", "<x/>"}, {"readme.txt", "a plain archive with a long line\r"}})
        << QStringLiteral("without a Word document");
    const QByteArray docx = wordfiles::docx(wordfiles::paragraphsXml({text}));
    // The archive loses its last 30 bytes.
    QTest::newRow("ZIP cut short") << docx.left(docx.size() - 30) << QStringLiteral("damaged");
}

// Whatever the fault, the text is exactly what byteFilter gives for the whole file's bytes.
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
    // Two whole paragraphs, then a third whose end tag does not match its start tag.
    const QString body = wordfiles::paragraphsXml({QStringLiteral("First"), QStringLiteral("Second")});
    const QByteArray broken = wordfiles::docx(body + QStringLiteral("<w:p><w:r><w:t>Third</w:x></w:r>"));
    const Extract extract = wordtext::extract(broken);
    // The source stays Xml: a well-formedness error keeps what was read, unlike the faults that
    // fall back to the byte filter.
    QCOMPARE(int(extract.source), int(Extract::Source::Xml));
    QVERIFY(extract.text.startsWith(QStringLiteral("First\rSecond\r")));
    QVERIFY2(extract.problem.contains(QStringLiteral("not well-formed")), qPrintable(extract.problem));

    // The document ends just after an opening w:p, with no closing tags at all; the open paragraph
    // adds nothing, so the text is exactly "Only\r".
    const QByteArray unfinished = wordfiles::zip(
        {{"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                               "<w:body><w:p><w:r><w:t>Only</w:t></w:r></w:p><w:p>"}});
    const Extract cut = wordtext::extract(unfinished);
    QCOMPARE(cut.text, QStringLiteral("Only\r"));
    QVERIFY2(cut.problem.contains(QStringLiteral("ends in the middle")), qPrintable(cut.problem));
}

void TestWordText::protectedDocumentGivesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    wordfiles::Doc spec;
    spec.pieces = {{QStringLiteral("Secret headline\rsecret text\r"), false}};
    // Only the encryption flag differs from a plain document.
    spec.encrypted = true;
    QTest::newRow(".doc") << wordfiles::doc(spec);
    // Office encrypts a .docx whole, into a compound file of two streams.
    const QByteArray xmlInside = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<encryption "
                                                   "xmlns=\"http://schemas.microsoft.com/office/2006/encryption\">");
    // EncryptionInfo is eight header bytes followed by the encryption XML twenty times over; the
    // package is 5,000 filler bytes.
    QTest::newRow(".docx") << wordfiles::compound({{"EncryptionInfo", QByteArray("\x04\x00\x04\x00\x40\x00\x00\x00", 8)
                                                                          + xmlInside.repeated(20)},
                                                   {"EncryptedPackage", QByteArray(5000, '\x5A')}});
}

// Unlike a damaged file, a protected one gives no byte-filter text at all, and its reason is a
// fixed sentence.
void TestWordText::protectedDocumentGivesNothing()
{
    QFETCH(QByteArray, file);
    const Extract extract = wordtext::extract(file);
    QCOMPARE(extract.text, QString());
    QCOMPARE(extract.problem, QStringLiteral("It is protected with a password. Nothing was imported."));
    // A drop asks the file on disk whether it is a .docx: both answers agree.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("protected"));
    QFile onDisk(path);
    QVERIFY(onDisk.open(QIODevice::WriteOnly) && onDisk.write(file) == file.size());
    onDisk.close();
    // isWordXmlFile reads from a path, while extract reads from bytes; for each protected file
    // both must reach the same verdict.
    QCOMPARE(wordtext::isWordXmlFile(path), extract.source == Extract::Source::Xml);
}

void TestWordText::numbersComeFromStylesAndSharedLists_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("numbering");
    QTest::addColumn<QString>("styles");
    QTest::addColumn<QString>("text");

    // Every level counts from 1 in decimal; a style name ties the level to that paragraph style.
    const auto level = [](int index, const QString &text, const QString &style = {}) {
        return QStringLiteral("<w:lvl w:ilvl=\"%1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>%2"
                              "<w:lvlText w:val=\"%3\"/></w:lvl>")
            .arg(index)
            .arg(style.isEmpty() ? QString() : QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style), text);
    };
    // A paragraph in a style, with any numbering properties placed after the style.
    const auto styled = [](const QString &style, const QString &text, const QString &numbering = {}) {
        return paragraphXml(QStringLiteral("<w:pStyle w:val=\"%1\"/>%2").arg(style, numbering), runXml(text));
    };
    // Heading 1 numbers through its style, its level tied to the style by
    // the list; Heading 2 takes the numbering from the style it is based
    // on and gives its own level; a paragraph may switch its style's off.
    const QString headings = QStringLiteral("<w:abstractNum w:abstractNumId=\"4\">") + level(0, QStringLiteral("%1."), QStringLiteral("Heading1"))
        + level(1, QStringLiteral("%1.%2."), QStringLiteral("Heading2")) + QStringLiteral("</w:abstractNum>"
          "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"4\"/></w:num>");
    // Normal is the default style. Heading1 numbers through num 3 without a level, and Heading2
    // inherits that from Heading1 and adds level 1. The table style also names num 3, but no
    // paragraph below sits in a table, and the expected text numbers none by it.
    const QString styles = QStringLiteral(
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:keepNext/><w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
        "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:numPr><w:ilvl w:val=\"1\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:tblStylePr w:type=\"firstRow\"><w:pPr><w:numPr>"
        "<w:numId w:val=\"3\"/></w:numPr></w:pPr></w:tblStylePr></w:style>");
    // Trace: Introduction is 1., Scope is 1.1. at level 1, Body is unnumbered, Method is 2., and
    // Appendix's numId 0 switches its style's numbering off.
    QTest::newRow("headings numbered by their styles")
        << styled(QStringLiteral("Heading1"), QStringLiteral("Introduction"))
               + styled(QStringLiteral("Heading2"), QStringLiteral("Scope"))
               + paragraphXml(QString(), runXml(QStringLiteral("Body")))
               + styled(QStringLiteral("Heading1"), QStringLiteral("Method"))
               + styled(QStringLiteral("Heading1"), QStringLiteral("Appendix"),
                        QStringLiteral("<w:numPr><w:numId w:val=\"0\"/></w:numPr>"))
        << headings << styles << QStringLiteral("1. Introduction\r1.1. Scope\rBody\r2. Method\rAppendix\r");

    // Two numberings of one list: the second starts it again at 7 where it
    // is first used, and the first counts on from there.
    const QString shared = QStringLiteral("<w:abstractNum w:abstractNumId=\"0\">") + level(0, QStringLiteral("%1."))
        + QStringLiteral("</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                         "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
                         "<w:startOverride w:val=\"7\"/></w:lvlOverride></w:num>");
    // Trace: num 1 gives 1 and 2; num 2's first use starts the shared list again at 7; num 1 goes
    // on to 8, and num 2 to 9 without starting again.
    QTest::newRow("numberings sharing a list")
        << listItemXml(1, 0, QStringLiteral("One")) + listItemXml(1, 0, QStringLiteral("Two"))
               + listItemXml(2, 0, QStringLiteral("Seven")) + listItemXml(1, 0, QStringLiteral("Eight"))
               + listItemXml(2, 0, QStringLiteral("Nine"))
        << shared << QString() << QStringLiteral("1. One\r2. Two\r7. Seven\r8. Eight\r9. Nine\r");
}

void TestWordText::numbersComeFromStylesAndSharedLists()
{
    QFETCH(QString, body);
    QFETCH(QString, numbering);
    QFETCH(QString, styles);
    QFETCH(QString, text);
    const Extract extract = wordtext::extract(wordfiles::docx(body, numbering, styles));
    QCOMPARE(extract.problem, QString());
    QCOMPARE(extract.text, text);
}

// Markup that costs the XML reader time or memory out of all proportion to
// the file: each ends soon, with the text before it and a reason.
void TestWordText::hostileXmlEndsWithAReason_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");

    // Every row begins with this paragraph, which must survive as "First\r".
    const QByteArray first = QByteArrayLiteral("<w:p><w:r><w:t>First</w:t></w:r></w:p>");
    // 2<<20 repeats of "-x" make 4 MiB of comment after "<!--".
    QTest::newRow("a comment of 4 MB")
        << wordfiles::repeatedDocx(first + "<!--", "-x", 2 << 20, "-->") << QStringLiteral("First\r")
        << QStringLiteral("longer than 1 MB");
    // No repeats: the suffix alone puts 1,000 attributes on a single w:p, against the 256 that the
    // reason names.
    QTest::newRow("an element of 1,000 attributes")
        << wordfiles::repeatedDocx(first + "<w:p", QByteArray(), 0,
                                   [] {
                                       QByteArray attributes;
                                       for (int i = 0; i < 1000; ++i)
                                           attributes += " w:a" + QByteArray::number(i) + "=\"1\"";
                                       return attributes + "/>";
                                   }())
        << QStringLiteral("First\r") << QStringLiteral("more than 256 attributes");
    // A million opening w:p tags, never closed; the reason names a depth of 1,024.
    QTest::newRow("a million paragraphs that never end")
        << wordfiles::repeatedDocx(first, "<w:p>", 1000 * 1000, QByteArray()) << QStringLiteral("First\r")
        << QStringLiteral("nested more than 1024 levels");
    // (16<<20)/6 is 2,796,202 empty w:x elements of 6 bytes each, 16,777,212 bytes with no text in
    // them.
    QTest::newRow("16 MB of markup without text")
        << wordfiles::repeatedDocx(first, "<w:x/>", (16 << 20) / 6, QByteArray()) << QStringLiteral("First\r")
        << QStringLiteral("buried in too much markup");
}

// Every hostile row keeps the text before the markup, and its reason starts with "It is damaged:
// ".
void TestWordText::hostileXmlEndsWithAReason()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const Extract extract = wordtext::extract(file);
    QCOMPARE(extract.text, text);
    QVERIFY2(extract.problem.startsWith(QStringLiteral("It is damaged: ")), qPrintable(extract.problem));
    QVERIFY2(extract.problem.contains(problem), qPrintable(extract.problem));
}

// libgsf logs what it finds wrong with a damaged compound file; the
// import's reason says it, and standard error stays quiet.
void TestWordText::libraryWarningsGoIntoTheReason()
{
    // The same patched stream size as the "huge" row of damagedDocumentsFallBack.
    const QByteArray file = wordfiles::withStreamSize(wordfiles::doc(QStringLiteral("Headline\rtext\r"), true),
                                                      "WordDocument", 0x7FFFFFF0);
    QTemporaryFile captured;
    QVERIFY(captured.open());
    // stderr is flushed before and after the swap so that buffered output lands on the right side
    // of it; dup keeps the real descriptor, and dup2 points descriptor 2 at the temporary file
    // during the extract and back afterwards.
    fflush(stderr);
    const int standardError = dup(STDERR_FILENO);
    QVERIFY(dup2(captured.handle(), STDERR_FILENO) >= 0);
    const Extract extract = wordtext::extract(file);
    fflush(stderr);
    dup2(standardError, STDERR_FILENO);
    close(standardError);
    QCOMPARE(captured.readAll(), QByteArray());
    QVERIFY2(extract.problem.contains(QStringLiteral("damaged")), qPrintable(extract.problem));
    // The library's own ole_dirent_new message is quoted in the reason.
    QVERIFY2(extract.problem.contains(QStringLiteral("The library that reads the file reported: ole_dirent_new")),
             qPrintable(extract.problem));
}

// One character past the limit tells that the text was longer, whatever
// the blocks it was read in; a single run of text longer than the markup
// the reader accepts gives what fits too.
void TestWordText::longDocumentsStopAtTheLimit()
{
    const qsizetype limit = wordfilter::CardLimit;
    const QString line = QStringLiteral("ten chars\r");
    // "Long\r" followed by limit/10 + 10 lines of ten characters: 5 + 10×(⌊limit/10⌋ + 10) is at
    // least limit + 96.
    const QString longText = QStringLiteral("Long\r") + line.repeated(limit / line.size() + 10);
    // The .docx also as one run of text longer than a card, which the
    // reader gets as a single piece of markup.
    const QByteArray files[] = {
        wordfiles::doc(longText, true), wordfiles::doc(longText, false),
        wordfiles::docx(wordfiles::paragraphsXml(longText.split(u'\r', Qt::SkipEmptyParts))),
        wordfiles::docx(wordfiles::paragraphsXml({QStringLiteral("Long"), QString(limit + 1000, u'x')})),
        wordfiles::repeatedDocx("<w:p><w:r><w:t>Long</w:t></w:r></w:p><w:p><w:r><w:t>", "ten chars ", 4 << 20,
                                "</w:t></w:r></w:p>")};
    // Five files: the text as an 8-bit and a UTF-16 .doc, as paragraphs of a .docx, as one
    // over-long paragraph, and as 4 Mi repeats of "ten chars " inside a single w:t.
    for (const QByteArray &file : files) {
        const Extract extract = wordtext::extract(file);
        QCOMPARE(extract.problem, QString());
        // Each file stops at limit+1 characters, one more than a card holds, so toCard knows to
        // cut; no problem is reported.
        QCOMPARE(extract.text.size(), limit + 1);
        const wordfilter::Card card = wordfilter::toCard(extract.text);
        QVERIFY(card.cut);
        QCOMPARE(card.headline, QStringLiteral("Long"));
        // limit-5 is the limit less "Long" and its line break, as in limitsTheCard.
        QCOMPARE(card.text.size(), limit - 5);
    }
}

// Hostile files: random bytes written over well-formed documents must give
// some result, never a crash, a hang or a runaway allocation.
void TestWordText::survivesScrambledBytes()
{
    // A field and one piece of each kind.
    wordfiles::Doc spec;
    spec.pieces = {{QStringLiteral("Head\rsome text \x13 PAGE \x14" "1\x15 more\r"), true},
                   {QStringLiteral("narrow piece\r"), false}};
    // Documents with property pages, fonts, list tables and numbering too.
    wordfiles::Doc formatted = pieces({{QStringLiteral("Kept "), true, wordfiles::sprm::symbol(0, 0xF0B7)},
                                       {QStringLiteral("gone\r"), false, wordfiles::sprm::deleted()},
                                       {QStringLiteral("a\x07\x07rest\r"), true, wordfiles::sprm::font(0)}});
    formatted.fonts = {QStringLiteral("Symbol")};
    // Property sets for the first three paragraph marks: a list item, a cell and a row end.
    formatted.paragraphs = {wordfiles::sprm::listItem(1, 0), wordfiles::sprm::inTable(), wordfiles::sprm::tableRowEnd()};
    // One list of one level, the Symbol bullet of listsDoc, in font 0.
    formatted.lists = {{{{1, 23, QStringLiteral("\uF0B7"), wordfiles::sprm::font(0), 0}}, 2}};
    // Five originals, each scrambled 400 times below.
    const QByteArray originals[] = {wordfiles::doc(spec),
                                    wordfiles::docx(wordfiles::paragraphsXml({QStringLiteral("Head"), QStringLiteral("text")})),
                                    wordfiles::doc(formatted), listsDoc(), listsDocx()};
    // A fixed seed makes the 2,000 scrambled files the same on every run, so any failure repeats.
    quint32 seed = 2024;
    const auto next = [&seed] {
        // A linear congruential step, reduced mod 2^32 by unsigned overflow.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a step repeat with short periods, so only the upper 24 bits are
        // used.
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
            // However damaged the file, no extract runs past one character over a card.
            QVERIFY(extract.text.size() <= wordfilter::CardLimit + 1);
            // The bool adds 1 for each file read with no problem.
            readWithoutProblem += extract.problem.isEmpty();
        }
    }
    // At least one scrambled file must read cleanly, so a reader that reports a problem for
    // everything fails the test.
    QVERIFY(readWithoutProblem > 0);
}

void TestWordText::recognisesWordXmlFiles()
{
    QTemporaryDir folder;
    // Writes the bytes under a name in the temporary folder and returns the path; a failed write
    // ends the run with qFatal.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    };
    // A .docx with an empty body is still a Word XML file.
    QVERIFY(wordtext::isWordXmlFile(write(QStringLiteral("a.docx"), wordfiles::docx(QString()))));
    // A ZIP with a word/ entry but no document.xml is not.
    QVERIFY(!wordtext::isWordXmlFile(write(QStringLiteral("b.zip"), wordfiles::zip({{"word/x.xml", "x"}}))));
    // The ZIP local-header signature at the start, with no archive behind it, is not enough.
    QVERIFY(!wordtext::isWordXmlFile(write(QStringLiteral("c.txt"), "PK\x03\x04 but no archive")));
    // A path with no file behind it gives false.
    QVERIFY(!wordtext::isWordXmlFile(folder.filePath(QStringLiteral("missing"))));
}

// No application object is made for these tests.
QTEST_APPLESS_MAIN(TestWordText)
#include "test_wordtext.moc"
