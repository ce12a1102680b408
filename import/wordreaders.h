#pragma once

// The two structured readers behind wordtext::extract.
#include "import/gsfobjects.h"

#include <QString>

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
// The body text of a .docx from its word/document.xml.
Reading readXml(GsfInput *documentXml);

} // namespace wordtext
