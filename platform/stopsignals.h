#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (shutdown, a closed terminal, kill, Ctrl+C)
// arrive as a Qt signal on the event thread, where it is safe to write
// files: the C handler only puts the signal number into a pipe that a
// QSocketNotifier watches. One object at a time; destroying it restores
// the default handlers.
class StopSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopSignals)

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};
