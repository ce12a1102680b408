#include "import/gliblog.h"

#include <QCoreApplication>

namespace wordtext {

namespace {
// libgsf logs under its own name and those of its readers; GLib, GObject
// and GIO under theirs; some of libgsf's code under no name at all.
constexpr const char *Domains[] = {"libgsf", "libgsf:msole", "libgsf:zip", "GLib", "GLib-GObject", "GLib-GIO", nullptr};
// Errors abort the process whatever a handler does: they are left alone.
constexpr auto Levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE
                                       | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG | G_LOG_FLAG_FATAL
                                       | G_LOG_FLAG_RECURSION);
// A damaged file can make libgsf repeat itself thousands of times.
constexpr qsizetype KeptMessages = 100;
constexpr qsizetype ShownMessages = 3;

// GLib's print handlers take no context: the innermost catcher alive.
GLibMessages *catcher = nullptr;
} // namespace

GLibMessages::GLibMessages()
    : m_outer(catcher)
{
    size_t i = 0;
    for (const char *domain : Domains)
        m_handlers[i++] = g_log_set_handler(domain, Levels, &GLibMessages::take, this);
    catcher = this;
    m_print = g_set_print_handler(&GLibMessages::takePrinted);
    m_printError = g_set_printerr_handler(&GLibMessages::takePrinted);
}

GLibMessages::~GLibMessages()
{
    g_set_printerr_handler(m_printError);
    g_set_print_handler(m_print);
    catcher = m_outer;
    size_t i = 0;
    for (const char *domain : Domains)
        g_log_remove_handler(domain, m_handlers[i++]);
}

void GLibMessages::takePrinted(const gchar *message)
{
    if (catcher)
        catcher->add(message);
}

void GLibMessages::take(const gchar *, GLogLevelFlags level, const gchar *message, gpointer self)
{
    // Debugging chatter is no news about the file.
    if (level & (G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG))
        return;
    static_cast<GLibMessages *>(self)->add(message);
}

void GLibMessages::add(const gchar *message)
{
    const QString text = QString::fromUtf8(message ? message : "").simplified();
    if (m_messages.size() < KeptMessages && !text.isEmpty() && !m_messages.contains(text))
        m_messages.append(text);
}

QString GLibMessages::summary() const
{
    if (m_messages.isEmpty())
        return QString();
    QString shown = m_messages.mid(0, ShownMessages).join(QStringLiteral("; "));
    if (m_messages.size() > ShownMessages)
        shown += QCoreApplication::translate("wordtext", "; and %n more", nullptr, int(m_messages.size() - ShownMessages));
    return QCoreApplication::translate("wordtext", "The library that reads the file reported: %1.").arg(shown);
}

} // namespace wordtext
