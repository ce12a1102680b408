// Writes the seeds the Word fuzz targets start from, into OUT:
//   OUT/wordtext    the documents wordseeds.h builds, and every .docx given or
//                   built repacked with its entries stored, so that byte
//                   changes land in the markup rather than in deflated data;
//   OUT/wordxml     each .docx's document, numbering and styles parts;
//   OUT/wordbinary  each .doc's WordDocument and table streams.
// Usage: fuzz_wordseeds OUT [document...]
#include "fuzz/wordcontainers.h"
#include "fuzz/wordseeds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstdio>

namespace {
using Entries = QList<QPair<QByteArray, QByteArray>>;
// The fuzzers' -max_len.
constexpr qsizetype MaxLength = 100000;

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

// The forms of one document that the three targets take, named after it;
// none of a document whose streams are longer than the fuzzers read.
bool writeForms(const QDir &out, const QString &name, const QByteArray &file)
{
    const bool zip = file.startsWith("PK");
    const Entries entries = wordcontainers::entries(file);
    qsizetype size = 0;
    for (const auto &[path, data] : entries)
        size += data.size();
    if (size > MaxLength)
        return true;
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
