/*
 * Writes compound files and ZIP archives in memory through libgsf, and reads either back into
 * (path, bytes) pairs. Every GObject is dropped right after use, by Ref or by hand: write() closes
 * and drops each child, and finish() closes the container before copying the bytes out of the
 * memory sink, which goes last.
 */
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile-zip.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

#include "fuzz/wordcontainers.h"

#include <memory>

namespace wordcontainers {

namespace {
using Entries = QList<QPair<QByteArray, QByteArray>>;

// Deleter for Ref; skips null, so a failed constructor's result can still be held.
struct Unref {
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using Ref = std::unique_ptr<T, Unref>;

QByteArray contentOf(GsfInput *input)
{
    // Sized from the input's reported length; a failed read gives an empty array, and an input of
    // length zero skips the read.
    QByteArray bytes(qsizetype(gsf_input_size(input)), Qt::Uninitialized);
    if (!bytes.isEmpty() && !gsf_input_read(input, size_t(bytes.size()), reinterpret_cast<guint8 *>(bytes.data())))
        return {};
    return bytes;
}

// Every stream of a container, by its path.
void collect(GsfInfile *container, const QByteArray &prefix, Entries &entries)
{
    for (int i = 0; i < gsf_infile_num_children(container); ++i) {
        const QByteArray path = prefix + gsf_infile_name_by_index(container, i);
        const Ref<GsfInput> child(gsf_infile_child_by_index(container, i));
        // A child that is a container with a child count of zero or more is a folder: its streams
        // are named "folder/" plus their own names, so a ZIP's word/document.xml comes back under
        // that path.
        if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0)
            collect(GSF_INFILE(child.get()), path + '/', entries);
        else
            entries.append({path, contentOf(child.get())});
    }
}

// Takes over the child: after the write it is closed and its reference dropped, so the caller must
// not touch it again.
void write(GsfOutput *output, const QByteArray &data)
{
    gsf_output_write(output, size_t(data.size()), reinterpret_cast<const guint8 *>(data.constData()));
    gsf_output_close(output);
    g_object_unref(output);
}

// Closes the container, then takes what it wrote to the memory sink.
QByteArray finish(GsfOutfile *container, GsfOutput *sink)
{
    // Closing first makes the container finish writing its structure into the sink; the bytes are
    // copied before the sink, which owns them, is dropped.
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
        // For "word/document.xml" this makes one folder "word" and writes "document.xml" inside
        // it; the folders are then closed innermost first, leaving the archive at index 0 open for
        // the next entry.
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

Entries entries(const QByteArray &file)
{
    const Ref<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()), file.size(), FALSE));
    // A leading "PK" picks the ZIP reader, anything else the compound-file reader; if that reader
    // fails the container is null and nothing is found.
    const Ref<GsfInfile> container(file.startsWith("PK") ? gsf_infile_zip_new(input.get(), nullptr)
                                                         : gsf_infile_msole_new(input.get(), nullptr));
    Entries found;
    if (container)
        collect(container.get(), {}, found);
    return found;
}

QList<QByteArrayView> split(QByteArrayView input, QByteArrayView separator, qsizetype count)
{
    QList<QByteArrayView> parts;
    // Example: "a|b|c" with "|" and count 2 gives "a" and "b|c". With no separator, or a count of
    // 1 or less, the whole input is the single part, so the result is never empty.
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
