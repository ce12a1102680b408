#pragma once

#include <QObject>
#include <functional>

class QSessionManager;
class StopSignals;

// Ends the run without losing cards when the desktop session ends (logout,
// shutdown) or the program is told to stop by a signal.
class SessionEnd : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionEnd)

public:
    // `quit` ends the program with a status; the event loop's exit unless a
    // test says otherwise.
    explicit SessionEnd(std::function<void(int)> quit = {}, QObject *parent = nullptr);
    ~SessionEnd() override;

    // The session manager's request before logout.
    static void commitData(QSessionManager &manager);

private:
    void stop(int signalNumber);
    std::function<void(int)> m_quit;
    StopSignals *m_signals = nullptr;
    bool m_stopping = false;
};
