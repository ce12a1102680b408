#pragma once

#include "platform/toolkit.h"

#include <QApplication>

class CardWindow;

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
    // The main window, built on first use.
    CardWindow *mainWindow();
    // Starts as the desktop asks and runs until the main window has closed.
    int run(const QStringList &documents);

protected:
    bool event(QEvent *event) override;
};
