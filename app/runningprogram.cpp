#include "app/runningprogram.h"
#include "app/activationtokens.h"
#include "app/app.h"
#include "browser/cardwindow.h"
#include "platform/toolkit.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTimer>
#include <QUrl>

const QString RunningProgram::ServiceName = QStringLiteral("org.pinafile.Pinafile");
const QString RunningProgram::ObjectPath = QStringLiteral("/org/pinafile/Pinafile");

namespace {
const QString Interface = QStringLiteral("org.freedesktop.Application");
// A program that answers at all answers at once: a call is taken even
// while a dialog is open, and the files wait for it.
constexpr int AnswerMs = 5000;
constexpr int RetryWhileModalMs = 200;
// Claiming the name and calling its owner are two steps: an owner that
// ends between them leaves the name free to claim again.
constexpr int ClaimAttempts = 3;

void warn(const QString &text)
{
    // Told before any window, or to a caller on the bus: standard error only.
    toolkit::logLine(text);
}

// A local file's absolute path, or nothing: the program opens files only,
// never what a URL of another kind would run or fetch.
QString localPath(const QString &uri)
{
    QUrl url(uri);
    if (!url.isValid() || !url.isLocalFile())
        return {};
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost({});
    if (!url.host().isEmpty())
        return {};
    const QString path = url.toLocalFile();
    return QDir::isAbsolutePath(path) ? path : QString();
}

void open(const QStringList &paths)
{
    auto *app = qobject_cast<App *>(QCoreApplication::instance());
    if (!paths.isEmpty()) {
        app->deliverDocuments(paths);
    } else if (CardWindow::instance()) {
        QMainWindow *main = CardWindow::instance()->widget();
        main->show();
        main->raise();
        main->activateWindow();
    } else {
        app->Event_NewDocument();
    }
}
} // namespace

RunningProgram::RunningProgram(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

RunningProgram::~RunningProgram()
{
    if (m_owner) {
        // Ending anyway: the bus lets the name go with the connection if
        // this fails.
        (void)m_bus.unregisterService(ServiceName);
        m_bus.unregisterObject(ObjectPath);
    }
    // The launches or callers that handed these over were answered already:
    // the one place left to say they were not opened.
    for (const Request &request : std::as_const(m_waiting)) {
        for (const QString &path : request.paths)
            warn(QStringLiteral("%1 was handed over but not opened: the program ended first").arg(path));
    }
}

namespace {
// Told on standard error: nobody else hears of it, and this program runs.
Result<RunningProgram::Launch> runsUnreachable(const QString &text)
{
    warn(text);
    return Result<RunningProgram::Launch>::failure(text);
}
} // namespace

Result<RunningProgram::Launch> RunningProgram::handOver(const QStringList &absolutePaths,
                                                        const QVariantMap &platformData)
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return runsUnreachable(
            tr("no session bus (%1); later launches will not find this Pinafile.").arg(m_bus.lastError().message()));
    // The object is there before the name, so a call that the name's owner
    // is sent at once finds it.
    if (!m_bus.registerObject(ObjectPath, this, QDBusConnection::ExportAllSlots))
        return runsUnreachable(
            tr("later launches cannot reach this Pinafile (%1 is taken on this connection).").arg(ObjectPath));
    Result<Sent> sent = Sent::OwnerGone;
    for (int attempt = 0; attempt < ClaimAttempts && sent && *sent == Sent::OwnerGone; ++attempt) {
        // The bus gives the name to one caller only: of launches at once,
        // one owns it and the others reach that one.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim = m_bus.interface()->registerService(
            ServiceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (!claim.isValid()) {
            m_bus.unregisterObject(ObjectPath);
            return runsUnreachable(tr("later launches cannot reach this Pinafile (%1).").arg(claim.error().message()));
        }
        if (claim.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_owner = true;
            return Launch::RunsHere;
        }
        sent = sendTo(absolutePaths, platformData);
    }
    m_bus.unregisterObject(ObjectPath);
    if (!sent)
        return sent.why();
    if (*sent == Sent::Taken)
        return Launch::HandedOver;
    // Each owner ended before it answered; nothing was told of it.
    return Result<Launch>::failure(tr("the running Pinafile ended before it answered."));
}

Result<RunningProgram::Sent> RunningProgram::sendTo(const QStringList &paths, const QVariantMap &platformData)
{
    QDBusMessage call;
    if (paths.isEmpty()) {
        call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, Interface, QStringLiteral("Activate"));
    } else {
        QStringList uris;
        for (const QString &path : paths)
            uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, Interface, QStringLiteral("Open"));
        call << uris;
    }
    call << platformData;
    // A name whose owner has just ended must not start a program through
    // the bus: this launch becomes that program.
    call.setAutoStartService(false);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, AnswerMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Sent::Taken;
    const QDBusError error(reply);
    if (error.type() == QDBusError::ServiceUnknown
        || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return Sent::OwnerGone;
    const QString text = tr("the running Pinafile does not answer (%1); starting another one.").arg(error.message());
    warn(text);
    return Result<Sent>::failure(text);
}

void RunningProgram::Activate(const QVariantMap &platformData)
{
    // Shows the window, or a new register when there is none yet.
    take({{}, platformData});
}

void RunningProgram::Open(const QStringList &uris, const QVariantMap &platformData)
{
    // An empty list asks for no file: the same as Activate.
    QStringList paths;
    for (const QString &uri : uris) {
        const QString path = localPath(uri);
        if (path.isEmpty()) {
            // All or nothing, so the caller knows what was opened.
            refuse(tr("Pinafile opens local files only (absolute file:// URIs); refused “%1”.").arg(uri));
            return;
        }
        paths.append(path);
    }
    take({paths, platformData});
}

void RunningProgram::ActivateAction(const QString &actionName, const QVariantList &parameter,
                                    const QVariantMap &platformData)
{
    Q_UNUSED(parameter);
    Q_UNUSED(platformData);
    // The program offers the desktop no actions of its own.
    refuse(tr("Pinafile has no action “%1”.").arg(actionName));
}

void RunningProgram::refuse(const QString &text)
{
    warn(text);
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, text);
}

void RunningProgram::take(const Request &request)
{
    // A file at a time, so that files after one that asks a question wait
    // for its answer too. The caller's tokens go with the first.
    if (request.paths.size() > 1) {
        for (qsizetype i = 0; i < request.paths.size(); ++i)
            m_waiting.append({{request.paths.at(i)}, i == 0 ? request.platformData : QVariantMap()});
    } else {
        m_waiting.append(request);
    }
    // After the answer: opening may ask the user something, and the caller
    // is not kept waiting for that.
    QTimer::singleShot(0, this, &RunningProgram::openWhenFree);
}

void RunningProgram::openWhenFree()
{
    if (m_waiting.isEmpty())
        return;
    // A register opened under a dialog would change the cards the dialog is
    // asking about: wait until it is answered.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(RetryWhileModalMs, this, &RunningProgram::openWhenFree);
        return;
    }
    const Request request = m_waiting.takeFirst();
    {
        const ActivationTokens tokens(request.platformData);
        open(request.paths);
    }
    // The next from the event loop: opening may have asked a question, and
    // a stop signal taken meanwhile ends the run before anything else opens.
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &RunningProgram::openWhenFree);
}
