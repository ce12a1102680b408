#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile-zip.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include "support/wordfiles.h"

#include <QStringEncoder>
#include <QtEndian>

namespace wordfiles {

namespace {
constexpr quint32 TextOffset = 0x800;
constexpr int FibPairs = 93;

void put16(QByteArray &b, qsizetype at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

QByteArray append16(QByteArray b, quint16 v)
{
    b.resize(b.size() + 2);
    put16(b, b.size() - 2, v);
    return b;
}

QByteArray encoded(const QString &text, bool utf16)
{
    if (!utf16) {
        QStringEncoder encoder("windows-1252");
        return encoder.encode(text);
    }
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        put16(bytes, i * 2, text.at(i).unicode());
    return bytes;
}

// The file information block: fixed part, 14 shorts, 22 longs, 93 pairs.
QByteArray fib(quint32 ccpText, quint32 fcClx, quint32 lcbClx, bool encrypted)
{
    const qsizetype rgLw = 34 + 14 * 2 + 2;
    const qsizetype pairs = rgLw + 22 * 4 + 2;
    QByteArray b(pairs + FibPairs * 8 + 2, '\0');
    put16(b, 0, 0xA5EC);
    put16(b, 2, 0x00C1);
    put16(b, 0x0A, quint16(0x0200 | (encrypted ? 0x0100 : 0)));
    put16(b, 32, 14);
    put16(b, rgLw - 2, 22);
    put32(b, rgLw + 12, ccpText);
    put16(b, pairs - 2, FibPairs);
    put32(b, pairs + 33 * 8, fcClx);
    put32(b, pairs + 33 * 8 + 4, lcbClx);
    return b;
}

GsfOutput *memorySink()
{
    return gsf_output_memory_new();
}

QByteArray bytesOf(GsfOutput *sink)
{
    const auto *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(gsf_output_size(sink)));
}

void writeChild(GsfOutfile *container, const QByteArray &name, const QByteArray &data, bool folder = false)
{
    GsfOutput *child = gsf_outfile_new_child(container, name.constData(), folder);
    if (!folder)
        gsf_output_write(child, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
    gsf_output_close(child);
    g_object_unref(child);
}
} // namespace

QByteArray compound(const QList<QPair<QByteArray, QByteArray>> &streams)
{
    GsfOutput *sink = memorySink();
    GsfOutfile *ole = gsf_outfile_msole_new(sink);
    for (const auto &[name, data] : streams)
        writeChild(ole, name, data);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const QByteArray bytes = bytesOf(sink);
    g_object_unref(sink);
    return bytes;
}

QByteArray zip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    GsfOutput *sink = memorySink();
    GsfOutfile *archive = gsf_outfile_zip_new(sink, nullptr);
    for (const auto &[path, data] : entries) {
        // Folders are containers of their own in the writer.
        QList<GsfOutfile *> folders{archive};
        const QList<QByteArray> parts = path.split('/');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            folders.append(GSF_OUTFILE(gsf_outfile_new_child(folders.last(), parts[i].constData(), TRUE)));
        writeChild(folders.last(), parts.last(), data);
        while (folders.size() > 1) {
            gsf_output_close(GSF_OUTPUT(folders.last()));
            g_object_unref(folders.takeLast());
        }
    }
    gsf_output_close(GSF_OUTPUT(archive));
    g_object_unref(archive);
    const QByteArray bytes = bytesOf(sink);
    g_object_unref(sink);
    return bytes;
}

QByteArray doc(const Doc &spec)
{
    QList<Piece> pieces = spec.pieces;
    quint32 ccpText = 0;
    for (const Piece &piece : std::as_const(pieces))
        ccpText += quint32(piece.text.size());
    if (!spec.afterMainText.isEmpty())
        pieces.append({spec.afterMainText, false});

    QByteArray text;
    QByteArray cps;
    QByteArray pcds;
    quint32 cp = 0;
    for (const Piece &piece : std::as_const(pieces)) {
        const quint32 at = TextOffset + quint32(text.size());
        text += encoded(piece.text, piece.utf16);
        cps = append16(append16(cps, quint16(cp)), quint16(cp >> 16));
        cp += quint32(piece.text.size());
        quint32 fc = piece.utf16 ? at : (at * 2) | 0x40000000;
        if (spec.pieceOffsetPastEnd)
            fc += 0x100000;
        QByteArray pcd(8, '\0');
        put32(pcd, 2, fc);
        pcds += pcd;
    }
    cps = append16(append16(cps, quint16(cp)), quint16(cp >> 16));
    const QByteArray plc = cps + pcds;
    QByteArray clx(5, '\0');
    clx[0] = 0x02;
    put32(clx, 1, quint32(plc.size()));
    clx += plc;

    QByteArray wordDocument = fib(ccpText, 0, quint32(clx.size()), spec.encrypted);
    wordDocument.resize(TextOffset, '\0');
    wordDocument += text;
    if (spec.cutWordDocumentTo >= 0)
        wordDocument.truncate(spec.cutWordDocumentTo);
    const QByteArray table = spec.wrongTableStream ? QByteArrayLiteral("0Table") : QByteArrayLiteral("1Table");
    return compound({{QByteArrayLiteral("WordDocument"), wordDocument}, {table, clx}});
}

QByteArray doc(const QString &text, bool utf16)
{
    Doc spec;
    spec.pieces = {{text, utf16}};
    return doc(spec);
}

QByteArray docx(const QString &bodyXml)
{
    const QByteArray document =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                       "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
                       "<w:body>%1<w:sectPr/></w:body></w:document>")
            .arg(bodyXml)
            .toUtf8();
    const QByteArray types = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
    return zip({{QByteArrayLiteral("[Content_Types].xml"), types}, {QByteArrayLiteral("word/document.xml"), document}});
}

QString paragraphsXml(const QStringList &paragraphs)
{
    QString xml;
    for (const QString &paragraph : paragraphs)
        xml += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(paragraph.toHtmlEscaped());
    return xml;
}

} // namespace wordfiles
