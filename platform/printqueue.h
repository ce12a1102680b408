#pragma once

#include <QString>

// The state of a CUPS print queue as the scheduler reports it now. A job a
// queue refuses is dropped without an error from QPrinter, and a stopped
// queue keeps jobs without printing them: the print job asks here so that
// it can say so.
namespace printqueue {

enum class State {
    Unknown,   // no scheduler answers, or no such queue
    Ready,     // accepting jobs and not stopped
    Rejecting, // refuses new jobs
    Stopped,   // accepts jobs and holds them until it is started again
};

State stateOf(const QString &queueName);

} // namespace printqueue
