// The list styles of a .docx: word/numbering.xml defines abstract lists of
// levels, and the numberings paragraphs use, each naming an abstract list
// and perhaps other first numbers or levels of its own.
#include "import/wordreaders.h"

#include "import/symbolfonts.h"

#include <QXmlStreamReader>

#include <map>
#include <optional>

namespace wordtext {

namespace {
// A numbering part is a few kilobytes; a larger one is no list styles.
constexpr gsf_off_t NumberingLimit = 16 * 1024 * 1024;
// Lists a document could use; more come from no real document.
constexpr size_t ListLimit = 32768;

// Maps a numFmt value to its format by a linear search; any name not in the table, "decimal" and
// an empty value among them, gives Decimal.
NumberFormat formatNamed(QStringView name)
{
    static const std::pair<QStringView, NumberFormat> formats[] = {
        {u"decimalZero", NumberFormat::DecimalZero}, {u"upperRoman", NumberFormat::UpperRoman},
        {u"lowerRoman", NumberFormat::LowerRoman},   {u"upperLetter", NumberFormat::UpperLetter},
        {u"lowerLetter", NumberFormat::LowerLetter}, {u"bullet", NumberFormat::Bullet},
        {u"none", NumberFormat::None}};
    for (const auto &[formatName, format] : formats) {
        if (name == formatName)
            return format;
    }
    return NumberFormat::Decimal;
}

// "%1." becomes the character 0 and a full stop; a bullet of a symbol
// font becomes the Unicode character it shows.
QString labelOf(QStringView text, QStringView font)
{
    QString label;
    const bool symbols = isSymbolFont(font);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A per cent sign and a digit from 1 to 9 stand for a level's number: "%1.%2." becomes
        // U+0000, a full stop, U+0001, a full stop. A per cent sign before anything else stays as
        // it is.
        if (ch == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            label += QChar(text[++i].unicode() - u'1');
            continue;
        }
        // Only characters from U+F000 up in a symbol font are looked up; when the lookup gives 0
        // the character is kept.
        const char32_t closest = symbols && ch.unicode() >= 0xF000 ? symbolCharacter(font, ch.unicode()) : 0;
        label += closest ? QString::fromUcs4(&closest, 1) : QString(ch);
    }
    return label;
}

// A level as read; its label is built from text and font only when the level is finished.
struct Level {
    ListLevel level;
    QString text;
    QString font;
    // The paragraph style tied to the level.
    QString style;
};

// styleLevels maps a paragraph style id to the index of the level tied to it.
struct AbstractList {
    ListStyle style;
    QHash<QString, int> styleLevels;
};

// abstractList stays -1 when no abstractNumId was read; starts and levels are keyed by level index
// and replace what the abstract list gives for those levels.
struct Number {
    int abstractList = -1;
    std::map<int, int> starts;
    std::map<int, Level> levels;
};

class ListsReader
{
public:
    // QXmlStreamReader reports atEnd() after an error too, so a damaged part ends the loop and
    // keeps everything read before the damage.
    void read(QXmlStreamReader &xml)
    {
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                start(xml);
            else if (token == QXmlStreamReader::EndElement)
                end(xml.name());
        }
    }

    // Each numbering starts from a copy of its abstract list, or from a default style when that id
    // is unknown, then takes its own levels and then its start overrides, so a startOverride beats
    // the start of an overriding lvl.
    QHash<int, XmlList> lists() const
    {
        QHash<int, XmlList> lists;
        for (const auto &[id, number] : m_numbers) {
            XmlList list;
            const auto abstract = m_abstractLists.find(number.abstractList);
            if (abstract != m_abstractLists.end()) {
                list.style = abstract->second.style;
                list.styleLevels = abstract->second.styleLevels;
            }
            // Numberings naming the same abstract list get the same counters value; it is -1 when
            // none was named.
            list.counters = number.abstractList;
            for (const auto &[index, level] : number.levels)
                list.style[size_t(index)] = finished(level);
            for (const auto &[index, first] : number.starts) {
                list.style[size_t(index)].start = first;
                list.startsAgainAt[size_t(index)] = first;
            }
            lists.insert(id, list);
        }
        return lists;
    }

private:
    static ListLevel finished(const Level &level)
    {
        ListLevel done = level.level;
        done.label = labelOf(level.text, level.font);
        return done;
    }

    // A missing or unreadable ilvl reads as 0; one outside 0 to ListLevels - 1 gives -1, which
    // makes the level ignored.
    static int levelIndex(const QXmlStreamReader &xml)
    {
        const int index = attribute(xml, u"ilvl").toInt();
        return index >= 0 && index < ListLevels ? index : -1;
    }

    // Elements are matched by local name wherever they sit; the open abstract list, numbering,
    // override and level are tracked in members that end() clears again.
    void start(const QXmlStreamReader &xml)
    {
        const QStringView name = xml.name();
        const QStringView value = attribute(xml, u"val");
        // Once ListLimit lists exist, a further one is not opened, so its levels have nowhere to
        // go and are dropped in end().
        if (name == u"abstractNum" && m_abstractLists.size() < ListLimit) {
            m_abstractList = attribute(xml, u"abstractNumId").toInt();
            // Indexing creates the entry, so a list without levels still exists; a repeated id
            // reuses the earlier entry and its later levels overwrite.
            m_abstractLists[m_abstractList];
        } else if (name == u"num" && m_numbers.size() < ListLimit) {
            // std::map keeps element addresses through later insertions, so this pointer stays
            // good while the numbering is open.
            m_number = &m_numbers[attribute(xml, u"numId").toInt()];
        } else if (name == u"abstractNumId" && m_number) {
            m_number->abstractList = value.toInt();
        } else if (name == u"lvlOverride" && m_number) {
            m_overriddenLevel = levelIndex(xml);
        } else if (name == u"startOverride" && m_number && m_overriddenLevel >= 0) {
            m_number->starts[m_overriddenLevel] = value.toInt();
        } else if (name == u"lvl") {
            m_levelIndex = levelIndex(xml);
            // Cleared so nothing of the previous level carries over.
            m_level = Level();
        } else if (m_levelIndex >= 0) {
            readLevelPart(name, value, xml);
        }
    }

    void readLevelPart(QStringView name, QStringView value, const QXmlStreamReader &xml)
    {
        // suff "nothing" drops the separator and any other value gives one space; an isLgl without
        // val counts as on; rFonts takes ascii, else hAnsi.
        if (name == u"start")
            m_level.level.start = value.toInt();
        else if (name == u"numFmt")
            m_level.level.format = formatNamed(value);
        else if (name == u"lvlText")
            m_level.text = value.toString();
        else if (name == u"suff")
            m_level.level.follow = value == u"nothing" ? QString() : QStringLiteral(" ");
        else if (name == u"isLgl")
            m_level.level.legal = value.isEmpty() || value == u"1" || value == u"true" || value == u"on";
        else if (name == u"pStyle")
            m_level.style = value.toString();
        else if (name == u"rFonts")
            m_level.font = attribute(xml, u"ascii").isEmpty() ? attribute(xml, u"hAnsi").toString()
                                                              : attribute(xml, u"ascii").toString();
    }

    void end(QStringView name)
    {
        // A level inside a lvlOverride replaces that whole level of the numbering, indexed by its
        // own ilvl; otherwise it joins the open abstract list; outside both it is dropped.
        if (name == u"lvl" && m_levelIndex >= 0) {
            if (m_number && m_overriddenLevel >= 0)
                m_number->levels[m_levelIndex] = m_level;
            else if (m_abstractList >= 0)
                addToAbstractList();
            // Reset so later elements are not read as properties of this level.
            m_levelIndex = -1;
        } else if (name == u"abstractNum") {
            m_abstractList = -1;
        } else if (name == u"num") {
            m_number = nullptr;
        } else if (name == u"lvlOverride") {
            m_overriddenLevel = -1;
        }
    }

    void addToAbstractList()
    {
        AbstractList &list = m_abstractLists[m_abstractList];
        list.style[size_t(m_levelIndex)] = finished(m_level);
        // When two levels name the same style, the later one's index wins.
        if (!m_level.style.isEmpty())
            list.styleLevels.insert(m_level.style, m_levelIndex);
    }

    std::map<int, AbstractList> m_abstractLists;
    std::map<int, Number> m_numbers;
    int m_abstractList = -1;
    Number *m_number = nullptr;
    int m_overriddenLevel = -1;
    int m_levelIndex = -1;
    Level m_level;
};

} // namespace

std::optional<QByteArray> readPart(GsfInput *input, gsf_off_t limit)
{
    const gsf_off_t size = gsf_input_size(input);
    // An empty part, one whose size is not positive, or one above the limit gives nothing.
    if (size <= 0 || size > limit)
        return std::nullopt;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    // The part is read in one call; a failed read gives nothing rather than part of it.
    if (!gsf_input_read(input, size_t(size), reinterpret_cast<guint8 *>(bytes.data())))
        return std::nullopt;
    return bytes;
}

QHash<int, XmlList> readXmlLists(GsfInput *numberingXml)
{
    // Without a numbering part the result is empty and no paragraph is numbered.
    if (!numberingXml)
        return {};
    const std::optional<QByteArray> bytes = readPart(numberingXml, NumberingLimit);
    if (!bytes)
        return {};
    // A damaged numbering part costs the labels, never the text.
    QXmlStreamReader xml(*bytes);
    ListsReader reader;
    reader.read(xml);
    return reader.lists();
}

} // namespace wordtext
