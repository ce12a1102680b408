#include "platform/printqueue.h"

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

namespace printqueue {

namespace {
// IPP printer-state values.
constexpr int PrinterStopped = 5;

const char *option(const cups_dest_t &dest, const char *name)
{
    return cupsGetOption(name, dest.num_options, dest.options);
}
} // namespace

State stateOf(const QString &queueName)
{
    if (queueName.isEmpty())
        return State::Unknown;
    // Asks the scheduler each time: a cached list would not see a queue
    // that was stopped while the program ran.
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queueName.toLocal8Bit().constData(), nullptr);
    if (!dest)
        return State::Unknown;
    State state = State::Ready;
    const char *accepting = option(*dest, "printer-is-accepting-jobs");
    const char *printerState = option(*dest, "printer-state");
    if (accepting && std::strcmp(accepting, "false") == 0)
        state = State::Rejecting;
    else if (printerState && std::atoi(printerState) == PrinterStopped)
        state = State::Stopped;
    cupsFreeDests(1, dest);
    return state;
}

} // namespace printqueue
