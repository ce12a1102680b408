// The real program under Wayland, on a headless weston of the test's own
// and a private session bus: what it asks of the compositor is read from
// its WAYLAND_DEBUG log, what its window shows from its accessibility tree.
// The window maps and shows a register's first card, a register handed
// over by D-Bus replaces it and the caller's activation token reaches the
// compositor once, Quit writes nothing new, and the dialogs over the window
// (a modal question, a sheet, the save question before a handed-over
// register) are its transient children and can be answered.
#include "support/accessibletree.h"
#include "support/headlessweston.h"
#include "support/privatebus.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
// The upper bound in milliseconds on each wait: for a window, an accessibility lookup, a D-Bus
// call, a token and an exit.
constexpr int WaitMs = 30000;
// The bus name, object path and interface under which the running program is called; the name's
// owner must be the launched process.
const QString Name = QStringLiteral("org.pinafile.Pinafile");
const QString Path = QStringLiteral("/org/pinafile/Pinafile");
// org.freedesktop.Application supplies the Open and Activate methods called below, each taking a
// platform-data map.
const QString Interface = QStringLiteral("org.freedesktop.Application");
// The file name of the preferences inside the test's XDG_CONFIG_HOME.
const QString PreferencesName = QStringLiteral("Pinafile Preferences");

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A test cannot go on without its fixture, so a failed open or a short write aborts the whole
    // run.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, and the comparisons then report the mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fileUri(const QString &path)
{
    // Open takes URIs, so paths are passed as fully encoded file URLs.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// A window as the program described it to the compositor.
struct Toplevel {
    // The xdg_surface the window was made from; ack_configure on it marks the window configured.
    QString xdgSurface;
    // The wl_surface behind that xdg_surface; a buffer attached to it maps the window.
    QString surface;
    QString title;
    // The object named by set_parent, or empty when there is none.
    QString parent;
    bool configured = false;
    bool mapped = false;
    bool destroyed = false;
};

// The program's requests to the compositor, read from WAYLAND_DEBUG lines
// ("-> object@id.request(arguments)") as they arrive on its standard error.
class WaylandLog
{
public:
    void read(QProcess *program)
    {
        // Takes everything written so far; a line cut off at the end stays in m_pending until its
        // newline arrives, so no request is parsed in halves.
        m_pending += program->readAllStandardError();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            parse(QString::fromUtf8(m_pending.left(end)));
            m_pending.remove(0, end + 1);
        }
    }
    // The shown window that bears the title; null when there is none.
    const Toplevel *shown(const QString &title) const
    {
        for (const Toplevel &toplevel : m_toplevels) {
            if (toplevel.title == title && toplevel.mapped && !toplevel.destroyed)
                return &toplevel;
        }
        return nullptr;
    }
    QString idOf(const Toplevel *toplevel) const
    {
        // Compares addresses, so the pointer must come from shown() on this log and be used before
        // a later read adds a window, since a QHash insert can move its values.
        for (auto it = m_toplevels.cbegin(); it != m_toplevels.cend(); ++it) {
            if (&it.value() == toplevel)
                return it.key();
        }
        return {};
    }
    int shownCount() const
    {
        // Windows mapped and not yet destroyed.
        return int(std::count_if(m_toplevels.cbegin(), m_toplevels.cend(),
                                 [](const Toplevel &t) { return t.mapped && !t.destroyed; }));
    }
    const QStringList &others() const { return m_others; }
    // The windows seen, for a failure's message.
    QString describe() const
    {
        QStringList lines;
        for (auto it = m_toplevels.cbegin(); it != m_toplevels.cend(); ++it) {
            lines.append(QStringLiteral("%1 \"%2\" parent %3%4%5")
                             .arg(it.key(), it->title, it->parent.isEmpty() ? QStringLiteral("none") : it->parent,
                                  it->mapped ? QStringLiteral(", mapped") : QString(),
                                  it->destroyed ? QStringLiteral(", destroyed") : QString()));
        }
        return lines.join(QLatin1Char('\n'));
    }

private:
    void parse(const QString &line)
    {
        static const QRegularExpression request(
            QStringLiteral(R"(-> ((\w+)@\d+)\.(\w+)\((.*)\)$)"));
        // captured(1) is the object as name@id, 3 is the request and 4 is its argument list.
        const QRegularExpressionMatch match = request.match(line);
        if (!match.hasMatch()) {
            // Lines that start with [ but are not requests, such as events received, are dropped;
            // anything else is the program's own output, kept for a failure report.
            if (!line.startsWith(QLatin1Char('[')))
                m_others.append(line);
            return;
        }
        const QString object = match.captured(1);
        const QString method = match.captured(3);
        const QString arguments = match.captured(4);
        static const QRegularExpression ids(QStringLiteral(R"(\w+@\d+)"));
        QStringList named;
        // Every object reference in the arguments, in order; nil and plain values do not match.
        for (const QRegularExpressionMatch &id : ids.globalMatch(arguments))
            named.append(id.captured());
        // get_xdg_surface takes the new xdg_surface and then the wl_surface it wraps, and the
        // second is recorded against the first.
        if (method == QLatin1String("get_xdg_surface") && named.size() == 2) {
            m_surfaces.insert(named.at(0), named.at(1));
        } else if (method == QLatin1String("get_toplevel") && named.size() == 1) {
            Toplevel toplevel;
            toplevel.xdgSurface = object;
            toplevel.surface = m_surfaces.value(object);
            m_toplevels.insert(named.at(0), toplevel);
        } else if (method == QLatin1String("set_title") && m_toplevels.contains(object)) {
            // The title arrives in quotes, so the first and last characters are dropped.
            m_toplevels[object].title = arguments.mid(1, arguments.size() - 2);
        } else if (method == QLatin1String("set_parent") && m_toplevels.contains(object)) {
            // set_parent with nil names no object, and value(0) then gives an empty parent.
            m_toplevels[object].parent = named.value(0);
        } else if (method == QLatin1String("destroy") && m_toplevels.contains(object)) {
            m_toplevels[object].destroyed = true;
        } else if (method == QLatin1String("ack_configure") || method == QLatin1String("attach")) {
            for (Toplevel &toplevel : m_toplevels) {
                if (toplevel.destroyed)
                    continue;
                if (method == QLatin1String("ack_configure") && toplevel.xdgSurface == object)
                    toplevel.configured = true;
                // A buffer on a configured surface is a window on screen.
                if (method == QLatin1String("attach") && toplevel.surface == object && toplevel.configured
                    && arguments.startsWith(QLatin1String("wl_buffer@")))
                    toplevel.mapped = true;
            }
        }
    }

    QByteArray m_pending;
    // The wl_surface each xdg_surface wraps.
    QHash<QString, QString> m_surfaces;
    // Windows keyed by xdg_toplevel id; destroyed ones stay, so describe() can list them.
    QHash<QString, Toplevel> m_toplevels;
    QStringList m_others;
};
} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registersShowAndQuitWritesNothing();
    void dialogsOverTheWindowAreAnswered_data();
    void dialogsOverTheWindowAreAnswered();
    void changesAreSavedBeforeAHandedOverRegister();

private:
    QProcess *launch(const QStringList &arguments);
    // Waits for the program's window of that title to be on screen.
    const Toplevel *waitForWindow(QProcess *program, const QString &title);
    Accessible waitForAccessible(QProcess *program, const QString &windowTitle);
    QDBusMessage call(const QString &method, const QVariantList &arguments);
    void quit(QProcess *program, const Accessible &window);
    QStringList activations() const;
    QString preferencesPath() const;

    // The XDG_RUNTIME_DIR that weston and every launched program share for the whole run, so the
    // program finds the compositor's socket.
    QTemporaryDir m_runtime;
    std::unique_ptr<HeadlessWeston> m_weston;
    // A new home, config, cards and bus folder for each test, replaced in init.
    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<AccessibilityBus> m_accessibility;
    QProcessEnvironment m_environment;
    QString m_first;
    QString m_second;
    QString m_activationLog;
    WaylandLog m_log;
    // Every process launched in a test; cleanup kills any that still run and deletes them all.
    QList<QProcess *> m_processes;
};

void TestWayland::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Owner-only permissions, as Wayland clients expect of XDG_RUNTIME_DIR.
    QVERIFY(QFile::setPermissions(m_runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_activationLog = QDir(m_runtime.path()).filePath(QStringLiteral("activations"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Passed to weston and its module; activations() reads the tokens back from this file, one per
    // line.
    environment.insert(QStringLiteral("PINAFILE_ACTIVATION_LOG"), m_activationLog);
    m_weston = std::make_unique<HeadlessWeston>();
    if (!m_weston->start(m_runtime.path(), environment, {QStringLiteral(PINAFILE_WESTON_MODULE)}))
        QSKIP(qPrintable(QStringLiteral("No Wayland test: weston cannot start here. ") + m_weston->error()));
}

void TestWayland::init()
{
    m_scratch = std::make_unique<QTemporaryDir>();
    const QDir scratch(m_scratch->path());
    for (const char *name : {"home", "config", "cards", "bus"})
        QVERIFY(scratch.mkpath(QString::fromLatin1(name)));
    // Each test counts its activation tokens from none.
    QFile::remove(m_activationLog);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_weston->socket());
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // libwayland then writes each request the program sends to its standard error, which
    // WaylandLog parses.
    m_environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    // Makes the program publish its accessibility tree, through which the tests read and press
    // widgets.
    m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // No inherited token or startup id may reach the program, and without DISPLAY it cannot go to
    // X11 instead.
    for (const char *name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "DISPLAY"})
        m_environment.remove(QString::fromLatin1(name));
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->start(scratch.filePath(QStringLiteral("bus")), m_environment), qPrintable(m_bus->error()));
    // Added only after the bus has started, as its address is known only then; the program takes
    // this bus as its session bus.
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
    m_accessibility = std::make_unique<AccessibilityBus>(m_bus->connection(), m_bus->address());
    const QDir cards(scratch.filePath(QStringLiteral("cards")));
    // Each card ends in a carriage return; in Recipes, Pear comes before Apple on disk, so the
    // headline order shows.
    m_first = writeFile(cards.filePath(QStringLiteral("Recipes")), "Pear\xC6green\rApple\xC6red\r");
    m_second = writeFile(cards.filePath(QStringLiteral("Books")), "Dune\xC6" "desert\r");
    // A new log, so windows from the last test's program are never matched.
    m_log = WaylandLog();
}

void TestWayland::cleanup()
{
    for (QProcess *process : std::as_const(m_processes)) {
        // On a failure, says how a program that ended early ended.
        if (QTest::currentTestFailed() && process->state() == QProcess::NotRunning)
            qWarning("The program ended: %s, status %d",
                     process->exitStatus() == QProcess::CrashExit ? "crashed" : "exited", process->exitCode());
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Killed and waited for, so no program outlives its test or its bus.
            process->waitForFinished(WaitMs);
        }
        delete process;
    }
    m_processes.clear();
    if (QTest::currentTestFailed()) {
        qWarning().noquote() << "Windows:\n" << m_log.describe() << "\nThe program's own messages:\n"
                             << m_log.others().join(QLatin1Char('\n'));
    }
    // The accessibility connection goes before the bus it was built on.
    m_accessibility.reset();
    m_bus.reset();
}

QProcess *TestWayland::launch(const QStringList &arguments)
{
    auto *process = new QProcess;
    m_processes.append(process);
    process->setProcessEnvironment(m_environment);
    process->setWorkingDirectory(m_scratch->path());
    process->start(QStringLiteral(PINAFILE_PROGRAM), arguments);
    return process;
}

const Toplevel *TestWayland::waitForWindow(QProcess *program, const QString &title)
{
    const Toplevel *found = nullptr;
    // Null when the time is up: the caller's check says so.
    (void)QTest::qWaitFor(
        [&] {
            m_log.read(program);
            found = m_log.shown(title);
            // Stops early once the program has ended, so a crash does not cost the full wait.
            return found || program->state() == QProcess::NotRunning;
        },
        WaitMs);
    return found;
}

Accessible TestWayland::waitForAccessible(QProcess *program, const QString &windowTitle)
{
    Accessible window;
    (void)QTest::qWaitFor(
        [&] {
            // Looked up afresh on each try, since the application shows on the accessibility bus
            // some time after it starts.
            window = Accessible::applicationOf(m_bus->connection(), program->processId()).window(windowTitle);
            return window.isValid();
        },
        WaitMs);
    return window;
}

QDBusMessage TestWayland::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Name, Path, Interface, method);
    message.setArguments(arguments);
    // Only the program already running may answer; the bus must not start one.
    message.setAutoStartService(false);
    // Blocks until the reply arrives; a failed call returns an error message, which the tests tell
    // apart by its type.
    return m_bus->connection().call(message, QDBus::Block, WaitMs);
}

void TestWayland::quit(QProcess *program, const Accessible &window)
{
    const Accessible item = window.find(QStringLiteral("Quit"));
    QVERIFY(item.isValid());
    QVERIFY(item.press());
    QVERIFY(program->waitForFinished(WaitMs));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    // Reads the requests written before exit, so the log is complete for the checks and for a
    // failure report.
    m_log.read(program);
}

QStringList TestWayland::activations() const
{
    // One token per line; an absent log gives an empty list.
    return QString::fromUtf8(readFile(m_activationLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString TestWayland::preferencesPath() const
{
    return QDir(m_environment.value(QStringLiteral("XDG_CONFIG_HOME"))).filePath(PreferencesName);
}

void TestWayland::registersShowAndQuitWritesNothing()
{
    // Set for this launch only, since init rebuilds the environment for each test.
    m_environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launch-token"));
    QProcess *program = launch({m_first});
    // The bus name must belong to this very process and not to another instance.
    QCOMPARE(m_bus->waitForOwner(Name, WaitMs), program->processId());
    const Toplevel *window = waitForWindow(program, QStringLiteral(" Recipes (2) "));
    QVERIFY(window);
    const QString windowId = m_log.idOf(window);
    Accessible main = waitForAccessible(program, QStringLiteral(" Recipes (2) "));
    QVERIFY(main.isValid());
    // The first card in headline order.
    QCOMPARE(main.find(QStringLiteral("Headline")).text(), QStringLiteral("Apple"));
    QCOMPARE(main.find(QStringLiteral("Card text")).text(), QStringLiteral("red"));

    // The token from the environment must be the first the compositor receives.
    QTRY_COMPARE_WITH_TIMEOUT(activations(), QStringList{QStringLiteral("launch-token")}, WaitMs);

    // The register handed over replaces the shown one in the same window,
    // and the caller's token reaches the compositor.
    const auto withToken = [](const char *token) {
        return QVariantMap{{QStringLiteral("activation-token"), QString::fromLatin1(token)}};
    };
    QCOMPARE(call(QStringLiteral("Open"), {QStringList{fileUri(m_second)}, withToken("open-token")}).type(),
             QDBusMessage::ReplyMessage);
    window = waitForWindow(program, QStringLiteral(" Books (1) "));
    QVERIFY(window);
    // The same xdg_toplevel id, so the window was reused and not replaced by a new one.
    QCOMPARE(m_log.idOf(window), windowId);
    QCOMPARE(m_log.shownCount(), 1);
    main = waitForAccessible(program, QStringLiteral(" Books (1) "));
    QCOMPARE(main.find(QStringLiteral("Headline")).text(), QStringLiteral("Dune"));
    // A token is used once: a call without one presents none of the
    // earlier ones again (the call with a token after it marks the end).
    QCOMPARE(call(QStringLiteral("Activate"), {QVariantMap()}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(call(QStringLiteral("Activate"), {withToken("activate-token")}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(activations().size(), 3, WaitMs);
    QCOMPARE(activations(), (QStringList{QStringLiteral("launch-token"), QStringLiteral("open-token"),
                                         QStringLiteral("activate-token")}));

    // The preferences already name the register just opened: quitting has
    // nothing to add, and the registers are left as they were.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(preferencesPath()).split('\r').contains(QFile::encodeName(m_second)),
                             WaitMs);
    const QByteArray preferences = readFile(preferencesPath());
    // Modification times are compared too, so a rewrite of unchanged bytes would also be caught.
    const QDateTime firstChanged = QFileInfo(m_first).lastModified();
    const QDateTime secondChanged = QFileInfo(m_second).lastModified();
    quit(program, main);
    QCOMPARE(readFile(preferencesPath()), preferences);
    QCOMPARE(readFile(m_first), QByteArray("Pear\xC6green\rApple\xC6red\r"));
    QCOMPARE(readFile(m_second), QByteArray("Dune\xC6" "desert\r"));
    QCOMPARE(QFileInfo(m_first).lastModified(), firstChanged);
    QCOMPARE(QFileInfo(m_second).lastModified(), secondChanged);
}

void TestWayland::dialogsOverTheWindowAreAnswered_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("titleAfter");
    QTest::addColumn<QByteArray>("registerAfter");
    QTest::newRow("remove card, answered Remove")
        << "Remove" << "Warning! " << "Remove" << " Recipes (1) " << QByteArray("Pear\xC6green\r");
    QTest::newRow("search sheet, cancelled")
        << "Search" << "Search" << "Cancel" << " Recipes (2) " << QByteArray("Pear\xC6green\rApple\xC6red\r");
}

// A compositor places a transient window over its parent itself: the
// dialog must name the main window as its parent, and be answerable where
// it lands.
void TestWayland::dialogsOverTheWindowAreAnswered()
{
    QFETCH(QString, button);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, answer);
    QFETCH(QString, titleAfter);
    QFETCH(QByteArray, registerAfter);
    QProcess *program = launch({m_first});
    const Toplevel *window = waitForWindow(program, QStringLiteral(" Recipes (2) "));
    QVERIFY(window);
    const QString windowId = m_log.idOf(window);
    Accessible main = waitForAccessible(program, QStringLiteral(" Recipes (2) "));
    QVERIFY(main.isValid());

    QVERIFY(main.find(button).press());
    const Toplevel *dialog = waitForWindow(program, dialogTitle);
    QVERIFY(dialog);
    QCOMPARE(dialog->parent, windowId);
    const Accessible shown = waitForAccessible(program, dialogTitle);
    QVERIFY(shown.isValid());
    QVERIFY(shown.find(answer).press());
    // The comma operator reads new log lines before each check, so the dialog's destroy is seen.
    QTRY_VERIFY_WITH_TIMEOUT((m_log.read(program), !m_log.shown(dialogTitle)), WaitMs);
    // The main window must be back on screen under the title the answer led to.
    QVERIFY(waitForWindow(program, titleAfter));

    quit(program, waitForAccessible(program, titleAfter));
    // The register as it is on disk after Quit, byte for byte.
    QCOMPARE(readFile(m_first), registerAfter);
}

// A register handed over while the shown card has unsaved changes: the
// question comes first, as a modal child of the window, and its answer is
// written before the other register is shown.
void TestWayland::changesAreSavedBeforeAHandedOverRegister()
{
    QProcess *program = launch({m_first});
    const Toplevel *window = waitForWindow(program, QStringLiteral(" Recipes (2) "));
    QVERIFY(window);
    const QString windowId = m_log.idOf(window);
    const Accessible main = waitForAccessible(program, QStringLiteral(" Recipes (2) "));
    QVERIFY(main.isValid());
    const Accessible text = main.find(QStringLiteral("Card text"));
    // Focus first, so the new text goes through the card text field as typing would.
    QVERIFY(text.grabFocus());
    QVERIFY(text.setText(QStringLiteral("green and red")));

    // Handed over without a token, while the edit is still unsaved.
    QCOMPARE(call(QStringLiteral("Open"), {QStringList{fileUri(m_second)}, QVariantMap()}).type(),
             QDBusMessage::ReplyMessage);
    const Toplevel *question = waitForWindow(program, QStringLiteral(" Varning "));
    QVERIFY(question);
    QCOMPARE(question->parent, windowId);
    QVERIFY(waitForAccessible(program, QStringLiteral(" Varning ")).find(QStringLiteral("Save")).press());
    QVERIFY(waitForWindow(program, QStringLiteral(" Books (1) ")));
    // Saved before Books is shown: Apple's text is now the edit.
    QCOMPARE(readFile(m_first), QByteArray("Pear\xC6green\rApple\xC6green and red\r"));
    quit(program, waitForAccessible(program, QStringLiteral(" Books (1) ")));
}

QTEST_GUILESS_MAIN(TestWayland)
#include "test_wayland.moc"
