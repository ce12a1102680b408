// Loading and writing a full register, each beside the least any program
// must do for the same bytes: read and decode them, or write them durably.
// A register of about 100 MB, in both its shapes, is opened, searched and
// printed in the window, and its memory compared with the file's size; its
// search is timed beside a case-insensitive scan of its bytes.
#include "app/app.h"
#include "benchdata.h"
#include "browser/mainwin.h"
#include "print/cardprinting.h"
#include "ratios.h"
#include "search/cardsearch.h"
#include "platform/toolkit.h"
#include "store/cardstore.h"
#include "store/cardstring.h"
#include "store/filecodes.h"
#include "store/macroman.h"
#include "store/register.h"
#include "store/registerfile.h"
#include "store/registermerge.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using benchdata::readFile;
using benchdata::registerPath;
using benchdata::scratch;

void Load(benchmark::State &state)
{
    const QString path = registerPath();
    CardStore store;
    for (auto _ : state) {
        if (!store.fill(registerfile::split(readFile(path))))
            state.SkipWithError("register does not fit");
        // The window shows one card at once.
        benchmark::DoNotOptimize(store.Post[store.Poster].constData());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void LoadFloor(benchmark::State &state)
{
    const QString path = registerPath();
    for (auto _ : state) {
        const QString text = macroman::decode(readFile(path));
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void Write(benchmark::State &state)
{
    CardStore store;
    if (!store.fill(benchdata::cardStrings()))
        state.SkipWithError("more cards than a register holds");
    const FileItem item(scratch().filePath(QStringLiteral("Written")));
    const FileCodes codes{filecodes::RegisterType, filecodes::Creator};
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = registerfile::serialize(store);
        const Result<> written = item.writeAll(bytes, codes);
        if (!written)
            state.SkipWithError(qPrintable(written.error()));
        size = bytes.size();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// The whole save the window makes: one card changed, the bytes written
// atomically, the replaced file kept as a previous version and old ones
// thinned out. Each save changes a card, so every version holds a card no
// other file holds and stays: the versions pile up towards the cap, as
// they do for a user who edits one card after another.
void SaveRegister(benchmark::State &state)
{
    const QString path = scratch().filePath(QStringLiteral("Saved"));
    Register reg{PreviousVersions(scratch().filePath(QStringLiteral("versions")))};
    reg.setPath(path);
    reg.adoptUnwritten({path, registerfile::split(benchdata::registerBytes()), {}, {}});
    // Counted across repetitions: a headline used again would make the
    // versions that held it removable, and they would never reach the cap.
    static int round = 0;
    for (auto _ : state) {
        // Card 1 exists: storing it again is never refused.
        (void)reg.storeCard({1, QStringLiteral("Changed %1").arg(++round), QStringLiteral("text"), true});
        const Result<> written = reg.write();
        if (!written)
            state.SkipWithError(qPrintable(written.error()));
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

QByteArray bytesOf(const QList<QString> &cards)
{
    QByteArray bytes;
    for (const QString &cardString : cards)
        bytes += macroman::encode(cardString) + '\r';
    return bytes;
}

// One side's 100 changes: texts changed, 15 cards removed from
// `firstRemoved` on, 15 new cards.
QList<QString> edited(QList<QString> cards, const QList<int> &changed, int firstRemoved, const QString &tag)
{
    for (const int i : changed)
        cards[i] += tag;
    cards.remove(firstRemoved, 15);
    for (int k = 0; k < 15; ++k)
        cards.append(tag + QString::number(k) + card::Delta + QStringLiteral("new"));
    return cards;
}

// Reload with a merge: both files parsed, the window's cards taken from a
// store freshly filled (so undecoded, as after a load) and merged. Each side
// makes 100 changes to the full register; ten texts are changed on both.
void MergeRegister(benchmark::State &state)
{
    const QList<QString> base = benchdata::cardStrings();
    QList<int> mineChanged, theirsChanged;
    for (int k = 0; k < 70; ++k)
        mineChanged.append(9 * k);
    for (int k = 0; k < 60; ++k)
        theirsChanged.append(9 * k + 4);
    theirsChanged += mineChanged.first(10);
    const QByteArray baseBytes = bytesOf(base);
    const QByteArray mineBytes = bytesOf(edited(base, mineChanged, 700, QStringLiteral(" mine")));
    const QByteArray theirsBytes = bytesOf(edited(base, theirsChanged, 800, QStringLiteral(" theirs")));
    CardStore store;
    for (auto _ : state) {
        // A few hundred cards, well within a register: never refused.
        (void)store.fill(registerfile::split(mineBytes));
        const registermerge::Result merged = registermerge::merge(
            registerfile::parse(baseBytes), registermerge::liveCards(store), registerfile::parse(theirsBytes));
        if (merged.report.keptTwice.size() != 10 || merged.report.changed.size() != 60)
            state.SkipWithError("the merge did not find the changes made");
        benchmark::DoNotOptimize(merged.cards.constData());
    }
}

// Write, fsync and rename, with nothing around them.
bool plainWrite(const QByteArray &bytes, const QByteArray &temporary, const QByteArray &target)
{
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && ::rename(temporary.constData(), target.constData()) == 0;
}

void WriteFloor(benchmark::State &state)
{
    const QByteArray bytes = benchdata::registerBytes();
    const QByteArray target = QFile::encodeName(scratch().filePath(QStringLiteral("Plain")));
    const QByteArray temporary = target + ".new";
    for (auto _ : state) {
        if (!plainWrite(bytes, temporary, target))
            state.SkipWithError("plain write failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The floor plus a sync of the folder, which makes the rename itself durable.
void WriteFloorSyncedFolder(benchmark::State &state)
{
    const QByteArray bytes = benchdata::registerBytes();
    const QByteArray folder = QFile::encodeName(scratch().path());
    const QByteArray target = QFile::encodeName(scratch().filePath(QStringLiteral("Plain")));
    const QByteArray temporary = target + ".new";
    for (auto _ : state) {
        if (!plainWrite(bytes, temporary, target))
            state.SkipWithError("plain write failed");
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

bool syncFolder(const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool synced = ::fsync(dir) == 0;
    return ::close(dir) == 0 && synced;
}

// The least a durable save that keeps the file it replaces must do: the
// synced floor, plus a second name for the old file in another folder and
// a sync of that folder. The oldest second names are removed untimed, as
// many as are made, so the folder stays the same size.
void WriteFloorKeepingOld(benchmark::State &state)
{
    const QByteArray bytes = benchdata::registerBytes();
    const QByteArray folder = QFile::encodeName(scratch().path());
    const QByteArray keptFolder = QFile::encodeName(scratch().filePath(QStringLiteral("kept")));
    const QByteArray target = QFile::encodeName(scratch().filePath(QStringLiteral("PlainKept")));
    const QByteArray temporary = target + ".new";
    ::mkdir(keptFolder.constData(), 0755);
    if (!plainWrite(bytes, temporary, target))
        state.SkipWithError("plain write failed");
    constexpr int Kept = 64;
    const auto keptName = [&](long long round) { return keptFolder + '/' + QByteArray::number(round % Kept); };
    long long round = 0;
    for (auto _ : state) {
        const QByteArray kept = keptName(++round);
        if (round > Kept) {
            state.PauseTiming();
            ::unlink(kept.constData());
            state.ResumeTiming();
        }
        if (::link(target.constData(), kept.constData()) != 0 || !syncFolder(keptFolder)
            || !plainWrite(bytes, temporary, target) || !syncFolder(folder))
            state.SkipWithError("write keeping the old file failed");
    }
    for (long long left = std::max(1LL, round - Kept + 1); left <= round; ++left)
        ::unlink(keptName(left).constData());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Resident memory of this process, in bytes: now, and the peak since the
// last reset.
qint64 residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

MainWin *window()
{
    static MainWin *main = [] {
        MainWin *m = static_cast<MainWin *>(static_cast<App *>(QCoreApplication::instance())->mainWindow()->widget());
        m->show();
        return m;
    }();
    return main;
}

// What a register of about 100 MB costs in the window beyond the file's
// size: opening it, the first search, and printing every card to a PDF
// file. Each figure is the peak of this process's resident memory during
// that step, less what it held before the register was opened (as a bare
// window would), divided by the file's size. Printing is measured apart,
// as it takes minutes.
struct LargeRise {
    double opened = 0, searched = 0, printed = 0;
};
std::map<benchdata::LineEnds, LargeRise> largeRises;

class LargeRegisterSteps
{
public:
    explicit LargeRegisterSteps(benchdata::LineEnds ends)
        : m_path(benchdata::largeRegisterPath(ends))
    {
        // Nothing of an earlier register, nor memory freed, counts as before.
        m_main->LoadRegister(FileItem(registerPath()));
        ::malloc_trim(0);
        m_before = residentBytes("VmRSS:");
    }

    bool open()
    {
        m_main->LoadRegister(FileItem(m_path));
        return m_main->reg().cards().PostCnt == 999;
    }
    void search() { m_main->findChild<CardSearch *>()->FunctionSearch(QStringLiteral("GARLIC")); }
    void printAll()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(scratch().filePath(QStringLiteral("all-cards.pdf")));
        m_main->findChild<CardPrinting *>()->printOn(printer, 3);
    }

    // The peak during `work` beyond the memory before the open, in files.
    template<typename Work>
    double rise(Work work)
    {
        resetPeak();
        work();
        return double(residentBytes("VmHWM:") - m_before) / double(QFileInfo(m_path).size());
    }

private:
    MainWin *m_main = window();
    QString m_path;
    qint64 m_before = 0;
};

void LargeRegisterMemory(benchmark::State &state, benchdata::LineEnds ends)
{
    LargeRise &rise = largeRises[ends];
    for (auto _ : state) {
        LargeRegisterSteps steps(ends);
        bool opened = false;
        rise.opened = steps.rise([&] { opened = steps.open(); });
        if (!opened) {
            state.SkipWithError("the large register did not open");
            return;
        }
        rise.searched = steps.rise([&] { steps.search(); });
    }
    state.counters["opened"] = rise.opened;
    state.counters["searched"] = rise.searched;
}

void LargePrintMemory(benchmark::State &state, benchdata::LineEnds ends)
{
    LargeRise &rise = largeRises[ends];
    for (auto _ : state) {
        LargeRegisterSteps steps(ends);
        if (!steps.open()) {
            state.SkipWithError("the large register did not open");
            return;
        }
        rise.printed = steps.rise([&] { steps.printAll(); });
    }
    state.counters["printed"] = rise.printed;
}

// A search of the large register beside the least a search that ignores
// letter case must do: fold every byte and look for the word in them.
const char SearchedWord[] = "Mustard"; // in no card, so both read every byte

const CardStore &largeStore()
{
    static const CardStore store = [] {
        CardStore s;
        if (!s.fill(registerfile::split(readFile(benchdata::largeRegisterPath()))))
            qFatal("the large register holds more cards than a register can");
        return s;
    }();
    return store;
}

void SearchLarge(benchmark::State &state)
{
    const CardStore &store = largeStore();
    const QString word = QString::fromLatin1(SearchedWord);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.slotsContaining(word).size());
}

void ScanLarge(benchmark::State &state)
{
    const QByteArray bytes = readFile(benchdata::largeRegisterPath());
    QByteArray word;
    macroman::foldCase(QString::fromLatin1(SearchedWord), &word);
    const QByteArrayMatcher matcher(word);
    QByteArray block;
    constexpr qsizetype BlockSize = 64 * 1024;
    for (auto _ : state) {
        qsizetype found = 0;
        for (qsizetype at = 0; at < bytes.size(); at += BlockSize - word.size()) {
            macroman::foldCase(QByteArrayView(bytes).sliced(at, std::min(BlockSize, bytes.size() - at)), &block);
            found += matcher.indexIn(block) >= 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}

// Other work on the machine and disk latency vary from moment to moment:
// repeat, interleave, and compare medians (and the fastest runs).
double fastest(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

void repeated(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", fastest);
}

void repeatedOnDisk(benchmark::internal::Benchmark *b)
{
    repeated(b);
    b->UseRealTime()->MinTime(0.5);
}

BENCHMARK(Load)->Apply(repeated)->MinTime(0.2);
BENCHMARK(LoadFloor)->Apply(repeated)->MinTime(0.2);
BENCHMARK(Write)->Apply(repeatedOnDisk);
BENCHMARK(SaveRegister)->Apply(repeatedOnDisk);
BENCHMARK(WriteFloor)->Apply(repeatedOnDisk);
BENCHMARK(WriteFloorSyncedFolder)->Apply(repeatedOnDisk);
BENCHMARK(WriteFloorKeepingOld)->Apply(repeatedOnDisk);
BENCHMARK(MergeRegister)->Apply(repeated)->MinTime(0.2);
BENCHMARK(SearchLarge)->Apply(repeated)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanLarge)->Apply(repeated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeRegisterMemory, cr, benchdata::LineEnds::CR)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeRegisterMemory, lf, benchdata::LineEnds::LF)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargePrintMemory, cr, benchdata::LineEnds::CR)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargePrintMemory, lf, benchdata::LineEnds::LF)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!ratios::initialize(argc, argv))
        return 1;
    if (!scratch().isValid())
        qFatal("cannot create a scratch folder beside the benchmark");
    // The large register is measured in the window, headless and with
    // preferences of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(scratch().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch().filePath(QStringLiteral("config"))));
    App app(argc, argv);
    std::printf("register: %d cards, %lld bytes\n", int(benchdata::cardStrings().size()),
                static_cast<long long>(benchdata::registerBytes().size()));

    ratios::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    ratios::print(reporter, "load", "floor", "Load", "LoadFloor", 2.0);
    ratios::print(reporter, "write", "floor", "Write", "WriteFloor", 1.5);
    // Our save also syncs the folder; this floor does the same.
    ratios::print(reporter, "write", "floor with folder sync", "Write", "WriteFloorSyncedFolder", 1.5);
    // With the previous version kept (a link before the rename) and the
    // thinning after it: a listing of the versions folder, the new
    // version's cards read, the register's digested, the index rewritten.
    ratios::print(reporter, "save with versions", "floor", "SaveRegister", "WriteFloor", 1.5);
    ratios::print(reporter, "save with versions", "floor with folder sync", "SaveRegister", "WriteFloorSyncedFolder",
               1.5);
    ratios::print(reporter, "save with versions", "floor keeping the old file", "SaveRegister",
                  "WriteFloorKeepingOld", 0);
    if (const auto median = reporter.realTimes.find("median"); median != reporter.realTimes.end()) {
        if (const auto merge = median->second.find("MergeRegister"); merge != median->second.end())
            std::printf("merge of 999 cards with 100 changes a side: %.2f ms (goal < 50 ms)%s\n",
                        merge->second / 1000.0, merge->second < 50'000.0 ? "" : "  MISSED");
    }
    ratios::print(reporter, "search of the 100 MB register", "case-insensitive scan of its bytes", "SearchLarge",
                  "ScanLarge", 2.0);
    const auto goal = [](double rise) { return rise <= 0 ? " (not run)" : rise <= 1.3 ? "" : " MISSED"; };
    for (const auto &[ends, rise] : largeRises) {
        std::printf("100 MB register (%s line ends), peak beyond the window before it / file size, goal <= 1.3: "
                    "open %.2f%s, first search %.2f%s, printing every card %.2f%s\n",
                    ends == benchdata::LineEnds::CR ? "CR" : "LF", rise.opened, goal(rise.opened), rise.searched,
                    goal(rise.searched), rise.printed, goal(rise.printed));
    }
    return 0;
}
