#pragma once

#include "platform/toolkit.h"

#include <QApplication>

// The application object: it receives the documents the desktop hands to
// the program and starts a new register when there are none.
class App : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(App)

public:
    App(int &argc, char **argv);

    void Event_NewDocument();
    void Event_OpenDocument(const FileItem &item);
    // One document event per file argument, or the new-document event.
    void deliverDocuments(const QStringList &arguments);
    // Runs the event loop until the program quits.
    int run();
    // Ends the event loop, when one runs; closing the main window ends the program.
    static void quitProgram();

protected:
    bool event(QEvent *event) override;

private:
    bool m_running = false;
};
