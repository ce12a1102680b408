#include "platform/printqueue.h"

#include <QLibrary>

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

namespace printqueue {

namespace {
// IPP printer-state values.
constexpr int PrinterStopped = 5;

// The scheduler's client library, loaded at the first question: a start
// that prints nothing does not map it, nor the Kerberos libraries it
// brings. Qt's own print support loads the same library to print.
struct Cups {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    bool loaded() const { return getNamedDest && getOption && freeDests; }
};

const Cups &cups()
{
    static const Cups functions = [] {
        QLibrary library(QStringLiteral("cups"), 2);
        Cups found;
        if (!library.load())
            return found;
        found.getNamedDest = reinterpret_cast<decltype(&cupsGetNamedDest)>(library.resolve("cupsGetNamedDest"));
        found.getOption = reinterpret_cast<decltype(&cupsGetOption)>(library.resolve("cupsGetOption"));
        found.freeDests = reinterpret_cast<decltype(&cupsFreeDests)>(library.resolve("cupsFreeDests"));
        return found;
    }();
    return functions;
}

const char *option(const cups_dest_t &dest, const char *name)
{
    return cups().getOption(name, dest.num_options, dest.options);
}
} // namespace

State stateOf(const QString &queueName)
{
    if (queueName.isEmpty() || !cups().loaded())
        return State::Unknown;
    // Asks the scheduler each time: a cached list would not see a queue
    // that was stopped while the program ran.
    cups_dest_t *dest = cups().getNamedDest(CUPS_HTTP_DEFAULT, queueName.toLocal8Bit().constData(), nullptr);
    if (!dest)
        return State::Unknown;
    State state = State::Ready;
    const char *accepting = option(*dest, "printer-is-accepting-jobs");
    const char *printerState = option(*dest, "printer-state");
    if (accepting && std::strcmp(accepting, "false") == 0)
        state = State::Rejecting;
    else if (printerState && std::atoi(printerState) == PrinterStopped)
        state = State::Stopped;
    cups().freeDests(1, dest);
    return state;
}

} // namespace printqueue
