#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running Pinafile per user and display. The first program listens on a
// local socket in the user's private runtime folder; a later launch hands
// its files over that socket and ends, and the running program opens them
// as open-document events and raises its window.
class RunningProgram : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunningProgram)

public:
    explicit RunningProgram(QObject *parent = nullptr);
    ~RunningProgram() override;

    // True when a running program took the files: this launch then ends.
    // Otherwise this program is now the one that later launches reach.
    bool handOver(const QStringList &absolutePaths);

    // The socket's path: the runtime folder, the platform and the display;
    // empty when the user has no private runtime folder.
    static QString serverName();

private:
    bool sendTo(const QString &name, const QStringList &paths);
    void listen(const QString &name);
    void receive(QLocalSocket *socket);
    void openWhenFree();

    QLocalServer *m_server = nullptr;
    QList<QStringList> m_waiting;
};
