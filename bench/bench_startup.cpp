// Start-up as a user sees it: from starting the program with the 999-card
// register to its window mapped and painted, and the memory it took by
// then, beside a bare Qt window started the same way. Both run on a private
// Xvfb display, in alternating rounds, and are watched from outside: the
// benchmark sees the window appear through the X server and the first
// drawing into it through the DAMAGE extension; neither program is told it
// is being measured.
//
//   bench_startup [--rounds=N] [--program=PATH]
#include "benchdata.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
constexpr int WarmUpRounds = 2;
constexpr auto Patience = std::chrono::seconds(20);

struct Sample {
    double milliseconds = 0;
    double peakMegabytes = 0;
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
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
        m_pid = ::fork();
        if (m_pid < 0)
            fail("cannot fork");
        if (m_pid == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char *>(nullptr));
            std::fprintf(stderr, "bench_startup: cannot run Xvfb: %s\n", std::strerror(errno));
            ::_exit(127);
        }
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

    ~VirtualDisplay()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

    const std::string &name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// Watches the display for a new top-level window and the first drawing
// into it after it was mapped.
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

    // Waits until a window created from now on is mapped and drawn into;
    // false when that does not happen in time.
    bool waitForPaintedWindow(Clock::time_point deadline)
    {
        std::set<xcb_window_t> created;
        std::set<xcb_window_t> mapped;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        while (Clock::now() < deadline) {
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
                } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                    const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                    if (mapped.count(notify->drawable))
                        return true;
                }
            }
            if (xcb_connection_has_error(m_connection))
                fail("lost the display");
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            ::poll(&fd, 1, static_cast<int>(std::max<long long>(1, left.count())));
        }
        return false;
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
        const QString runtime = home + QStringLiteral("/runtime");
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
    std::vector<std::string> m_strings;
    std::vector<char *> m_pointers;
};

std::optional<Sample> startOnce(Program &program, Watcher &watcher, Environment &environment)
{
    std::vector<char *> argv;
    for (std::string &argument : program.arguments)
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
        fail("cannot start " + program.arguments.front() + ": " + std::strerror(spawned));
    const bool painted = watcher.waitForPaintedWindow(start + Patience);
    const Clock::time_point end = Clock::now();
    const double peak = peakMegabytes(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!painted)
        return std::nullopt;
    return Sample{std::chrono::duration<double, std::milli>(end - start).count(), peak};
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> times(const Program &program)
{
    std::vector<double> result;
    for (const Sample &sample : program.samples)
        result.push_back(sample.milliseconds);
    return result;
}

std::vector<double> memory(const Program &program)
{
    std::vector<double> result;
    for (const Sample &sample : program.samples)
        result.push_back(sample.peakMegabytes);
    return result;
}

void printRatio(const char *what, double measured, double floor, double fastestRatio, double goal)
{
    const double ratio = floor > 0 ? measured / floor : 0;
    std::printf("%s / bare window = %.2fx (goal <= %.2fx", what, ratio, goal);
    if (fastestRatio > 0)
        std::printf("; fastest runs %.2fx", fastestRatio);
    std::printf(")%s\n", ratio <= goal ? "" : "  MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = DefaultRounds;
    std::string pinafile = PINAFILE_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else if (argument.rfind("--program=", 0) == 0)
            pinafile = argument.substr(10);
        else
            fail("unknown argument " + argument + "; use --rounds=N or --program=PATH");
    }
    if (!benchdata::scratch().isValid())
        fail("cannot create a scratch folder beside the benchmark");
    const QString registerPath = benchdata::registerPath();

    VirtualDisplay display;
    Watcher watcher(display.name());
    Environment environment(display.name(), benchdata::scratch().filePath(QStringLiteral("home")));
    Program bare{"bare Qt window", {BARE_WINDOW_PROGRAM}, {}};
    Program program{"Pinafile", {pinafile, registerPath.toStdString()}, {}};

    std::printf("start-up on Xvfb %s: %d rounds after %d to warm up, register of %d cards, %lld bytes\n",
                display.name().c_str(), rounds, WarmUpRounds, int(benchdata::cardStrings().size()),
                static_cast<long long>(QFile(registerPath).size()));
    for (int round = -WarmUpRounds; round < rounds; ++round) {
        // Alternating which goes first evens out what the one before leaves.
        Program *order[2] = {&bare, &program};
        if (round % 2)
            std::swap(order[0], order[1]);
        for (Program *p : order) {
            const std::optional<Sample> sample = startOnce(*p, watcher, environment);
            if (!sample)
                fail(p->label + " showed no painted window within " + std::to_string(Patience.count()) + " s");
            if (round >= 0)
                p->samples.push_back(*sample);
        }
    }

    for (const Program *p : {&bare, &program}) {
        const std::vector<double> t = times(*p);
        std::printf("%-15s mapped and painted in %7.1f ms (median; fastest %.1f), peak memory %.1f MB\n",
                    (p->label + ":").c_str(), median(t), *std::min_element(t.begin(), t.end()),
                    median(memory(*p)));
    }
    const std::vector<double> bareTimes = times(bare);
    const std::vector<double> programTimes = times(program);
    printRatio("start-up time", median(programTimes), median(bareTimes),
               *std::min_element(programTimes.begin(), programTimes.end())
                   / *std::min_element(bareTimes.begin(), bareTimes.end()),
               1.15);
    printRatio("peak memory", median(memory(program)), median(memory(bare)), 0, 1.10);
    return 0;
}
