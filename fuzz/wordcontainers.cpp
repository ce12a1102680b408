#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile-zip.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include "fuzz/wordcontainers.h"

namespace wordcontainers {

namespace {
void write(GsfOutput *output, const QByteArray &data)
{
    gsf_output_write(output, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
    gsf_output_close(output);
    g_object_unref(output);
}

// Closes the container, then takes what it wrote to the memory sink.
QByteArray finish(GsfOutfile *container, GsfOutput *sink)
{
    gsf_output_close(GSF_OUTPUT(container));
    g_object_unref(container);
    const guint8 *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(gsf_output_size(sink)));
    g_object_unref(sink);
    return bytes;
}
} // namespace

QByteArray compound(const QList<QPair<QByteArray, QByteArray>> &streams)
{
    GsfOutput *sink = gsf_output_memory_new();
    GsfOutfile *ole = gsf_outfile_msole_new(sink);
    for (const auto &[name, data] : streams)
        write(gsf_outfile_new_child(ole, name.constData(), FALSE), data);
    return finish(ole, sink);
}

QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    GsfOutput *sink = gsf_output_memory_new();
    GsfOutfile *archive = gsf_outfile_zip_new(sink, nullptr);
    for (const auto &[path, data] : entries) {
        // Folders are containers of their own in the writer.
        QList<GsfOutfile *> folders{archive};
        const QList<QByteArray> parts = path.split('/');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            folders.append(GSF_OUTFILE(gsf_outfile_new_child(folders.last(), parts[i].constData(), TRUE)));
        write(gsf_outfile_new_child_full(folders.last(), parts.last().constData(), FALSE, "compression-level",
                                         GSF_ZIP_STORED, nullptr),
              data);
        while (folders.size() > 1) {
            gsf_output_close(GSF_OUTPUT(folders.last()));
            g_object_unref(folders.takeLast());
        }
    }
    return finish(archive, sink);
}

QList<QByteArrayView> split(QByteArrayView input, QByteArrayView separator, qsizetype count)
{
    QList<QByteArrayView> parts;
    while (parts.size() + 1 < count) {
        const qsizetype at = input.indexOf(separator);
        if (at < 0)
            break;
        parts.append(input.first(at));
        input = input.sliced(at + separator.size());
    }
    parts.append(input);
    return parts;
}

} // namespace wordcontainers
