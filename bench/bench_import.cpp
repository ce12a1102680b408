// Importing the text of a 1 MB .docx and a 1 MB .doc, each beside the least
// any reader must do with the same library: open the container and read
// the streams that hold the text, without looking inside them. Each comes
// plain and formatted as word processors write: properties on every run
// and paragraph, every tenth paragraph numbered. Then the time and peak
// memory of each hostile file, against the bounds of 2 s and 300 MB.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>

#include "import/wordfilter.h"
#include "ratios.h"
#include "import/wordtext.h"
#include "support/wordfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// About a million characters in paragraphs of some fifty to a hundred
// letters, with accents, the same every run.
QStringList paragraphs()
{
    // Built once and shared by all four test files, so the plain and formatted versions carry the
    // same text.
    static const QStringList list = [] {
        QStringList result;
        const QString words[] = {QStringLiteral("kort"),   QStringLiteral("späckad"), QStringLiteral("anteckning"),
                                 QStringLiteral("café"),   QStringLiteral("register"), QStringLiteral("Åsa"),
                                 QStringLiteral("mötet"), QStringLiteral("the"),      QStringLiteral("card")};
        qsizetype total = 0;
        // A fixed seed makes each run draw the same words in the same order.
        quint32 seed = 12345;
        // Each paragraph adds its length plus one for its separator, which matches the CR that
        // ends each paragraph in the .doc. The loop stops once the count reaches a million, so the
        // last paragraph can pass that total a little.
        while (total < 1000 * 1000) {
            QString paragraph;
            // The word count uses the seed left by the previous paragraph: the first paragraph has
            // 8 + 12345 % 10 = 13 words. Every paragraph has 8 to 17 words.
            const int count = 8 + int(seed % 10);
            for (int i = 0; i < count; ++i) {
                // The seed advances once for each word, and the bits above the lowest 16 choose
                // one of the nine words.
                seed = seed * 1103515245u + 12345u;
                paragraph += words[(seed >> 16) % 9] + u' ';
            }
            total += paragraph.size() + 1;
            result.append(paragraph);
        }
        return result;
    }();
    return list;
}

const QByteArray &docxFile()
{
    static const QByteArray bytes = wordfiles::docx(wordfiles::paragraphsXml(paragraphs()));
    return bytes;
}

const QByteArray &docFile()
{
    // Paragraphs are joined with CRs and a final CR is added, so every paragraph ends in one.
    static const QByteArray bytes = wordfiles::doc(paragraphs().join(u'\r') + u'\r', true);
    return bytes;
}

const QByteArray &formattedDocxFile()
{
    static const QByteArray bytes = [] {
        QString body;
        const QStringList list = paragraphs();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Paragraphs 0, 10, 20 and so on point at list 1. Paragraphs 0, 5, 10 and so on are
            // bold, so every numbered paragraph is also bold.
            const QString numbered = i % 10 == 0
                ? QStringLiteral("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>")
                : QString();
            const QString bold = i % 5 == 0 ? QStringLiteral("<w:b/>") : QString();
            // One arg() call with three values fills %1, %2 and %3 in a single pass, so a value is
            // never scanned again for placeholders.
            body += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/>%1</w:pPr><w:r><w:rPr>"
                                   "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/>%2</w:rPr>"
                                   "<w:t xml:space=\"preserve\">%3</w:t></w:r></w:p>")
                        .arg(numbered, bold, list[i]);
        }
        // The second argument defines list 1, which all numbered paragraphs refer to: decimal
        // numbering from 1 on a single level.
        return wordfiles::docx(body, QStringLiteral("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">"
                                                    "<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
                                                    "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
                                                    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"));
    }();
    return bytes;
}

// The character properties come with each paragraph's piece, so this file
// also has as many pieces as paragraphs, as a document saved fast has.
const QByteArray &formattedDocFile()
{
    static const QByteArray bytes = [] {
        wordfiles::Doc spec;
        spec.fonts = {QStringLiteral("Times New Roman"), QStringLiteral("Symbol")};
        wordfiles::List numbered;
        numbered.levels = {{1, 0, QStringLiteral("\x00."), {}, 0}};
        spec.lists = {numbered};
        const QStringList list = paragraphs();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Every fifth paragraph's piece is bold, and the others are set to font 0, so every
            // piece carries some property.
            const QByteArray properties = i % 5 == 0 ? wordfiles::sprm::bold() : wordfiles::sprm::font(0);
            spec.pieces.append({list[i] + u'\r', true, properties});
            // Paragraphs that are not list items get empty paragraph properties.
            spec.paragraphs.append(i % 10 == 0 ? wordfiles::sprm::listItem(1, 0) : QByteArray());
        }
        return wordfiles::doc(spec);
    }();
    return bytes;
}

GsfInput *memoryInput(const QByteArray &bytes)
{
    // FALSE means the input does not free the buffer, so the QByteArray must outlive the input.
    // The static test files here do.
    return gsf_input_memory_new(reinterpret_cast<const guint8 *>(bytes.constData()), bytes.size(), FALSE);
}

// Returns the number of bytes read, 0 for an empty stream, or -1 as soon as a read fails. A stream
// of 150 KiB takes three reads: 64, 64 and 22 KiB.
qint64 readWhole(GsfInput *stream)
{
    // The bytes are thrown away, so one buffer shared by every call is enough.
    static std::vector<guint8> block(64 * 1024);
    qint64 total = 0;
    for (gsf_off_t left = gsf_input_size(stream); left > 0;) {
        const size_t length = size_t(std::min<gsf_off_t>(left, gsf_off_t(block.size())));
        if (!gsf_input_read(stream, length, block.data()))
            return -1;
        left -= gsf_off_t(length);
        total += qint64(length);
    }
    return total;
}

void import(benchmark::State &state, const QByteArray &file)
{
    for (auto _ : state) {
        // Times the whole path from file bytes to a card: the text extraction and then the card
        // filter.
        const wordfilter::Card card = wordfilter::toCard(wordtext::extract(file).text);
        // A card that is not filled, or that was cut, means the file was not read whole, and the
        // timing would not count.
        if (!card.filled || card.cut)
            state.SkipWithError("the document did not give a whole card");
        benchmark::DoNotOptimize(card.text.constData());
    }
    // Throughput is counted in file bytes, so an import and its floor on the same file can be
    // compared.
    state.SetBytesProcessed(state.iterations() * file.size());
}

void DocxImport(benchmark::State &state)
{
    import(state, docxFile());
}

// Opens the zip and reads all of word/document.xml without parsing it: the least any .docx reader
// has to do.
void docxFloor(benchmark::State &state, const QByteArray &file)
{
    for (auto _ : state) {
        GsfInput *input = memoryInput(file);
        GsfInfile *zip = gsf_infile_zip_new(input, nullptr);
        GsfInput *document = gsf_infile_child_by_vname(zip, "word", "document.xml", nullptr);
        // The text alone is about a million characters, so a shorter document.xml means the part
        // was not found or not read.
        if (readWhole(document) < 1000 * 1000)
            state.SkipWithError("document.xml could not be read");
        // Objects are released in the reverse order of their creation: the stream, then the zip,
        // then the memory input.
        g_object_unref(document);
        g_object_unref(zip);
        g_object_unref(input);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

void DocImport(benchmark::State &state)
{
    import(state, docFile());
}

// Reads the two streams the text is found through, the main stream and its table, without decoding
// either one.
void docFloor(benchmark::State &state, const QByteArray &file)
{
    for (auto _ : state) {
        GsfInput *input = memoryInput(file);
        GsfInfile *compound = gsf_infile_msole_new(input, nullptr);
        for (const char *name : {"WordDocument", "1Table"}) {
            GsfInput *stream = gsf_infile_child_by_name(compound, name);
            // An empty stream counts as a failure, as does a failed read.
            if (readWhole(stream) <= 0)
                state.SkipWithError("a stream could not be read");
            g_object_unref(stream);
        }
        g_object_unref(compound);
        g_object_unref(input);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

void DocxFloor(benchmark::State &state)
{
    docxFloor(state, docxFile());
}

void DocFloor(benchmark::State &state)
{
    docFloor(state, docFile());
}

void FormattedDocxImport(benchmark::State &state)
{
    import(state, formattedDocxFile());
}

void FormattedDocxFloor(benchmark::State &state)
{
    docxFloor(state, formattedDocxFile());
}

void FormattedDocImport(benchmark::State &state)
{
    import(state, formattedDocFile());
}

void FormattedDocFloor(benchmark::State &state)
{
    docFloor(state, formattedDocFile());
}

void repeated(benchmark::internal::Benchmark *b)
{
    // Seven repetitions of at least 0.3 s each, reported in milliseconds.
    b->Repetitions(7)->Unit(benchmark::kMillisecond)->MinTime(0.3);
}

// Each import is registered beside its floor, and main pairs them by these names to print the
// ratios.
BENCHMARK(DocxImport)->Apply(repeated);
BENCHMARK(DocxFloor)->Apply(repeated);
BENCHMARK(DocImport)->Apply(repeated);
BENCHMARK(DocFloor)->Apply(repeated);
BENCHMARK(FormattedDocxImport)->Apply(repeated);
BENCHMARK(FormattedDocxFloor)->Apply(repeated);
BENCHMARK(FormattedDocImport)->Apply(repeated);
BENCHMARK(FormattedDocFloor)->Apply(repeated);

struct Hostile {
    const char *name;
    QByteArray file;
    // Whether the import says why the card is not the whole document.
    bool explained = true;
};

// Builds the attributes w:a0="1", w:a1="1" and so on, all with different names, and closes the
// element.
QByteArray manyAttributes(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " w:a" + QByteArray::number(i) + "=\"1\"";
    return attributes + "/>";
}

// Files that cost a reader time or memory far beyond their size, made at the
// sizes they were first found at where making them takes seconds at most.
QList<Hostile> hostileFiles()
{
    // Every costly file starts with a paragraph of ordinary text before the part that costs.
    const QByteArray first = QByteArrayLiteral("<w:p><w:r><w:t>First</w:t></w:r></w:p>");
    const QByteArray doc = wordfiles::doc(QStringLiteral("Headline\rtext\r"), true);
    // The count is the number of times the middle piece is repeated. A one-byte "x" repeated 32 <<
    // 20 times makes a comment of 32 MiB, and the 6-byte "<w:x/>" repeated (128 << 20) / 6 times
    // makes about 128 MiB.
    return {
        {"comment of 32 MB", wordfiles::repeatedDocx(first + "<!--", "x", qint64(32) << 20, "-->")},
        {"comment of 512 MB", wordfiles::repeatedDocx(first + "<!--", "x", qint64(512) << 20, "-->")},
        {"element of 300,000 attributes", wordfiles::repeatedDocx(first + "<w:p", {}, 0, manyAttributes(300000))},
        {"25 M unclosed paragraphs", wordfiles::repeatedDocx(first, "<w:p>", 25 * 1000 * 1000, {})},
        // The card takes what fits, and the window says it was cut.
        {"text run of 256 MB",
         wordfiles::repeatedDocx(first + "<w:p><w:r><w:t>", "ten chars ", (qint64(256) << 20) / 10, "</w:t></w:r></w:p>"),
         false},
        {"128 MB of markup without text", wordfiles::repeatedDocx(first, "<w:x/>", (qint64(128) << 20) / 6, {})},
        // As much markup as the text found allows.
        {"a run of one character in each 35 bytes",
         wordfiles::repeatedDocx(first, "<w:x/><w:x/><w:r><w:t>a</w:t></w:r>", 2 * 1000 * 1000, {})},
        {"a run of one character in each 17 bytes, to the card's limit",
         wordfiles::repeatedDocx(first, "<w:r><w:t>a</w:t></w:r>", 2 * 1000 * 1000, {}), false},
        {"encrypted .docx", wordfiles::compound({{"EncryptionInfo", QByteArray(200, '\x04')},
                                                  {"EncryptedPackage", QByteArray(5000, '\x5A')}})},
        {".doc, text stream's size patched huge", wordfiles::withStreamSize(doc, "WordDocument", 0x7FFFFFF0)},
        {".doc, text stream's size patched small", wordfiles::withStreamSize(doc, "WordDocument", 3000)},
    };
}

// Returns the number after "field:" in /proc/self/status, in kB: the line "VmRSS:   51200 kB"
// gives 51200. Returns -1 when the file cannot be read or the field is missing.
qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Resets the process's high-water mark of resident memory to what it holds.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Processor time of the whole process in milliseconds, counting every thread.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

// The time on the clock, and the processor time, which other programs
// running beside do not inflate.
void measureHostileFiles()
{
    constexpr int Runs = 3;
    std::printf("\nhostile files: fastest of %d runs (clock, processor); memory is the peak above what the process "
                "held before\n",
                Runs);
    for (const Hostile &hostile : hostileFiles()) {
        // Over the runs the smallest clock and processor times are kept, together with the largest
        // peak.
        qint64 fastest = std::numeric_limits<qint64>::max();
        double fastestCpu = std::numeric_limits<double>::max();
        qint64 peak = 0;
        QString problem;
        for (int run = 0; run < Runs; ++run) {
            // Memory freed by earlier runs goes back first, or their reuse
            // would hide this run's.
            malloc_trim(0);
            resetPeak();
            // The peak is measured from what the process held before the extraction, so memory
            // held by earlier work is left out.
            const qint64 before = statusKb("VmRSS");
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = cpuMs();
            const wordtext::Extract extract = wordtext::extract(hostile.file);
            fastestCpu = std::min(fastestCpu, cpuMs() - cpuBefore);
            fastest = std::min(fastest, timer.elapsed());
            peak = std::max(peak, statusKb("VmHWM") - before);
            // Only the last run's problem text is kept for the report.
            problem = extract.problem;
        }
        // The 2 s bound is judged on processor time and the 300 MB bound on the peak in kB. A file
        // is also MISSED when its explanation does not match the expectation: an empty problem
        // where one is expected, or any problem for a file marked false.
        const bool missed = fastestCpu >= 2000 || peak >= 300 * 1024 || problem.isEmpty() == hostile.explained;
        // The printed problem text is cut to 160 characters.
        std::printf("%-40s %9lld bytes %6lld ms %6.0f ms %7.1f MB%s\n    %s\n", hostile.name,
                    static_cast<long long>(hostile.file.size()), static_cast<long long>(fastest), fastestCpu,
                    double(peak) / 1024, missed ? "  MISSED" : "", qPrintable(problem.left(160)));
    }
}
} // namespace

int main(int argc, char **argv)
{
    if (!ratios::initialize(argc, argv))
        return 1;
    // Counted the same way the paragraphs were built: each paragraph plus its separator.
    qsizetype characters = 0;
    for (const QString &paragraph : paragraphs())
        characters += paragraph.size() + 1;
    // Printing the sizes builds the two plain files here.
    std::printf("text: %lld characters; .docx %lld bytes; .doc %lld bytes\n", static_cast<long long>(characters),
                static_cast<long long>(docxFile().size()), static_cast<long long>(docFile().size()));

    ratios::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ratios::print(reporter, ".docx import", "floor", "DocxImport", "DocxFloor", 2.0);
    ratios::print(reporter, ".doc import", "floor", "DocImport", "DocFloor", 2.0);
    ratios::print(reporter, "formatted .docx import", "floor", "FormattedDocxImport", "FormattedDocxFloor", 2.0);
    ratios::print(reporter, "formatted .doc import", "floor", "FormattedDocImport", "FormattedDocFloor", 2.0);
    // The hostile files are measured after the benchmarks and the ratio report have run.
    measureHostileFiles();
    return 0;
}
