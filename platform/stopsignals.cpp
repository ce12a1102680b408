/*
 * Turns SIGTERM, SIGHUP and SIGINT into a Qt signal on the event thread through a pipe. The
 * constructor opens a non-blocking pipe and installs onSignal, which writes each signal number as
 * one byte. A QSocketNotifier on the read end calls readPipe, which emits received once per byte.
 * The handler and the object share the file-scope pipe ends. If the pipe cannot be made, no
 * handler is installed and the ends stay -1.
 */
#include "platform/stopsignals.h"
#include "platform/toolkit.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
int s_pipe[2] = {-1, -1};
constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int signalNumber)
{
    // write may change errno, and the interrupted code could be reading it, so it is put back.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to stop; dropping this one is fine.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : Handled)
        ::sigaction(signalNumber, &action, nullptr);
}
} // namespace

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Before the event loop, with no window yet: for whoever started it.
        toolkit::logLine(
            QStringLiteral("cannot watch for stop signals: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    setHandler(onSignal);
}

StopSignals::~StopSignals()
{
    if (s_pipe[0] < 0)
        return;
    // Handlers are reset before the pipe closes, so onSignal never writes into a closed or reused
    // descriptor.
    setHandler(SIG_DFL);
    delete m_notifier;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void StopSignals::readPipe()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop ends when the pipe is empty instead of stalling
    // the event thread.
    while (::read(s_pipe[0], &byte, 1) == 1)
        emit received(byte);
}
