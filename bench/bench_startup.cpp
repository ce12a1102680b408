// Start-up as a user sees it: from starting the program with a register to
// its window mapped and drawn, and the memory it took by then, beside two
// floors started the same way: a bare Qt window with one label, and a main
// window that reads the same register and shows its headlines in a popup
// and the first card in a text area. All run on a private Xvfb display, in
// rotating rounds, and are watched from outside: the benchmark sees the
// window appear through the X server and every drawing into it through the
// DAMAGE extension; no program is told it is being measured.
//
// Two times are taken: the first drawing into the mapped window, and the
// window settled, the last drawing before a quiet spell. Work put off until
// after the first paint shows in the second.
//
//   bench_startup [--rounds=N] [--program=PATH] [--large] [--libraries]
//
// --large opens a register of about 100 MB instead of the 999 short cards,
// in two shapes (the program's own CR line ends, and LF), and compares the
// peak memory with 1.3 times the file's size plus the bare window's.
// Every start is checked for the register file among the program's memory
// mappings ("maps file"). A start without a register at the end names the
// shared libraries Pinafile maps that the popup floor does not; --libraries
// lists all of them.
#include "benchdata.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRounds = 21;
constexpr int DefaultLargeRounds = 9;
constexpr int WarmUpRounds = 2;
constexpr auto Patience = std::chrono::seconds(30);
// No drawing for this long after the last one, and the window has settled.
// Shorter than half a second, when a text cursor first blinks.
constexpr auto QuietSpell = std::chrono::milliseconds(250);

struct Sample {
    double firstPaint = 0; // ms
    double settled = 0;    // ms
    double peakMegabytes = 0;
    double libraries = 0; // shared libraries mapped
    bool mapsRegister = false;
};

// The private X server, stopped on every way out.
pid_t displayServer = -1;

void stopDisplayServer()
{
    if (displayServer > 0) {
        ::kill(displayServer, SIGTERM);
        ::waitpid(displayServer, nullptr, 0);
        displayServer = -1;
    }
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    stopDisplayServer();
    std::exit(1);
}

// A display of our own, so that nothing else draws and no window manager
// takes part.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            fail("cannot make a pipe");
        const pid_t pid = ::fork();
        if (pid < 0)
            fail("cannot fork");
        if (pid == 0) {
            ::close(ready[0]);
            // It must not hold the benchmark's output open.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        displayServer = pid;
        ::close(ready[1]);
        std::string number;
        char c;
        while (::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty())
            fail("Xvfb did not start (install the xvfb package)");
        m_name = ":" + number;
    }

    ~VirtualDisplay() { stopDisplayServer(); }

    const std::string &name() const { return m_name; }

private:
    std::string m_name;
};

struct Paints {
    Clock::time_point first;
    Clock::time_point last;
};

// Watches the display for new top-level windows and the drawing into them
// once mapped.
class Watcher
{
public:
    explicit Watcher(const std::string &display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot connect to " + display);
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the display has no DAMAGE extension");
        m_damageEvent = damage->first_event;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    ~Watcher() { xcb_disconnect(m_connection); }

    // Waits until a window created from now on is mapped and drawn into,
    // then until nothing has been drawn into the mapped windows for the
    // quiet spell; nothing when either does not happen before the deadline
    // or `pid` ends first (it is then reaped).
    std::optional<Paints> waitForSettledWindow(pid_t pid, Clock::time_point deadline)
    {
        std::set<xcb_window_t> created;
        std::set<xcb_window_t> mapped;
        std::optional<Paints> paints;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
                const uint8_t type = event->response_type & 0x7F;
                if (type == XCB_CREATE_NOTIFY) {
                    // Asked for at once: the program needs several round
                    // trips between creating its window and drawing into it.
                    const xcb_window_t window = reinterpret_cast<xcb_create_notify_event_t *>(event)->window;
                    created.insert(window);
                    xcb_damage_create(m_connection, xcb_generate_id(m_connection), window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(m_connection);
                } else if (type == XCB_MAP_NOTIFY) {
                    const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                    if (created.count(window))
                        mapped.insert(window);
                } else if (type == XCB_UNMAP_NOTIFY) {
                    mapped.erase(reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window);
                } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                    const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                    // Emptied, so that the next drawing is reported too.
                    xcb_damage_subtract(m_connection, notify->damage, XCB_NONE, XCB_NONE);
                    xcb_flush(m_connection);
                    if (mapped.count(notify->drawable)) {
                        const Clock::time_point now = Clock::now();
                        if (!paints)
                            paints = Paints{now, now};
                        paints->last = now;
                    }
                }
            }
            if (xcb_connection_has_error(m_connection))
                fail("lost the display");
            const Clock::time_point now = Clock::now();
            if (paints && now - paints->last >= QuietSpell)
                return paints;
            if (now >= deadline || ::waitpid(pid, nullptr, WNOHANG) == pid)
                return std::nullopt;
            // Woken now and then to see whether the program still runs.
            const Clock::time_point wake =
                std::min({deadline, now + std::chrono::milliseconds(50), paints ? paints->last + QuietSpell : deadline});
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
            ::poll(&fd, 1, static_cast<int>(std::max<long long>(1, left.count())));
        }
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
};

// The peak resident memory of a running process, in MB.
double peakMegabytes(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The files a running process has mapped, each once.
std::set<std::string> mappedFiles(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    std::set<std::string> files;
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            files.insert(line.mid(slash).toStdString());
    }
    return files;
}

bool isSharedLibrary(const std::string &path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    return name.find(".so") != std::string::npos;
}

struct Program {
    std::string label;
    std::vector<std::string> arguments;
    std::vector<Sample> samples;
};

class Environment
{
public:
    Environment(const std::string &display, const QString &home)
    {
        // A session's runtime folder lives in memory (/run/user/ID): syncing
        // a file there costs nothing, unlike on the disk of the build.
        const QString runtime = m_memoryFolder.isValid() ? m_memoryFolder.path() : home + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_strings = {"DISPLAY=" + display,
                     "QT_QPA_PLATFORM=xcb",
                     "HOME=" + home.toStdString(),
                     "XDG_CONFIG_HOME=" + (home + QStringLiteral("/config")).toStdString(),
                     "XDG_RUNTIME_DIR=" + runtime.toStdString()};
        for (const char *name : {"PATH", "LANG", "LC_ALL", "FONTCONFIG_PATH"}) {
            if (const char *value = std::getenv(name))
                m_strings.push_back(std::string(name) + "=" + value);
        }
        for (std::string &s : m_strings)
            m_pointers.push_back(s.data());
        m_pointers.push_back(nullptr);
    }

    char **get() { return m_pointers.data(); }

private:
    QTemporaryDir m_memoryFolder{QStringLiteral("/dev/shm/bench-runtime-XXXXXX")};
    std::vector<std::string> m_strings;
    std::vector<char *> m_pointers;
};

// Starts the program, waits for its window to settle, and calls `inspect`
// with its process id before stopping it.
template<typename Inspect>
std::optional<Sample> startOnce(const std::vector<std::string> &arguments, Watcher &watcher, Environment &environment,
                                Inspect inspect)
{
    std::vector<std::string> copies = arguments;
    std::vector<char *> argv;
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.get());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        fail("cannot start " + arguments.front() + ": " + std::strerror(spawned));
    const std::optional<Paints> paints = watcher.waitForSettledWindow(pid, start + Patience);
    if (!paints) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    Sample sample;
    sample.peakMegabytes = peakMegabytes(pid);
    inspect(pid, sample);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto ms = [&](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - start).count(); };
    sample.firstPaint = ms(paints->first);
    sample.settled = ms(paints->last);
    return sample;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double fastest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

std::vector<double> values(const Program &program, double Sample::*field)
{
    std::vector<double> result;
    for (const Sample &sample : program.samples)
        result.push_back(sample.*field);
    return result;
}

// A goal of 0 prints the ratio for information only.
void printRatio(const std::string &what, const std::string &floor, double measured, double floorValue,
                double fastestRatio, double goal)
{
    const double ratio = floorValue > 0 ? measured / floorValue : 0;
    std::printf("  %-22s / %-24s = %.2fx", what.c_str(), floor.c_str(), ratio);
    if (goal > 0)
        std::printf(" (goal <= %.2fx", goal);
    else
        std::printf(" (no goal");
    if (fastestRatio > 0)
        std::printf("; fastest runs %.2fx", fastestRatio);
    std::printf(")%s\n", goal <= 0 || ratio <= goal ? "" : "  MISSED");
}

void printTimeRatio(const char *what, double Sample::*field, const Program &program, const Program &floor,
                    double goal)
{
    const std::vector<double> p = values(program, field);
    const std::vector<double> f = values(floor, field);
    printRatio(what, floor.label, median(p), median(f), fastest(f) > 0 ? fastest(p) / fastest(f) : 0, goal);
}

void runRounds(const std::vector<Program *> &programs, int rounds, Watcher &watcher, Environment &environment,
               const QString &registerPath)
{
    const std::string registerName = QFileInfo(registerPath).canonicalFilePath().toStdString();
    for (int round = -WarmUpRounds; round < rounds; ++round) {
        // Rotating which goes first evens out what the one before leaves.
        std::vector<Program *> order = programs;
        std::rotate(order.begin(), order.begin() + (round + WarmUpRounds) % int(order.size()), order.end());
        for (Program *p : order) {
            const std::optional<Sample> sample =
                startOnce(p->arguments, watcher, environment, [&](pid_t pid, Sample &s) {
                    for (const std::string &file : mappedFiles(pid)) {
                        s.mapsRegister = s.mapsRegister || file == registerName;
                        s.libraries += isSharedLibrary(file) ? 1 : 0;
                    }
                });
            if (!sample)
                fail(p->label + " ended or showed no settled window within " + std::to_string(Patience.count())
                     + " s");
            if (round >= 0)
                p->samples.push_back(*sample);
        }
    }
}

void printPrograms(const std::vector<Program *> &programs)
{
    std::printf("%-20s %15s %15s %9s %6s %10s\n", "medians (fastest)", "first paint ms", "settled ms", "peak MB",
                "libs", "maps file");
    for (const Program *p : programs) {
        const std::vector<double> first = values(*p, &Sample::firstPaint);
        const std::vector<double> settled = values(*p, &Sample::settled);
        const std::vector<double> peak = values(*p, &Sample::peakMegabytes);
        const long mapping = std::count_if(p->samples.begin(), p->samples.end(),
                                           [](const Sample &s) { return s.mapsRegister; });
        char firstText[32], settledText[32];
        std::snprintf(firstText, sizeof firstText, "%.1f (%.1f)", median(first), fastest(first));
        std::snprintf(settledText, sizeof settledText, "%.1f (%.1f)", median(settled), fastest(settled));
        std::printf("%-20s %15s %15s %9.1f %6.0f %4ld of %zu\n", p->label.c_str(), firstText, settledText,
                    median(peak), median(values(*p, &Sample::libraries)), mapping, p->samples.size());
    }
}

std::set<std::string> sharedLibraries(const std::vector<std::string> &arguments, Watcher &watcher,
                                      Environment &environment)
{
    std::set<std::string> libraries;
    const std::optional<Sample> sample = startOnce(arguments, watcher, environment, [&](pid_t pid, Sample &) {
        for (const std::string &file : mappedFiles(pid)) {
            if (isSharedLibrary(file))
                libraries.insert(file);
        }
    });
    if (!sample)
        fail(arguments.front() + " ended or showed no settled window");
    return libraries;
}

std::string baseName(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// The shared libraries of a start without a register and without
// preferences beside those of the popup floor, and whether some that a
// card file has little use for at start are among them.
void printLibraries(const std::string &program, const Program &floor, Watcher &watcher, Environment &environment,
                    bool all)
{
    const std::set<std::string> libraries = sharedLibraries({program}, watcher, environment);
    const std::set<std::string> floorLibraries = sharedLibraries(floor.arguments, watcher, environment);
    std::vector<std::string> extra;
    for (const std::string &library : libraries) {
        if (!floorLibraries.count(library))
            extra.push_back(baseName(library));
    }
    std::printf("plain start: %zu shared libraries mapped, %zu of them not by the %s:\n", libraries.size(),
                extra.size(), floor.label.c_str());
    // The line's indent is printed, not held: assigning a literal to the
    // string in this loop trips GCC 12's -Wrestrict at -O3.
    std::string line;
    for (const std::string &name : extra) {
        if (1 + line.size() + name.size() > 100) {
            std::printf(" %s\n", line.c_str());
            line.clear();
        }
        line += ' ';
        line += name;
    }
    std::printf(" %s\n", line.c_str());
    const std::pair<const char *, const char *> watched[] = {
        {"libgsf", "libgsf"},         {"libxml2", "libxml2"},          {"QtNetwork", "libQt6Network"},
        {"libproxy", "libproxy"},     {"Kerberos", "libkrb5"},         {"GSSAPI", "libgssapi"},
        {"CUPS", "libcups"},          {"GnuTLS", "libgnutls"},         {"QtPrintSupport", "libQt6PrintSupport"},
        {"GIO", "libgio"},            {"GObject", "libgobject"}};
    for (const auto &[label, stem] : watched) {
        const bool found = std::any_of(libraries.begin(), libraries.end(), [&](const std::string &path) {
            return baseName(path).rfind(stem, 0) == 0;
        });
        std::printf("  %-15s %s\n", label, found ? "mapped" : "-");
    }
    if (all) {
        for (const std::string &library : libraries)
            std::printf("  %s\n", library.c_str());
    }
}

double megabytesOf(const QString &path)
{
    return double(QFile(path).size()) / (1024.0 * 1024.0);
}

// Start-up with a register of about 100 MB in one of its shapes. The goal
// for the peak is the file's size and a third of it, over the bare window.
void measureLarge(benchdata::LineEnds ends, const std::string &pinafile, int rounds, Watcher &watcher,
                  Environment &environment)
{
    const QString registerPath = benchdata::largeRegisterPath(ends);
    const double fileMegabytes = megabytesOf(registerPath);
    Program bare{"bare Qt window", {BARE_WINDOW_PROGRAM}, {}};
    Program combo{"headline popup floor", {COMBO_WINDOW_PROGRAM, registerPath.toStdString()}, {}};
    Program program{"Pinafile", {pinafile, registerPath.toStdString()}, {}};
    const std::vector<Program *> programs = {&bare, &combo, &program};
    std::printf("\nstart-up: %d rounds after %d to warm up, register of 999 cards, %.1f MB, line ends %s\n", rounds,
                WarmUpRounds, fileMegabytes, ends == benchdata::LineEnds::CR ? "CR" : "LF");
    runRounds(programs, rounds, watcher, environment, registerPath);
    printPrograms(programs);
    printTimeRatio("window settled", &Sample::settled, program, combo, 2.5);
    printTimeRatio("first paint", &Sample::firstPaint, program, combo, 0);
    const double bareMegabytes = median(values(bare, &Sample::peakMegabytes));
    const double floor = 1.3 * fileMegabytes + bareMegabytes;
    char label[64];
    std::snprintf(label, sizeof label, "1.3 x file + bare (%.0f MB)", floor);
    printRatio("peak memory", label, median(values(program, &Sample::peakMegabytes)), floor, 0, 1.0);
    printRatio("peak memory", combo.label, median(values(program, &Sample::peakMegabytes)),
               median(values(combo, &Sample::peakMegabytes)), 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 0;
    bool large = false;
    bool listLibraries = false;
    std::string pinafile = PINAFILE_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else if (argument.rfind("--program=", 0) == 0)
            pinafile = argument.substr(10);
        else if (argument == "--large")
            large = true;
        else if (argument == "--libraries")
            listLibraries = true;
        else
            fail("unknown argument " + argument + "; use --rounds=N, --program=PATH, --large or --libraries");
    }
    if (rounds == 0)
        rounds = large ? DefaultLargeRounds : DefaultRounds;
    if (!benchdata::scratch().isValid())
        fail("cannot create a scratch folder beside the benchmark");

    VirtualDisplay display;
    Watcher watcher(display.name());
    Environment environment(display.name(), benchdata::scratch().filePath(QStringLiteral("home")));
    if (!large) {
        const QString registerPath = benchdata::registerPath();
        Program bare{"bare Qt window", {BARE_WINDOW_PROGRAM}, {}};
        Program combo{"headline popup floor", {COMBO_WINDOW_PROGRAM, registerPath.toStdString()}, {}};
        Program program{"Pinafile", {pinafile, registerPath.toStdString()}, {}};
        const std::vector<Program *> programs = {&bare, &combo, &program};
        std::printf("start-up on Xvfb %s: %d rounds after %d to warm up, register of 999 cards, %.1f MB\n",
                    display.name().c_str(), rounds, WarmUpRounds, megabytesOf(registerPath));
        runRounds(programs, rounds, watcher, environment, registerPath);
        printPrograms(programs);
        for (const Program *floor : {&bare, &combo}) {
            const bool goals = floor == &combo;
            printTimeRatio("window settled", &Sample::settled, program, *floor, goals ? 1.15 : 0);
            printTimeRatio("first paint", &Sample::firstPaint, program, *floor, 0);
            printRatio("peak memory", floor->label, median(values(program, &Sample::peakMegabytes)),
                       median(values(*floor, &Sample::peakMegabytes)), 0, goals ? 1.10 : 0);
        }
        Environment plain(display.name(), benchdata::scratch().filePath(QStringLiteral("plainhome")));
        printLibraries(pinafile, combo, watcher, plain, listLibraries);
        return 0;
    }
    for (const benchdata::LineEnds ends : {benchdata::LineEnds::CR, benchdata::LineEnds::LF})
        measureLarge(ends, pinafile, rounds, watcher, environment);
    if (listLibraries) {
        Environment plain(display.name(), benchdata::scratch().filePath(QStringLiteral("plainhome")));
        Program combo{"headline popup floor", {COMBO_WINDOW_PROGRAM, benchdata::registerPath().toStdString()}, {}};
        printLibraries(pinafile, combo, watcher, plain, true);
    }
    return 0;
}
