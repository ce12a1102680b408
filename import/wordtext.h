#pragma once

#include <QByteArray>
#include <QString>

// The text of a Word document as its author wrote it: read from the
// structure of a compound-file .doc or of a .docx, and by the byte filter
// from anything else. Paragraph ends and line breaks come out as CR, tabs
// as tabs; a text longer than a card holds stops one character past the
// card's limit, which tells that it was longer.
namespace wordtext {

struct Extract {
    enum class Source { ByteFilter, Binary, Xml };
    Source source = Source::ByteFilter;
    QString text;
    // Why the document could not be read in full; empty when it could.
    QString problem;
};

Extract extract(const QByteArray &file);

// A ZIP archive holding word/document.xml.
bool isWordXmlFile(const QString &path);

} // namespace wordtext
