#pragma once

// GLib's messages about the file being read, kept for the reader's own
// report instead of going to standard error. Included before any Qt
// header, as gsfobjects.h is.
#include <glib.h>

#include <QStringList>

#include <array>

namespace wordtext {

// While alive, catches the warnings and criticals that libgsf and the GLib
// libraries under it log, and what they print; the handlers they had come
// back at its end.
class GLibMessages
{
public:
    GLibMessages();
    ~GLibMessages();
    GLibMessages(const GLibMessages &) = delete;
    GLibMessages &operator=(const GLibMessages &) = delete;

    const QStringList &messages() const { return m_messages; }
    // The first few messages, for a user's report; empty when none came.
    QString summary() const;

private:
    static void take(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer self);
    static void takePrinted(const gchar *message);
    void add(const gchar *message);

    QStringList m_messages;
    std::array<guint, 8> m_handlers{};
    // libgsf also prints some findings, through GLib's print functions.
    GPrintFunc m_print = nullptr;
    GPrintFunc m_printError = nullptr;
    GLibMessages *m_outer = nullptr;
};

} // namespace wordtext
