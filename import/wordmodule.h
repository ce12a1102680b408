#pragma once

#include "import/wordtext.h"

#include <QtPlugin>

// What the module of Word readers offers the program. The readers need
// libgsf, which brings GLib, GObject and libxml2 into the process; most runs
// import no Word document, so the program loads the module the first time
// a document needs it (wordloader.h).
namespace wordtext {

class Readers
{
public:
    virtual ~Readers() = default;
    virtual Extract extract(const QByteArray &file) const = 0;
    virtual bool isWordXmlFile(const QString &path) const = 0;
};

} // namespace wordtext

// Raised with every change to Readers or to Extract, so that a module left
// over from another build is refused instead of called.
#define PINAFILE_WORDREADERS_IID "org.pinafile.Pinafile.WordReaders/1"
Q_DECLARE_INTERFACE(wordtext::Readers, PINAFILE_WORDREADERS_IID)
