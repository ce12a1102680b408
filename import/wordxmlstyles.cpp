// The paragraph styles of a .docx that number their paragraphs: a style's
// numbering may be its own or come from the style it is based on, and so on
// up the chain; the numbering and its level may come from different styles.
#include "import/wordreaders.h"

#include <QXmlStreamReader>

namespace wordtext {

namespace {
// Style parts are tens of kilobytes; a larger one is no styles.
constexpr gsf_off_t StylesLimit = 16 * 1024 * 1024;
// Styles a document could define; chains as long as any document's.
constexpr qsizetype StyleLimit = 32768;
constexpr int ChainLimit = 64;

struct Style {
    QString basedOn;
    std::optional<int> list;
    std::optional<int> level;
};

class StylesReader
{
public:
    void read(QXmlStreamReader &xml)
    {
        int depth = 0;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                start(xml, ++depth);
            else if (token == QXmlStreamReader::EndElement && --depth < m_styleDepth)
                m_style = nullptr;
        }
    }

    QHash<QString, StyleNumbering> numberings() const
    {
        QHash<QString, StyleNumbering> numberings;
        for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it) {
            const StyleNumbering numbering = resolved(it.key());
            if (numbering.list > 0)
                numberings.insert(it.key(), numbering);
        }
        return numberings;
    }

private:
    void start(const QXmlStreamReader &xml, int depth)
    {
        const QStringView name = xml.name();
        const QStringView value = attribute(xml, u"val");
        if (name == u"style") {
            const bool paragraph = attribute(xml, u"type") == u"paragraph";
            m_style = paragraph && m_styles.size() < StyleLimit ? &m_styles[attribute(xml, u"styleId").toString()]
                                                                 : nullptr;
            m_styleDepth = depth;
            m_inProperties = false;
        } else if (!m_style) {
            return;
        } else if (name == u"basedOn" && depth == m_styleDepth + 1) {
            m_style->basedOn = value.toString();
        } else if (name == u"pPr") {
            // Table styles' conditional formats have paragraph properties
            // of their own, deeper down.
            m_inProperties = depth == m_styleDepth + 1;
        } else if (name == u"numId" && m_inProperties) {
            m_style->list = value.toInt();
        } else if (name == u"ilvl" && m_inProperties) {
            m_style->level = qMax(0, value.toInt());
        }
    }

    StyleNumbering resolved(const QString &id) const
    {
        StyleNumbering numbering;
        bool listFound = false;
        auto style = m_styles.constFind(id);
        for (int step = 0; step < ChainLimit && style != m_styles.cend(); ++step) {
            if (!listFound && style->list) {
                numbering.list = *style->list;
                listFound = true;
            }
            if (numbering.level < 0 && style->level)
                numbering.level = *style->level;
            if (listFound && numbering.level >= 0)
                break;
            style = m_styles.constFind(style->basedOn);
        }
        return numbering;
    }

    QHash<QString, Style> m_styles;
    Style *m_style = nullptr;
    int m_styleDepth = 0;
    bool m_inProperties = false;
};
} // namespace

QHash<QString, StyleNumbering> readXmlStyles(GsfInput *stylesXml)
{
    if (!stylesXml)
        return {};
    const std::optional<QByteArray> bytes = readPart(stylesXml, StylesLimit);
    if (!bytes)
        return {};
    // Damaged styles cost the numbers they give, never the text.
    QXmlStreamReader xml(*bytes);
    StylesReader reader;
    reader.read(xml);
    return reader.numberings();
}

} // namespace wordtext
