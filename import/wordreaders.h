#pragma once

// The two structured readers behind wordtext::extract.
#include "import/gsfobjects.h"

#include "import/wordfilter.h"
#include "import/wordlists.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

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

// One numbering of a .docx, as paragraphs name it: its list style, the
// abstract list whose counters it shares with the other numberings of that
// list, the levels it starts again at another number the first time it is
// used, and the levels that paragraph styles are tied to.
struct XmlList {
    ListStyle style;
    int counters = 0;
    std::array<std::optional<int>, ListLevels> startsAgainAt;
    QHash<QString, int> styleLevels;
};

// The numbering a paragraph style gives its paragraphs, itself or through
// the styles it is based on: the numbering (0: none) and the level (-1:
// none given).
struct StyleNumbering {
    int list = 0;
    int level = -1;
};

// The main text of a compound-file Word document (the container holds a
// WordDocument stream).
Reading readBinary(GsfInfile *compound, GsfInput *wordDocument);
// The body text of a .docx from its word/document.xml, with the list
// styles of its word/numbering.xml and the paragraph styles of its
// word/styles.xml (either null when it has none).
Reading readXml(GsfInput *documentXml, GsfInput *numberingXml, GsfInput *stylesXml = nullptr);
// The whole of a small part of a .docx; none when it is empty, larger than
// `limit` or cannot be unpacked.
std::optional<QByteArray> readPart(GsfInput *input, gsf_off_t limit);
// The numberings of a word/numbering.xml, by the number paragraphs give
// them.
QHash<int, XmlList> readXmlLists(GsfInput *numberingXml);
// The numbering of each paragraph style of a word/styles.xml that has one,
// by the style's identifier.
QHash<QString, StyleNumbering> readXmlStyles(GsfInput *stylesXml);

// Where both readers write: a CR ends each paragraph; a page or column
// break starts a new line only where the paragraph goes on after it, as
// one paragraph gives one line whatever page it starts on.
class CardText
{
public:
    explicit CardText(QString &text) : m_text(text) {}
    // One character past the limit tells that the text was longer.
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

// Cuts a reader's text to one character past a card's limit: text is
// added in blocks, and the last may overshoot.
inline void cutToCard(QString &text)
{
    if (text.size() > wordfilter::CardLimit + 1)
        text.truncate(wordfilter::CardLimit + 1);
}

// An attribute of the element at hand by its local name, whichever of
// Word's namespaces it has; empty when it has none.
QStringView attribute(const QXmlStreamReader &xml, QStringView name);

} // namespace wordtext
