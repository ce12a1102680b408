/*
 * Builds every seed document in memory from specifications handed to the wordfiles helpers: .doc
 * files from piece and paragraph lists, .docx files from WordprocessingML strings packed into
 * archives, and damaged forms of both. docs(), docxs() and markupDocxs() each return (file name,
 * bytes) pairs. builtDocuments() joins them and adds the damaged variants made from the lists
 * .doc.
 */
#include "fuzz/wordseeds.h"
#include "support/wordfiles.h"

#include <QtEndian>

namespace wordseeds {

namespace {
using namespace wordfiles;

// Wraps a piece list in a Doc whose other fields keep their defaults.
Doc pieces(std::initializer_list<Piece> list)
{
    Doc spec;
    spec.pieces = list;
    return spec;
}

// A first paragraph too long for a headline, with no space to break at
// and a character outside the BMP across the headline's end.
QString longHeadline()
{
    // The emoji is a surrogate pair at UTF-16 positions 254 and 255, so a cut between them splits
    // it; "and the rest" follows, then two paragraph ends.
    return QString(254, u'x') + QStringLiteral("\U0001F600 and the rest\rtext\r");
}

Doc listsDoc()
{
    Doc spec;
    // List (0: none), level, text of each paragraph; levels past 8 are no
    // level a list has.
    const struct {
        quint16 list;
        quint8 level;
        const char *text;
    } paragraphs[] = {{0, 0, "Steps"}, {1, 0, "One"},    {1, 1, "Sub"},  {1, 2, "Deep"},   {1, 1, "Sub again"},
                      {1, 0, "Two"},   {1, 12, "Beyond"}, {2, 0, "Dot"}, {2, 0, "Dot"},    {3, 0, "Third"},
                      {4, 0, "Zero"},  {4, 0, "Zeros"},  {5, 0, "Big"},  {5, 0, "Bigger"}, {6, 0, "Plain"},
                      {7, 0, "none"},  {0, 0, "End"}};
    // Each entry becomes one piece ending in a paragraph mark and one paragraph property entry, 17
    // of each; the paragraphs name lists 1 to 7, as many as spec.lists holds below.
    for (const auto &[list, level, text] : paragraphs) {
        // The piece flag follows the list number's parity: true for lists 0, 2, 4 and 6, false for
        // 1, 3, 5 and 7, so list paragraphs turn up in both kinds of piece.
        spec.pieces.append({QString::fromLatin1(text) + u'\r', list % 2 == 0, {}});
        spec.paragraphs.append(list ? sprm::listItem(list, level) : QByteArray());
    }
    // Positions 1 and 2 here are Symbol and Wingdings, the fonts named through sprm::font(1) and
    // sprm::font(2) by the bullets and wingdings lists.
    spec.fonts = {QStringLiteral("Times New Roman"), QStringLiteral("Symbol"), QStringLiteral("Wingdings")};
    List steps;
    steps.levels = {{1, 0, QStringLiteral("\x00."), {}, 0},
                    {1, 4, QStringLiteral("\x01)"), {}, 1},
                    {1, 1, QString(QChar(0)) + QStringLiteral(".\x01.\x02"), {}, 2}};
    // Fills steps to nine levels: for levels 3 to 8 the second field is level % 5, giving 3, 4, 0,
    // 1, 2 and 3, and each level text is the single character whose code is the level.
    for (int level = 3; level < 9; ++level)
        steps.levels.append({1, quint8(level % 5), QString(QChar(level)), {}, 0});
    List bullets;
    bullets.levels = {{1, 23, QStringLiteral("\uF0B7"), sprm::font(1), 0}};
    List lettered;
    lettered.levels = {{1, 3, QStringLiteral("\x00."), {}, 1}};
    lettered.startAgainAt = 27;
    List zero;
    zero.levels = {{9, 22, QStringLiteral("\x00)"), {}, 1}};
    List roman;
    roman.levels = {{3999, 1, QStringLiteral("\x00."), {}, 1}};
    List wingdings;
    wingdings.levels = {{1, 23, QStringLiteral("\uF0FC"), sprm::font(2), 0}};
    List none;
    none.levels = {{1, 255, QString(), {}, 0}};
    spec.lists = {steps, bullets, lettered, zero, roman, wingdings, none};
    return spec;
}

QList<QPair<QString, QByteArray>> docs()
{
    QList<QPair<QString, QByteArray>> files;
    // By their names, the 8-bit seed holds only Latin-1 letters, while the UTF-16 one goes beyond
    // them, up to an emoji that needs a surrogate pair.
    files.append({QStringLiteral("built-8bit.doc"), doc(QStringLiteral("Smörgåsbord\rÄpple, päron\rfin\r"), false)});
    files.append({QStringLiteral("built-utf16.doc"), doc(QStringLiteral("Café “quoted”\rΩ ≈ 中文 \U0001F600\r"), true)});
    // Escapes are cut wherever a hex digit follows: "\x14" "7" keeps the 7 as text, where "\x147"
    // would be read as one escape. The IF field holds another field inside its code, and the
    // second piece mixes in other control characters.
    files.append({QStringLiteral("built-controls.doc"),
                  doc(pieces({{QStringLiteral("Page \x13 PAGE \x14" "7\x15 of \x13 IF \x13 X \x14" "1\x15 \x14"
                                              "two\x15\x01\x08 end\r"),
                               true},
                              {QStringLiteral("a\tb\x0B" "c\x1E" "d\x0C" "e\x0E\r\x0C" "f\r"), false}}))});
    // Phonetic guides as equation fields without a stored result, with
    // options, escapes and nesting, and fields that only look like them.
    files.append({QStringLiteral("built-eq-fields.doc"),
                  doc(pieces({{QStringLiteral("Ruby \x13 EQ \\o\\ad\\co2(\\s\\up 10(かんじ),漢\\,字(x))\x15 "
                                              "\x13 EQX \\o(a)\x15 \x13 EQ \\s(x)\x15 \x13 EQ \\o(open\x15 "
                                              "\x13 EQ plain\x15 end\r"),
                               true}}))});
    Doc notes = pieces({{QStringLiteral("Main\rbody\r"), true}});
    notes.afterMainText = QStringLiteral("Footnote text\r");
    files.append({QStringLiteral("built-notes.doc"), doc(notes)});
    // Deleted, inserted and bold runs alternate with plain ones; the deleted "MOVED\r" takes a
    // paragraph mark with it, leaving "Second " and "line joined." on either side of a deleted
    // break.
    files.append({QStringLiteral("built-tracked.doc"),
                  doc(pieces({{QStringLiteral("Keep this "), true, {}},
                              {QStringLiteral("DELETED "), true, sprm::deleted()},
                              {QStringLiteral("and "), false, sprm::bold()},
                              {QStringLiteral("INSERTED"), true, sprm::inserted()},
                              {QStringLiteral(" this.\rSecond "), false, {}},
                              {QStringLiteral("MOVED\r"), true, sprm::deleted()},
                              {QStringLiteral("line joined.\r"), false, {}}}))});
    // sprm::symbol is put on three "(" runs, with font indexes 1, 0 and 2, and on the ", unknown
    // font " run with index 9, past the three fonts listed below; the last two runs carry
    // private-use characters as text under fonts 0 and 1.
    Doc symbols = pieces({{QStringLiteral("Tick "), true, {}},
                          {QStringLiteral("("), true, sprm::symbol(1, 0xF0FC)},
                          {QStringLiteral(", alpha "), false, {}},
                          {QStringLiteral("("), true, sprm::symbol(0, 0xF061)},
                          {QStringLiteral(", unknown font "), true, sprm::symbol(9, 0x0041)},
                          {QStringLiteral("("), true, sprm::symbol(2, 0x00E9)},
                          {QStringLiteral(", bullet "), true, {}},
                          {QStringLiteral("\uF0B7\uF0E8 x"), true, sprm::font(0)},
                          {QStringLiteral("\uF0E8\r"), true, sprm::font(1)}});
    symbols.fonts = {QStringLiteral("Symbol"), QStringLiteral("Wingdings"), QStringLiteral("Arial")};
    files.append({QStringLiteral("built-symbols.doc"), doc(symbols)});
    // The escapes are split as above, since "\x07After" would swallow the hex digit A.
    // table.paragraphs begins with an empty entry for "Before", followed by in-table and row-end
    // entries.
    Doc table = pieces({{QStringLiteral("Before\ra\x07" "b\x07\x07" "c\x07\x07\x07" "After\r"), true, {}}});
    table.paragraphs = {{}, sprm::inTable(), sprm::inTable(), sprm::tableRowEnd(), sprm::inTable(), sprm::inTable(),
                        sprm::tableRowEnd()};
    files.append({QStringLiteral("built-table.doc"), doc(table)});
    files.append({QStringLiteral("built-lists.doc"), doc(listsDoc())});
    files.append({QStringLiteral("built-long-headline.doc"), doc(longHeadline(), true)});

    // One spec is damaged in turn, each setting put back (-1, false) before the next is made;
    // 0x800 + 10 cuts the stream to 2058 bytes, and the next seed cuts it to 40.
    Doc damaged = pieces({{QStringLiteral("A headline long enough\rwith its text\r"), false}});
    damaged.cutWordDocumentTo = 0x800 + 10;
    files.append({QStringLiteral("built-cut-text.doc"), doc(damaged)});
    damaged.cutWordDocumentTo = 40;
    files.append({QStringLiteral("built-cut-header.doc"), doc(damaged)});
    damaged.cutWordDocumentTo = -1;
    damaged.pieceOffsetPastEnd = true;
    files.append({QStringLiteral("built-piece-past-end.doc"), doc(damaged)});
    damaged.pieceOffsetPastEnd = false;
    damaged.wrongTableStream = true;
    files.append({QStringLiteral("built-wrong-table.doc"), doc(damaged)});
    damaged.wrongTableStream = false;
    damaged.encrypted = true;
    files.append({QStringLiteral("built-password.doc"), doc(damaged)});
    // A .docx name on a compound file rather than a ZIP archive: an EncryptionInfo stream and a
    // 600-byte EncryptedPackage of repeated 0x5A bytes.
    files.append({QStringLiteral("built-password.docx"),
                  compound({{"EncryptionInfo", QByteArray("\x04\x00\x04\x00\x40\x00\x00\x00", 8)},
                            {"EncryptedPackage", QByteArray(600, '\x5A')}})});
    // Compound files whose directory lies about a stream's size: the
    // library complains, and its words go into the reason.
    const QByteArray whole = doc(QStringLiteral("Headline\rtext\r"), true);
    // Each of the three size seeds changes one stream's recorded size in the same well-formed
    // file; the compound-cut seed keeps only that file's first half.
    files.append({QStringLiteral("built-stream-size-huge.doc"), withStreamSize(whole, "WordDocument", 0x7FFFFFF0)});
    files.append({QStringLiteral("built-stream-size-small.doc"), withStreamSize(whole, "WordDocument", 3000)});
    files.append({QStringLiteral("built-table-size-huge.doc"), withStreamSize(whole, "1Table", 0x7FFFFFF0)});
    files.append({QStringLiteral("built-compound-cut.doc"), whole.left(whole.size() / 2)});
    // The small-block allocation table said to start far past the file:
    // the library has more to say than a reason shows.
    QByteArray lost = doc(QStringLiteral("Headline\rtext\r").repeated(400), true);
    // Patched after doc() has built a consistent file, so only these four bytes differ; 400
    // repetitions of the 14-character text give 5600 characters.
    qToLittleEndian<quint32>(0x7FFF, lost.data() + 0x3C);
    files.append({QStringLiteral("built-small-blocks-lost.doc"), lost});
    return files;
}

QString numberingXml()
{
    // The last three values go in through one multi-argument arg(), which fills %3, %4 and %5 in a
    // single pass; if they were chained one at a time, the %1 of a level text such as "%1." would
    // be taken by the next value.
    const auto level = [](int index, int start, const char *format, const char *text, const char *extra) {
        return QStringLiteral("<w:lvl w:ilvl=\"%1\"><w:start w:val=\"%2\"/><w:numFmt w:val=\"%3\"/>"
                              "<w:lvlText w:val=\"%4\"/>%5</w:lvl>")
            .arg(index)
            .arg(start)
            .arg(QLatin1StringView(format), QLatin1StringView(text), QLatin1StringView(extra));
    };
    // Abstract and num elements with no w:numbering root, which the strict variant adds itself.
    // abstractNum 10 has a level 9, past levels 0 to 8, and writes isLgl bare and as 1, true, on
    // and 0; num 4 overrides level 0's start with 7, redefines level 1 and overrides level 12; num
    // 5 names abstractNum 99, which is never defined.
    return QStringLiteral("<w:abstractNum w:abstractNumId=\"10\">")
        + level(0, 1, "decimal", "%1.", "<w:suff w:val=\"tab\"/>")
        + level(1, 1, "lowerLetter", "%2)", "<w:suff w:val=\"space\"/>")
        + level(2, 1, "upperRoman", "%1.%2.%3", "<w:isLgl/>") + level(3, 1, "lowerRoman", "%1.%4", "<w:isLgl w:val=\"1\"/>")
        + level(4, 1, "upperLetter", "%5", "<w:isLgl w:val=\"true\"/>")
        + level(5, 1, "decimalZero", "%1.%6", "<w:isLgl w:val=\"on\"/>")
        + level(6, 1, "decimal", "%7", "<w:isLgl w:val=\"0\"/><w:suff w:val=\"nothing\"/>")
        + level(9, 1, "decimal", "%9", "") + QStringLiteral("</w:abstractNum><w:abstractNum w:abstractNumId=\"11\">")
        + level(0, 1, "bullet", "\uF0B7", "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr>")
        + QStringLiteral("</w:abstractNum><w:abstractNum w:abstractNumId=\"12\">")
        + level(0, 3998, "upperRoman", "%1.", "") + level(1, 9, "decimalZero", "%2", "")
        + level(2, 1, "none", "", "<w:rPr><w:rFonts w:hAnsi=\"Wingdings\"/></w:rPr>")
        + QStringLiteral("</w:abstractNum>"
                         "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"10\"/></w:num>"
                         "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"11\"/></w:num>"
                         "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"12\"/></w:num>"
                         "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"12\"/><w:lvlOverride w:ilvl=\"0\">"
                         "<w:startOverride w:val=\"7\"/></w:lvlOverride><w:lvlOverride w:ilvl=\"1\">")
        + level(1, 2, "lowerLetter", "(%2)", "")
        + QStringLiteral("</w:lvlOverride><w:lvlOverride w:ilvl=\"12\"><w:startOverride w:val=\"2\"/>"
                         "</w:lvlOverride></w:num><w:num w:numId=\"5\"><w:abstractNumId w:val=\"99\"/></w:num>");
}

// One list paragraph per entry, naming ilvl and numId directly: levels -1 and 9 lie outside 0 to
// 8, numId 5 leads to the missing abstractNum 99, and numId 8 is defined nowhere. "Big" and
// "Bigger" take numId 3's level 0, which starts at 3998 in upper Roman.
QString listBody()
{
    const struct {
        int list;
        int level;
        const char *text;
    } paragraphs[] = {{1, 0, "One"},  {1, 1, "Sub"},   {1, 2, "Deep"},   {1, 3, "Legal"}, {1, 4, "Legal true"},
                      {1, 5, "Zero"}, {1, 6, "Plain"}, {1, 9, "Beyond"}, {1, -1, "Below"}, {2, 0, "Dot"},
                      {3, 0, "Big"},  {3, 0, "Bigger"}, {3, 1, "Zero"},  {3, 2, "None"},  {4, 0, "Seven"},
                      {4, 1, "Over"}, {5, 0, "Lost"},  {8, 0, "Unknown"}};
    QString body;
    for (const auto &[list, level, text] : paragraphs) {
        body += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"%1\"/>"
                               "<w:numId w:val=\"%2\"/></w:numPr></w:pPr><w:r><w:t>%3</w:t></w:r></w:p>")
                    .arg(level)
                    .arg(list)
                    .arg(QLatin1StringView(text));
    }
    return body;
}

// Runs, breaks, symbols and everything the reader leaves out.
QString runsBody()
{
    // Holds a field with code and result, deleted, inserted and moved runs, change records on run,
    // paragraph, table, row, cell, numbering and section properties, an alternate-content pair, a
    // text box and ruby. The w:sym chars range from plain hex to 110000 (one past the last Unicode
    // code point), nine hex digits, "zz" and 0. The third paragraph's own mark is marked deleted,
    // ahead of "to this".
    return QStringLiteral(
        "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs><w:rPr><w:b/></w:rPr></w:pPr>"
        "<w:r><w:t>Head</w:t></w:r><w:r><w:t xml:space=\"preserve\">line </w:t></w:r>"
        "<w:del w:id=\"1\" w:author=\"A\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
        "<w:ins w:id=\"2\" w:author=\"A\"><w:r><w:t>new</w:t></w:r></w:ins>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
        "<w:p><w:r><w:rPr><w:rPrChange w:id=\"3\"><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr><w:t>a</w:t><w:tab/>"
        "<w:t>b</w:t><w:ptab w:alignment=\"right\"/><w:br/><w:t>c</w:t><w:cr/><w:noBreakHyphen/>"
        "<w:br w:type=\"page\"/><w:t>d</w:t><w:br w:type=\"column\"/><w:br w:type=\"textWrapping\"/>"
        "<w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/><w:sym w:font=\"Symbol\" w:char=\"61\"/>"
        "<w:sym w:font=\"Arial\" w:char=\"1F600\"/><w:sym w:font=\"Arial\" w:char=\"110000\"/>"
        "<w:sym w:font=\"Arial\" w:char=\"FFFFFFFFF\"/><w:sym w:char=\"zz\"/><w:sym w:char=\"0\"/>"
        "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:t>box</w:t></mc:Choice>"
        "<mc:Fallback><w:t>box again</w:t></mc:Fallback></mc:AlternateContent></w:r>"
        "<w:r><w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/></w:rPr><w:t>\uF061\uF0B7 x</w:t></w:r>"
        "<w:r><w:rPr><w:rFonts w:hAnsi=\"Wingdings\"/></w:rPr><w:t>\uF0FC</w:t></w:r>"
        "<w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent>"
        "</v:textbox></v:shape></w:pict></w:r>"
        "<w:moveFrom w:id=\"4\"><w:r><w:t>moved</w:t></w:r></w:moveFrom></w:p>"
        "<w:p><w:pPr><w:rPr><w:del w:id=\"5\" w:author=\"A\"/></w:rPr><w:pPrChange w:id=\"6\"><w:pPr/></w:pPrChange>"
        "</w:pPr><w:r><w:t>joined </w:t></w:r></w:p><w:p><w:r><w:t>to this</w:t></w:r></w:p>"
        "<w:tbl><w:tblPr><w:tblPrChange w:id=\"7\"><w:tblPr/></w:tblPrChange></w:tblPr><w:tblGrid>"
        "<w:gridCol w:w=\"2000\"/><w:tblGridChange w:id=\"8\"><w:tblGrid/></w:tblGridChange></w:tblGrid>"
        "<w:tr><w:trPr><w:trPrChange w:id=\"9\"><w:trPr/></w:trPrChange></w:trPr><w:tc><w:tcPr>"
        "<w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:tcPrChange w:id=\"10\"><w:tcPr><w:tcW w:w=\"1\"/></w:tcPr>"
        "</w:tcPrChange></w:tcPr><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/><w:numberingChange w:id=\"11\"/>"
        "</w:numPr><w:sectPr><w:sectPrChange w:id=\"12\"><w:sectPr/></w:sectPrChange></w:sectPr></w:pPr>"
        "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/></w:rubyPr><w:rt><w:r><w:t>かんじ</w:t></w:r></w:rt>"
        "<w:rubyBase><w:r><w:t>漢字</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>");
}

// Headings numbered through their paragraph style, and the styles.
QByteArray styledHeadings()
{
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // Numbering comes only from the styles: Heading1 names numId 1 with no level, and Heading2,
    // based on Heading1, adds only ilvl 1, so its numId has to come through the base. The body's
    // paragraphs name nothing but a style.
    const QByteArray styles =
        "<w:styles " + ns + "><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr><w:outlineLvl w:val=\"0\"/>"
        "</w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:basedOn w:val=\"Heading1\"/>"
        "<w:pPr><w:numPr><w:ilvl w:val=\"1\"/></w:numPr></w:pPr></w:style></w:styles>";
    const QByteArray numbering =
        "<w:numbering " + ns + "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
        "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:lvlText w:val=\"%1.%2.\"/>"
        "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    const auto heading = [](const char *style, const char *text) {
        return QByteArray("<w:p><w:pPr><w:pStyle w:val=\"") + style + "\"/></w:pPr><w:r><w:t>" + text
            + "</w:t></w:r></w:p>";
    };
    // Under the usual counting the headings read 1., 1.1. and 2.; Normal, named as Heading1's
    // base, is not among the styles.
    const QByteArray document = "<w:document " + ns + "><w:body>" + heading("Heading1", "Introduction")
        + heading("Heading2", "Scope") + heading("Heading1", "Method") + "</w:body></w:document>";
    return zip({{"word/document.xml", document}, {"word/numbering.xml", numbering}, {"word/styles.xml", styles}});
}

// Every kind of markup the scanner in front of the XML reader tells apart:
// a declaration with an internal subset, comments, CDATA, instructions,
// quoted '>' in attributes and references, and text longer than a piece.
QByteArray markupForms(const QString &text)
{
    // text goes in unescaped, so it must hold no '<' or '&', and longText holds neither. The
    // quoted '>' and ']' in the entity values and the attribute, the '>' inside the comment and
    // the "]] >" before the real CDATA end are each places where a scan for the next '>' or "]]>"
    // alone would stop too early.
    return QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE w:document [<!ENTITY e \"x>y\"> "
                          "<!ENTITY f 'q]z'>]><!-- a comment -- with > inside --><?pi data?>"
                          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                          "<w:body><w:p w:rsidR='00>AB'><w:r><w:t>Forms &amp; &#x263A; </w:t></w:r></w:p>"
                          "<w:p><w:r><w:t><![CDATA[kept <b> ]] > and ]]></w:t></w:r></w:p>"
                          "<w:p><w:r><w:t>%1</w:t></w:r></w:p></w:body></w:document>")
        .arg(text)
        .toUtf8();
}

// Splits each UTF-16 unit of the decoded text into two bytes in the chosen order, after an
// optional byte order mark; "é" (0x00E9) becomes E9 00 little-endian or 00 E9 big-endian, and an
// emoji's surrogate pair is written unit by unit.
QByteArray utf16(const QByteArray &utf8, bool bigEndian, bool byteOrderMark)
{
    QByteArray out = byteOrderMark ? QByteArray(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2) : QByteArray();
    for (const QChar unit : QString::fromUtf8(utf8)) {
        const char high = char(unit.unicode() >> 8);
        const char low = char(unit.unicode() & 0xFF);
        out += bigEndian ? QByteArray{1, high} + low : QByteArray{1, low} + high;
    }
    return out;
}

QList<QPair<QString, QByteArray>> markupDocxs()
{
    // Longer than the pieces the scanner hands on, with characters of two
    // bytes and more where a piece may end.
    const QString longText = QStringLiteral("é😀 words ").repeated(8000);
    // longText is 80,000 UTF-16 units: each "é😀 words " is 10 units, 2 of them the emoji's pair,
    // and 13 bytes of UTF-8, 104,000 bytes in all.
    QList<QPair<QString, QByteArray>> files;
    files.append({QStringLiteral("built-markup-forms.docx"), zip({{"word/document.xml", markupForms(longText)}})});
    const struct {
        const char *name;
        bool bigEndian;
        bool mark;
    } encodings[] = {{"built-utf16le.docx", false, true}, {"built-utf16be.docx", true, true},
                     {"built-utf16le-bare.docx", false, false}, {"built-utf16be-bare.docx", true, false}};
    for (const auto &encoding : encodings) {
        // The declaration gains encoding="UTF-16" before conversion, so it is converted along with
        // the rest; the four entries cover both byte orders, each with and without a byte order
        // mark.
        const QByteArray document = markupForms(longText).replace("version=\"1.0\"", "version=\"1.0\" encoding=\"UTF-16\"");
        files.append({QString::fromLatin1(encoding.name),
                      zip({{"word/document.xml", utf16(document, encoding.bigEndian, encoding.mark)}})});
    }
    // Markup the scanner refuses, or that ends the XML reader's patience.
    const QByteArray start = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                             "<w:body><w:p><w:r><w:t>Before</w:t></w:r></w:p>";
    // start opens w:document and w:body without closing them, so none of these three documents is
    // finished; this one adds a comment of 1,100,000 dashes.
    files.append({QStringLiteral("built-long-comment.docx"),
                  zip({{"word/document.xml", start + "<!--" + QByteArray(1100000, '-') + "-->"}})});
    QByteArray attributes;
    // 300 empty attributes, a0 to a299, all on one element.
    for (int i = 0; i < 300; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    files.append({QStringLiteral("built-many-attributes.docx"),
                  zip({{"word/document.xml", start + "<w:p" + attributes + "/>"}})});
    // An empty declaration, an empty tag, a quoted '>' inside a tag, an unknown declaration, and
    // &amp without its semicolon.
    files.append({QStringLiteral("built-odd-markup.docx"),
                  zip({{"word/document.xml", start + "<!> <> <\"quoted>\"> <!x> a &amp<w:p/>"}})});
    return files;
}

QList<QPair<QString, QByteArray>> docxs()
{
    QList<QPair<QString, QByteArray>> files;
    files.append({QStringLiteral("built-lists.docx"), docx(listBody(), numberingXml())});
    files.append({QStringLiteral("built-runs.docx"), docx(runsBody())});
    // The same in the namespace of strict documents.
    const QByteArray strictDocument =
        QStringLiteral("<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" "
                       "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                       "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>%1</w:body></w:document>")
            .arg(runsBody() + listBody())
            .toUtf8();
    // numberingXml has no root, so it is wrapped here in a strict w:numbering; the document above
    // declares mc and v because runsBody uses mc:AlternateContent and v:shape.
    const QByteArray strictNumbering =
        QStringLiteral("<w:numbering xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">%1</w:numbering>")
            .arg(numberingXml())
            .toUtf8();
    files.append({QStringLiteral("built-strict.docx"),
                  zip({{"word/document.xml", strictDocument}, {"word/numbering.xml", strictNumbering}})});
    files.append({QStringLiteral("built-styled-headings.docx"), styledHeadings()});
    // The .doc seed's text split at paragraph marks with empty parts dropped: the long first
    // paragraph, then "text".
    files.append({QStringLiteral("built-long-headline.docx"),
                  docx(paragraphsXml(longHeadline().split(u'\r', Qt::SkipEmptyParts)))});
    // First paragraphs too long for a headline, broken after a sentence or
    // at a space, and texts longer than a card once tabs are spaces.
    files.append({QStringLiteral("built-long-sentences.docx"),
                  docx(paragraphsXml({QStringLiteral("A sentence that ends.  ").repeated(14), QStringLiteral("text")}))});
    // The seed before this one is 14 × 23 = 322 characters of sentences, each with two spaces
    // after it; this one is 18 × 17 = 306 characters with a double space inside each repeat and no
    // sentence end.
    files.append({QStringLiteral("built-long-words.docx"),
                  docx(paragraphsXml({QStringLiteral("words  and words ").repeated(18), QStringLiteral("text")}))});
    // A single run of 90,000 "word" texts, each followed by a tab: 450,000 characters when a tab
    // counts as one.
    files.append({QStringLiteral("built-tabs.docx"),
                  docx(QStringLiteral("<w:p><w:r><w:t>Tabs</w:t></w:r></w:p><w:p><w:r>%1</w:r></w:p>")
                           .arg(QStringLiteral("<w:t>word</w:t><w:tab/>").repeated(90000)))});
    // A second paragraph of 1,100,000 x's in a single run.
    files.append({QStringLiteral("built-one-run.docx"),
                  docx(paragraphsXml({QStringLiteral("Run"), QString(1100000, u'x')}))});
    // After a well-formed first paragraph, a w:t is closed as w:x, and its run and paragraph are
    // left open.
    files.append({QStringLiteral("built-not-well-formed.docx"),
                  docx(paragraphsXml({QStringLiteral("First")}) + QStringLiteral("<w:p><w:r><w:t>x</w:x></w:r>"))});
    // Ends inside an open w:p, with no closing tag for the body or the document.
    files.append({QStringLiteral("built-unfinished.docx"),
                  zip({{"word/document.xml",
                        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                        "<w:body><w:p><w:r><w:t>Only</w:t></w:r></w:p><w:p>"}})});
    // An archive without word/document.xml; its one text line ends in a carriage return.
    files.append({QStringLiteral("built-no-document.docx"),
                  zip({{"word/other.xml", "<x/>"}, {"readme.txt", "a plain archive with a long line\r"}})});
    return files;
}
} // namespace

QList<QPair<QString, QByteArray>> builtDocuments()
{
    QList<QPair<QString, QByteArray>> files = docs() + docxs() + markupDocxs();
    // The lists .doc is rebuilt here to serve as the well-formed base that damagedDocuments works
    // from.
    return files + damagedDocuments(doc(listsDoc()));
}

} // namespace wordseeds
