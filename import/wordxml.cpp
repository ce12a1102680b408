// The body text of a .docx: the paragraphs of word/document.xml, their
// runs' text, tabs, breaks and symbols, and the labels of numbered and
// bulleted paragraphs. Deleted and moved-away text, text boxes, field
// instructions, phonetic readings, earlier properties kept by tracked
// changes and the fallback copies of alternative content are left out.
#include "import/wordreaders.h"

#include "import/symbolfonts.h"
#include "import/wordxmlfeed.h"

#include <QCoreApplication>
#include <QSet>
#include <QXmlStreamReader>

namespace wordtext {

namespace {
constexpr gsf_off_t Block = 64 * 1024;
// Markup that never gets to text is read no further than this, and
// this much more for each character of text found, in bytes and in the
// reader's tokens (which cost the time): word processors write about one
// token for two characters, tables of short cells several per character.
constexpr gsf_off_t MarkupLimit = 32 * 1024 * 1024;
constexpr gsf_off_t MarkupPerCharacter = 64;
constexpr qsizetype TokenLimit = 2 * 1000 * 1000;
constexpr qsizetype TokensPerCharacter = 4;
// Elements nested deeper than any document's: each costs the XML reader
// memory until it ends.
constexpr int NestingLimit = 1024;

bool isBuried(gsf_off_t bytes, qsizetype tokens, qsizetype characters)
{
    return bytes >= MarkupLimit + MarkupPerCharacter * characters
        || tokens >= TokenLimit + TokensPerCharacter * characters;
}

const QString WordMain = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString WordStrict = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QString Compatibility = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");

QString tr(const char *text)
{
    return QCoreApplication::translate("wordtext", text);
}

bool isWord(const QXmlStreamReader &xml)
{
    const QStringView ns = xml.namespaceUri();
    return ns == WordMain || ns == WordStrict;
}


// Most names differ from the one wanted in length: compared first, it
// spares the call that compares the characters.
bool is(QStringView name, QStringView wanted)
{
    return name.size() == wanted.size() && name == wanted;
}

// Elements whose whole content is no text of the body: text boxes (kept
// apart, as a .doc keeps them in a story of their own), text deleted or
// moved away, the reading shown over ruby text, and the properties a
// tracked change had before.
bool isSkippedElement(QStringView name)
{
    switch (name.size()) {
    case 2: return name == u"rt";
    case 3: return name == u"del";
    case 8: return name == u"moveFrom";
    case 9: return name == u"rPrChange" || name == u"pPrChange";
    case 10: return name == u"trPrChange" || name == u"tcPrChange";
    case 11: return name == u"txbxContent" || name == u"tblPrChange";
    case 12: return name == u"sectPrChange";
    case 13: return name == u"tblGridChange";
    case 15: return name == u"numberingChange";
    default: return false;
    }
}

class BodyWalker
{
public:
    BodyWalker(QString &text, const QHash<int, XmlList> &lists, const QHash<QString, StyleNumbering> &styles)
        : m_out(text)
        , m_lists(lists)
        , m_styles(styles)
    {
    }

    // Reads the tokens the reader can give and returns how many it gave.
    // Reading on after running out of data resumes with the data added.
    qsizetype take(QXmlStreamReader &xml)
    {
        qsizetype tokens = 0;
        for (; !full() && !tooDeep(); ++tokens) {
            switch (xml.readNext()) {
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                return tokens;
            case QXmlStreamReader::StartElement:
                ++m_depth;
                start(xml);
                break;
            case QXmlStreamReader::EndElement:
                --m_depth;
                end(xml);
                break;
            case QXmlStreamReader::Characters:
                if (m_inText && m_skipDepth == 0)
                    addText(xml.text());
                break;
            default:
                break;
            }
        }
        return tokens;
    }

    bool full() const { return m_out.full(); }
    bool tooDeep() const { return m_depth > NestingLimit; }

private:
    void start(const QXmlStreamReader &xml)
    {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return;
        }
        const QStringView name = xml.name();
        if (is(name, u"Fallback") && xml.namespaceUri() == Compatibility) {
            m_skipDepth = 1;
            return;
        }
        if (!isWord(xml))
            return;
        if (m_inMarkProperties && is(name, u"del"))
            m_markDeleted = true;
        if (isSkippedElement(name)) {
            m_skipDepth = 1;
            return;
        }
        if (m_inParagraphProperties)
            startInParagraphProperties(xml, name);
        else if (is(name, u"p"))
            startParagraph();
        else if (is(name, u"pPr"))
            m_inParagraphProperties = true;
        else if (is(name, u"r"))
            startRun();
        else if (m_runDepth > 0)
            startInRun(xml, name);
    }

    void end(const QXmlStreamReader &xml)
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        if (!isWord(xml))
            return;
        const QStringView name = xml.name();
        if (is(name, u"t")) {
            m_inText = false;
        } else if (is(name, u"r") && m_runDepth > 0) {
            --m_runDepth;
        } else if (is(name, u"rPr")) {
            m_inMarkProperties = false;
        } else if (is(name, u"pPr") && m_inParagraphProperties) {
            m_inParagraphProperties = false;
            addLabel();
        } else if (is(name, u"p")) {
            m_continuesParagraph = m_markDeleted;
            if (!m_markDeleted)
                m_out.endParagraph();
        }
    }

    void startParagraph()
    {
        m_list.reset();
        m_level.reset();
        m_style.clear();
        m_markDeleted = false;
    }

    void startInParagraphProperties(const QXmlStreamReader &xml, QStringView name)
    {
        if (is(name, u"numId"))
            m_list = attribute(xml, u"val").toInt();
        else if (is(name, u"ilvl"))
            m_level = attribute(xml, u"val").toInt();
        else if (is(name, u"pStyle"))
            m_style = attribute(xml, u"val").toString();
        else if (is(name, u"rPr"))
            m_inMarkProperties = true;
    }

    // The paragraph's own numbering comes first, then its style's; the
    // level, when neither gives one, from the level the style is tied to.
    void addLabel()
    {
        // A paragraph whose start joined the one before (its mark deleted)
        // shows no label in the middle of a line.
        if (m_continuesParagraph)
            return;
        const StyleNumbering fromStyle = m_style.isEmpty() ? StyleNumbering() : m_styles.value(m_style);
        const int number = m_list.value_or(fromStyle.list);
        const auto list = number > 0 ? m_lists.constFind(number) : m_lists.cend();
        if (list == m_lists.cend())
            return;
        const int level = m_level            ? *m_level
            : fromStyle.level >= 0 ? fromStyle.level
                                   : list->styleLevels.value(m_style, 0);
        if (level < 0 || level >= ListLevels)
            return;
        // Numberings of one abstract list count on from each other; one that
        // starts a level again does so where it is first used.
        const auto startsAgainAt = list->startsAgainAt[size_t(level)];
        if (startsAgainAt && !m_startedAgain.contains({number, level})) {
            m_startedAgain.insert({number, level});
            m_numbering.startAgain(list->counters, level, *startsAgainAt);
        }
        m_out.text().append(m_numbering.next(list->counters, level, list->style));
    }

    void startRun()
    {
        ++m_runDepth;
        m_symbolFont = false;
    }

    void startInRun(const QXmlStreamReader &xml, QStringView name)
    {
        // Tab stops of a paragraph's properties are also "tab" elements;
        // only those inside a run are characters.
        if (is(name, u"t")) {
            m_inText = true;
        } else if (is(name, u"tab") || is(name, u"ptab")) {
            m_out.text().append(u'\t');
        } else if (is(name, u"br")) {
            const QStringView type = attribute(xml, u"type");
            if (is(type, u"page") || is(type, u"column"))
                m_out.pageBreak();
            else
                m_out.text().append(u'\r');
        } else if (is(name, u"cr")) {
            m_out.text().append(u'\r');
        } else if (is(name, u"noBreakHyphen")) {
            m_out.text().append(u'-');
        } else if (is(name, u"sym")) {
            addSymbol(attribute(xml, u"font"), attribute(xml, u"char"));
        } else if (is(name, u"rFonts")) {
            QStringView font = attribute(xml, u"ascii");
            if (font.isEmpty())
                font = attribute(xml, u"hAnsi");
            m_symbolFont = isSymbolFont(font);
            if (m_symbolFont)
                m_runFont = font.toString();
        }
    }

    void addSymbol(QStringView font, QStringView code)
    {
        bool ok = false;
        const auto named = char32_t(code.toUInt(&ok, 16));
        if (!ok || named == 0 || named > 0x10FFFF)
            return;
        const char32_t closest = symbolCharacter(font, named);
        const char32_t character = closest ? closest : named;
        m_out.text().append(QString::fromUcs4(&character, 1));
    }

    void addText(QStringView text)
    {
        QString &out = m_out.text();
        if (!m_symbolFont) {
            out.append(text);
            return;
        }
        // Only the private-use codes stand for the font's symbols; other
        // characters are what they are.
        for (const QChar ch : text) {
            const char32_t closest = ch.unicode() >= 0xF000 ? symbolCharacter(m_runFont, ch.unicode()) : 0;
            if (closest)
                out.append(QString::fromUcs4(&closest, 1));
            else
                out.append(ch);
        }
    }

    CardText m_out;
    const QHash<int, XmlList> &m_lists;
    const QHash<QString, StyleNumbering> &m_styles;
    ListNumbering m_numbering;
    QSet<QPair<int, int>> m_startedAgain;
    int m_depth = 0;
    int m_runDepth = 0;
    int m_skipDepth = 0;
    bool m_inText = false;
    // The paragraph under way: its style, numbering and level as it gives
    // them, and whether its mark (the end of the paragraph) is deleted.
    bool m_inParagraphProperties = false;
    bool m_inMarkProperties = false;
    QString m_style;
    std::optional<int> m_list;
    std::optional<int> m_level;
    bool m_markDeleted = false;
    bool m_continuesParagraph = false;
    // The symbol font of the run under way, if it has one.
    bool m_symbolFont = false;
    QString m_runFont;
};
} // namespace

Reading readXml(GsfInput *documentXml, GsfInput *numberingXml, GsfInput *stylesXml)
{
    Reading reading;
    const QHash<int, XmlList> lists = readXmlLists(numberingXml);
    const QHash<QString, StyleNumbering> styles = readXmlStyles(stylesXml);
    BodyWalker walker(reading.text, lists, styles);
    QXmlStreamReader xml;
    MarkupScanner scanner;
    const auto damaged = [&](const QString &reason) {
        reading.outcome = Reading::Outcome::Damaged;
        reading.reason = reason;
        cutToCard(reading.text);
        return reading;
    };
    const gsf_off_t size = gsf_input_size(documentXml);
    QByteArray block;
    QByteArray pending;
    // Bytes handed to the reader since it last gave a token.
    qsizetype stalled = 0;
    qsizetype tokens = 0;
    for (gsf_off_t done = 0; done < size && !walker.full(); done += block.size()) {
        if (isBuried(done, tokens, reading.text.size()))
            return damaged(tr("Its text is buried in too much markup."));
        block.resize(qsizetype(qMin(Block, size - done)));
        if (!gsf_input_read(documentXml, size_t(block.size()), reinterpret_cast<guint8 *>(block.data())))
            return damaged(tr("Its compressed text could not be unpacked."));
        const bool scanned = scanner.scan(block, pending);
        // A token that spans what the reader has is scanned again from its
        // start with each addition: doubling the addition keeps that linear.
        if (scanned && pending.size() < stalled && done + block.size() < size)
            continue;
        xml.addData(pending);
        const qsizetype taken = walker.take(xml);
        tokens += taken;
        stalled = taken > 0 ? 0 : stalled + pending.size();
        pending.clear();
        if (!scanned)
            return damaged(scanner.problem());
        if (walker.tooDeep())
            return damaged(tr("Its markup is nested more than %1 levels deep, which no document needs.")
                               .arg(NestingLimit));
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            break;
    }
    cutToCard(reading.text);
    if (!walker.full() && xml.tokenType() != QXmlStreamReader::EndDocument) {
        reading.outcome = Reading::Outcome::Damaged;
        reading.reason = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError || !xml.hasError()
            ? tr("Its text ends in the middle.")
            : tr("Its text is not well-formed (%1).").arg(xml.errorString());
    }
    return reading;
}

QStringView attribute(const QXmlStreamReader &xml, QStringView name)
{
    // Iterated as const: a shared list would otherwise be copied.
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == name)
            return a.value();
    }
    return {};
}

} // namespace wordtext
