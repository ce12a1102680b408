#pragma once

#include "platform/toolkit.h"

#include <QObject>
#include <QPointer>

class ImportWin;
class CardWindow;
class QEvent;

// Registers and Word documents dropped on the main window or any of its
// controls: a register opens, a Word document's text becomes a new card.
// Built on the window, owned by it; a new card goes into the window's
// editor like any card shown.
class DocumentDrops : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentDrops)

public:
    explicit DocumentDrops(CardWindow *main);

    // A drag of files over the window or any of its controls; true when it
    // was handled.
    bool handleFileDrag(QEvent *event);
    void Event_DropObject(const FileItem &item);
    void Timer1_Action();
    void WordImportFilter(const QString &path);
    // The import window while it is open.
    ImportWin *importWindow() const;

private:
    void showImportWin();

    CardWindow *m_main;
    // The file being dragged over the window, when it may be dropped.
    FileItem m_draggedFile;
    QPointer<ImportWin> m_importWin;
    // The dropped document, read once the import window is on screen.
    QString Importfil;
    // A child named "Timer1".
    Timer *Timer1;
};
