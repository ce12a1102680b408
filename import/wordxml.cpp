// The body text of a .docx: the paragraphs of word/document.xml, their
// runs' text, tabs and breaks. Deleted text, field instructions and the
// fallback copies of alternative content are left out.
#include "import/wordreaders.h"

#include "import/wordfilter.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace wordtext {

namespace {
constexpr gsf_off_t Block = 64 * 1024;
// Markup that never gets to text is read no further than this.
constexpr gsf_off_t MarkupLimit = 128 * 1024 * 1024;

const QString WordMain = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString WordStrict = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QString Compatibility = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");

QString tr(const char *text)
{
    return QCoreApplication::translate("wordtext", text);
}

class BodyWalker
{
public:
    explicit BodyWalker(QString &text) : m_text(text) {}

    void take(QXmlStreamReader &xml)
    {
        // Reading on after running out of data resumes with the data added.
        while (!full()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                return;
            case QXmlStreamReader::StartElement:
                start(xml);
                break;
            case QXmlStreamReader::EndElement:
                end(xml);
                break;
            case QXmlStreamReader::Characters:
                if (m_inText && m_skipDepth == 0)
                    m_text.append(xml.text());
                break;
            default:
                break;
            }
        }
    }

    bool full() const { return m_text.size() > wordfilter::CardLimit; }

private:
    static bool isWord(const QXmlStreamReader &xml)
    {
        const QStringView ns = xml.namespaceUri();
        return ns == WordMain || ns == WordStrict;
    }

    void start(const QXmlStreamReader &xml)
    {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return;
        }
        const QStringView name = xml.name();
        if (xml.namespaceUri() == Compatibility && name == u"Fallback") {
            m_skipDepth = 1;
            return;
        }
        if (!isWord(xml))
            return;
        if (name == u"r") {
            ++m_runDepth;
        } else if (m_runDepth > 0) {
            // Tab stops of a paragraph's properties are also "tab" elements;
            // only those inside a run are characters.
            if (name == u"t")
                m_inText = true;
            else if (name == u"tab" || name == u"ptab")
                m_text.append(u'\t');
            else if (name == u"br" || name == u"cr")
                m_text.append(u'\r');
            else if (name == u"noBreakHyphen")
                m_text.append(u'-');
        }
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
        if (name == u"t")
            m_inText = false;
        else if (name == u"r" && m_runDepth > 0)
            --m_runDepth;
        else if (name == u"p")
            m_text.append(u'\r');
    }

    QString &m_text;
    int m_runDepth = 0;
    int m_skipDepth = 0;
    bool m_inText = false;
};
} // namespace

Reading readXml(GsfInput *documentXml)
{
    Reading reading;
    BodyWalker walker(reading.text);
    QXmlStreamReader xml;
    const gsf_off_t size = gsf_input_size(documentXml);
    QByteArray block;
    for (gsf_off_t done = 0; done < size && !walker.full(); done += block.size()) {
        if (done >= MarkupLimit) {
            reading.outcome = Reading::Outcome::Damaged;
            reading.reason = tr("Its text is buried in too much markup.");
            return reading;
        }
        block.resize(qsizetype(qMin(Block, size - done)));
        if (!gsf_input_read(documentXml, size_t(block.size()), reinterpret_cast<guint8 *>(block.data()))) {
            reading.outcome = Reading::Outcome::Damaged;
            reading.reason = tr("Its compressed text could not be unpacked.");
            return reading;
        }
        xml.addData(block);
        walker.take(xml);
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            break;
    }
    if (!walker.full() && xml.tokenType() != QXmlStreamReader::EndDocument) {
        reading.outcome = Reading::Outcome::Damaged;
        reading.reason = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError || !xml.hasError()
            ? tr("Its text ends in the middle.")
            : tr("Its text is not well-formed (%1).").arg(xml.errorString());
    }
    return reading;
}

} // namespace wordtext
