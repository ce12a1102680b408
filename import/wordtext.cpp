#include "import/gliblog.h"
#include "import/gsfobjects.h"
#include "import/wordreaders.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>

#include "import/wordfilter.h"
#include "import/wordtext.h"

#include <QCoreApplication>
#include <QFile>

namespace wordtext {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("wordtext", text);
}

QString takeMessage(GError *error)
{
    const QString message = error ? QString::fromUtf8(error->message) : tr("unknown reason");
    if (error)
        g_error_free(error);
    return message;
}

Extract byBytes(const QByteArray &file, const QString &problem = {})
{
    Extract e;
    e.text = wordfilter::byteFilter(file);
    if (!problem.isEmpty())
        e.problem = tr("%1 The card holds the text found by reading the file byte by byte.").arg(problem);
    return e;
}

Extract fromReading(const QByteArray &file, Reading reading, Extract::Source source)
{
    // The readers stop once the card is full, but a block or a piece of
    // markup may take them further.
    reading.text.truncate(wordfilter::CardLimit + 1);
    switch (reading.outcome) {
    case Reading::Outcome::Read:
        break;
    case Reading::Outcome::Unsupported:
        return byBytes(file);
    case Reading::Outcome::Protected:
        return {source, QString(), tr("%1 Nothing was imported.").arg(reading.reason)};
    case Reading::Outcome::Damaged:
        // What a damaged .docx yields before the damage is real text;
        // a damaged .doc's pieces may not be.
        if (source == Extract::Source::Binary)
            return byBytes(file, tr("It is damaged: %1").arg(reading.reason));
        return {source, reading.text,
                tr("It is damaged: %1 The card holds the text before the damage.").arg(reading.reason)};
    }
    return {source, reading.text, QString()};
}

// Office keeps a document it encrypted with a password, .docx or not, in
// a compound file of these two streams and no other text.
bool isEncryptedPackage(GsfInfile *compound)
{
    return child(compound, "EncryptedPackage") && child(compound, "EncryptionInfo");
}

Extract fromCompound(const QByteArray &file, GsfInput *input, const GLibMessages &log)
{
    GError *error = nullptr;
    const GsfRef<GsfInfile> compound(gsf_infile_msole_new(input, &error));
    if (!compound)
        return byBytes(file, tr("Its compound-file structure is damaged (%1).").arg(takeMessage(error)));
    const GsfRef<GsfInput> wordDocument = child(compound.get(), "WordDocument");
    if (wordDocument)
        return fromReading(file, readBinary(compound.get(), wordDocument.get()), Extract::Source::Binary);
    // Found in the compound file, as a .doc is: no ZIP reader saw it, and a
    // drop that asks the file on disk must hear the same.
    if (isEncryptedPackage(compound.get()))
        return fromReading(file, {Reading::Outcome::Protected, QString(), tr("It is protected with a password.")},
                           Extract::Source::Binary);
    // The library drops a stream whose stated size the file cannot hold,
    // and says so; a table stream without its text stream is Word's too.
    if (!log.messages().isEmpty() || child(compound.get(), "1Table") || child(compound.get(), "0Table"))
        return byBytes(file, tr("It is damaged: Its text stream cannot be read."));
    return byBytes(file, tr("It is a compound file without a Word document inside."));
}

Extract fromZip(const QByteArray &file, GsfInput *input)
{
    GError *error = nullptr;
    const GsfRef<GsfInfile> zip(gsf_infile_zip_new(input, &error));
    if (!zip)
        return byBytes(file, tr("Its ZIP structure is damaged (%1).").arg(takeMessage(error)));
    const GsfRef<GsfInput> document(gsf_infile_child_by_vname(zip.get(), "word", "document.xml", nullptr));
    if (!document)
        return byBytes(file, tr("It is a ZIP archive without a Word document inside."));
    // Word and other writers keep the list and paragraph styles under these
    // names.
    const GsfRef<GsfInput> numbering(gsf_infile_child_by_vname(zip.get(), "word", "numbering.xml", nullptr));
    const GsfRef<GsfInput> styles(gsf_infile_child_by_vname(zip.get(), "word", "styles.xml", nullptr));
    return fromReading(file, readXml(document.get(), numbering.get(), styles.get()), Extract::Source::Xml);
}
} // namespace

QString &CardText::withBreak()
{
    m_breakWaits = false;
    return m_text.append(u'\r');
}

void CardText::pageBreak()
{
    m_breakWaits = !m_text.isEmpty() && !m_text.endsWith(u'\r');
}

Extract extract(const QByteArray &file)
{
    const wordfilter::Container container = wordfilter::containerOf(file);
    if (container == wordfilter::Container::None)
        return byBytes(file);
    const GLibMessages log;
    const GsfRef<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), file.size(), FALSE));
    Extract e = container == wordfilter::Container::Compound ? fromCompound(file, input.get(), log)
                                                             : fromZip(file, input.get());
    // What the library said belongs with the reason, not on standard error.
    if (const QString said = log.summary(); !said.isEmpty())
        e.problem = e.problem.isEmpty() ? said : e.problem + u' ' + said;
    return e;
}

bool isWordXmlFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || wordfilter::containerOf(file.read(4)) != wordfilter::Container::Zip)
        return false;
    file.close();
    // Only asked while a file is dragged: what the library says goes.
    const GLibMessages log;
    GError *error = nullptr;
    const GsfRef<GsfInput> input(gsf_input_stdio_new(QFile::encodeName(path).constData(), &error));
    if (!input) {
        takeMessage(error);
        return false;
    }
    const GsfRef<GsfInfile> zip(gsf_infile_zip_new(input.get(), &error));
    if (!zip) {
        takeMessage(error);
        return false;
    }
    return GsfRef<GsfInput>(gsf_infile_child_by_vname(zip.get(), "word", "document.xml", nullptr)) != nullptr;
}

} // namespace wordtext
