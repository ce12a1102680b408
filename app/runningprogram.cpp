#include "app/runningprogram.h"
#include "app/app.h"
#include "browser/mainwin.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

namespace {
constexpr quint32 Magic = 0x506e466c; // "PnFl"
constexpr char Taken = 'K';
// Both ends agree even when built with different Qt versions.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;
constexpr int ConnectMs = 1000;
// A program that answers at all answers at once: reading the socket does not
// wait for the user, even while a dialog is open.
constexpr int AnswerMs = 5000;
constexpr int RetryWhileModalMs = 200;

QString displayId()
{
    const QString platform = QGuiApplication::platformName();
    QString display;
    if (platform == QLatin1String("xcb"))
        display = qEnvironmentVariable("DISPLAY");
    else if (platform.startsWith(QLatin1String("wayland")))
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    QString id = display.isEmpty() ? platform : platform + QLatin1Char('-') + display;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    return id.replace(unsafe, QStringLiteral("_"));
}

void open(const QStringList &paths)
{
    auto *app = qobject_cast<App *>(QCoreApplication::instance());
    if (!paths.isEmpty()) {
        app->deliverDocuments(paths);
    } else if (MainWin::instance()) {
        MainWin *main = MainWin::instance();
        main->show();
        main->raise();
        main->activateWindow();
    } else {
        app->Event_NewDocument();
    }
}

void warn(const QString &text)
{
    std::fprintf(stderr, "pinafile: %s\n", text.toLocal8Bit().constData());
}
} // namespace

RunningProgram::RunningProgram(QObject *parent)
    : QObject(parent)
{
}

RunningProgram::~RunningProgram()
{
    // The launches that handed these over have ended already, reporting
    // success: the one place left to say they were not opened.
    for (const QStringList &paths : std::as_const(m_waiting)) {
        for (const QString &path : paths)
            std::fprintf(stderr, "pinafile: %s was handed over but not opened: the program ended first\n",
                         QFile::encodeName(path).constData());
    }
}

QString RunningProgram::serverName()
{
    // The runtime folder belongs to the user alone (mode 0700), so nobody
    // else can reach the socket.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("pinafile-") + displayId());
}

bool RunningProgram::handOver(const QStringList &absolutePaths)
{
    const QString name = serverName();
    // Without a private folder for the socket, every launch runs on its own.
    if (name.isEmpty())
        return false;
    // Two launches at once must not both decide that nobody is running.
    QLockFile lock(name + QStringLiteral(".lock"));
    // Without the lock (another launch stuck holding it, or a folder that
    // takes no lock file) this launch goes on unguarded: at worst two
    // launches each open a window of their own, and a register open in both
    // is guarded by the check for changes made elsewhere. Waiting longer
    // would leave the user with no window at all.
    (void)lock.tryLock(AnswerMs + ConnectMs);
    if (sendTo(name, absolutePaths))
        return true;
    listen(name);
    return false;
}

bool RunningProgram::sendTo(const QString &name, const QStringList &paths)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << Magic << paths;
    socket.write(message);
    if (!socket.waitForBytesWritten(AnswerMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(AnswerMs)) {
            warn(tr("the running Pinafile does not answer; starting another one."));
            return false;
        }
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Taken;
}

void RunningProgram::listen(const QString &name)
{
    // Nobody answered: a socket file left there is from a program that ended
    // without removing it, or from one that no longer answers.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        warn(tr("later launches cannot reach this Pinafile (%1: %2)").arg(name, m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
        }
    });
}

void RunningProgram::receive(QLocalSocket *socket)
{
    QDataStream in(socket);
    in.setVersion(StreamVersion);
    in.startTransaction();
    quint32 magic = 0;
    QStringList paths;
    in >> magic >> paths;
    if (!in.commitTransaction())
        return;
    if (magic != Magic) {
        socket->abort();
        return;
    }
    socket->putChar(Taken);
    socket->flush();
    socket->disconnectFromServer();
    m_waiting.append(paths);
    openWhenFree();
}

void RunningProgram::openWhenFree()
{
    // A register opened under a dialog would change the cards the dialog is
    // asking about: wait until it is answered.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(RetryWhileModalMs, this, &RunningProgram::openWhenFree);
        return;
    }
    while (!m_waiting.isEmpty())
        open(m_waiting.takeFirst());
}
