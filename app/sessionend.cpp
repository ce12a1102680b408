#include "app/sessionend.h"
#include "browser/cardwindow.h"
#include "platform/stopsignals.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

namespace {
void quitEventLoops(int status)
{
    QCoreApplication::exit(status);
    // A signal taken before the main loop started (during a message at
    // start-up) must still end it: exec() forgets an earlier exit().
    QMetaObject::invokeMethod(
        qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}
} // namespace

SessionEnd::SessionEnd(std::function<void(int)> quit, QObject *parent)
    : QObject(parent)
    , m_quit(quit ? std::move(quit) : quitEventLoops)
    , m_signals(new StopSignals(this))
{
    connect(m_signals, &StopSignals::received, this, &SessionEnd::stop);
    // The manager is handed by reference and answered before the handler returns.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::commitData, Qt::DirectConnection);
}

SessionEnd::~SessionEnd() = default;

void SessionEnd::commitData(QSessionManager &manager)
{
    if (!CardWindow::instance())
        return;
    if (manager.allowsInteraction()) {
        // A register that could not be written has been reported, and the
        // window stays open with its cards: the user can still save them.
        (void)CardWindow::instance()->maybeSave(SavePolicy::LogoutWithQuestions);
        manager.release();
    } else {
        // Whatever could not be written is on standard error; the session
        // ends all the same.
        (void)CardWindow::instance()->maybeSave(SavePolicy::LogoutWithout);
    }
}

void SessionEnd::stop(int)
{
    if (m_stopping)
        return;
    m_stopping = true;
    // A non-zero status tells whoever stopped the program that cards were
    // left unwritten.
    const bool saved = !CardWindow::instance() || CardWindow::instance()->maybeSave(SavePolicy::StopSignal);
    m_quit(saved ? 0 : 1);
}
