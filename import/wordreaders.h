#pragma once

// The two structured readers behind wordtext::extract.
#include "import/gsfobjects.h"

#include "import/wordfilter.h"
#include "import/wordlists.h"

#include <QHash>
#include <QString>
#include <QStringView>

class QXmlStreamReader;

namespace wordtext {

struct Reading {
    enum class Outcome {
        Read,        // the text is the document's
        Unsupported, // a format these readers do not know; nothing is wrong
        Damaged,     // the structure contradicts itself; `text` may hold a part
        Protected,   // encrypted with a password
    };
    Outcome outcome = Outcome::Read;
    QString text;
    QString reason;
};

// The main text of a compound-file Word document (the container holds a
// WordDocument stream).
Reading readBinary(GsfInfile *compound, GsfInput *wordDocument);
// The body text of a .docx from its word/document.xml, with the list
// styles of its word/numbering.xml (null when it has none).
Reading readXml(GsfInput *documentXml, GsfInput *numberingXml);
// The list styles of a word/numbering.xml, by the number its paragraphs
// give them.
QHash<int, ListStyle> readXmlLists(GsfInput *numberingXml);

// Where both readers write: a CR ends each paragraph; a page or column
// break starts a new line only where the paragraph goes on after it, as
// one paragraph gives one line whatever page it starts on.
class CardText
{
public:
    explicit CardText(QString &text) : m_text(text) {}
    bool full() const { return m_text.size() > wordfilter::CardLimit; }
    // The text, for appending characters to it; a break waiting for them
    // comes first.
    QString &text() { return m_breakWaits ? withBreak() : m_text; }
    void pageBreak();
    void endParagraph() { m_breakWaits = false; m_text.append(u'\r'); }

private:
    QString &withBreak();
    QString &m_text;
    bool m_breakWaits = false;
};

// An attribute of the element at hand by its local name, whichever of
// Word's namespaces it has; empty when it has none.
QStringView attribute(const QXmlStreamReader &xml, QStringView name);

} // namespace wordtext
