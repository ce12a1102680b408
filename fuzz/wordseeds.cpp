// Writes the seeds the Word fuzz targets start from, into OUT:
//   OUT/wordtext    the documents built below, and every .docx given or
//                   built repacked with its entries stored, so that byte
//                   changes land in the markup rather than in deflated data;
//   OUT/wordxml     each .docx's document, numbering and styles parts;
//   OUT/wordbinary  each .doc's WordDocument and table streams.
// Usage: fuzz_wordseeds OUT [document...]
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>

#include "fuzz/wordcontainers.h"
#include "fuzz/wordseeds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstdio>

namespace {
struct GsfUnref {
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using Ref = std::unique_ptr<T, GsfUnref>;

using Entries = QList<QPair<QByteArray, QByteArray>>;

QByteArray contentOf(GsfInput *input)
{
    QByteArray bytes(qsizetype(gsf_input_size(input)), Qt::Uninitialized);
    if (!bytes.isEmpty() && !gsf_input_read(input, size_t(bytes.size()), reinterpret_cast<guint8 *>(bytes.data())))
        return {};
    return bytes;
}

// Every stream of a container, by its path, folders first.
void collect(GsfInfile *container, const QByteArray &prefix, Entries &entries)
{
    for (int i = 0; i < gsf_infile_num_children(container); ++i) {
        const QByteArray path = prefix + gsf_infile_name_by_index(container, i);
        Ref<GsfInput> child(gsf_infile_child_by_index(container, i));
        if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0)
            collect(GSF_INFILE(child.get()), path + '/', entries);
        else
            entries.append({path, contentOf(child.get())});
    }
}

// The streams of a compound file or the entries of a ZIP archive; empty
// when the file is neither.
Entries entriesOf(const QByteArray &file, bool *zip)
{
    Ref<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), file.size(), FALSE));
    *zip = file.startsWith("PK");
    Ref<GsfInfile> container(*zip ? gsf_infile_zip_new(input.get(), nullptr)
                                  : gsf_infile_msole_new(input.get(), nullptr));
    Entries entries;
    if (container)
        collect(container.get(), {}, entries);
    return entries;
}

QByteArray entry(const Entries &entries, const char *path)
{
    for (const auto &[name, data] : entries) {
        if (name == path)
            return data;
    }
    return {};
}

bool has(const Entries &entries, const char *path)
{
    for (const auto &[name, data] : entries) {
        if (name == path)
            return true;
    }
    return false;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "fuzz_wordseeds: cannot write %s\n", qPrintable(path));
    return false;
}

// The forms of one document that the three targets take, named after it.
bool writeForms(const QDir &out, const QString &name, const QByteArray &file)
{
    bool zip = false;
    const Entries entries = entriesOf(file, &zip);
    if (zip && has(entries, "word/document.xml")) {
        const QByteArray parts = entry(entries, "word/document.xml") + '\0' + entry(entries, "word/numbering.xml")
            + '\0' + entry(entries, "word/styles.xml");
        return write(out.filePath(QStringLiteral("wordtext/%1-stored.docx").arg(name)),
                     wordcontainers::storedZip(entries))
            && write(out.filePath(QStringLiteral("wordxml/") + name), parts);
    }
    if (!zip && has(entries, "WordDocument")) {
        const QByteArray wordDocument = entry(entries, "WordDocument");
        const bool tableOne =
            wordDocument.size() >= 12 && (qFromLittleEndian<quint16>(wordDocument.constData() + 0x0A) & 0x0200);
        const QByteArray table = entry(entries, tableOne ? "1Table" : "0Table");
        return write(out.filePath(QStringLiteral("wordbinary/%1").arg(name)),
                     wordDocument + "\n--table--\n" + table);
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_wordseeds OUT [document...]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const char *folder : {"wordtext", "wordxml", "wordbinary"}) {
        if (!out.mkpath(QLatin1StringView(folder)))
            return 1;
    }
    bool ok = true;
    for (const auto &[name, bytes] : wordseeds::builtDocuments()) {
        ok = write(out.filePath(QStringLiteral("wordtext/") + name), bytes) && ok;
        ok = writeForms(out, QFileInfo(name).completeBaseName(), bytes) && ok;
    }
    for (int i = 2; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz_wordseeds: cannot read %s\n", argv[i]);
            ok = false;
            continue;
        }
        ok = writeForms(out, QFileInfo(file).completeBaseName(), file.readAll()) && ok;
    }
    return ok ? 0 : 1;
}
