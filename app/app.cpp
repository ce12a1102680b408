/*
 * Sets the program's identity, style and font substitutes, and builds one main card window on
 * first use. It also builds the window's menu commands, printing, search and drop handlers at that
 * point. Documents from the command line, from FileOpen events and from the register menu all go
 * through Event_OpenDocument. Event_OpenDocument checks the file's name, existence, readability
 * and creator code before it loads the file or reports a problem. run ties quitting to the main
 * window's destruction and then runs the event loop.
 */
#include "app/app.h"
#include "app/menucommands.h"
#include "import/documentdrops.h"
#include "import/wordfilter.h"
#include "print/cardprinting.h"
#include "search/cardsearch.h"
#include "browser/cardwindow.h"
#include "platform/appstyle.h"
#include "platform/fonts.h"
#include "store/filecodes.h"
#include "store/versions.h"

#include <QFileOpenEvent>
#include <QMainWindow>

App::App(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pinafile"));
    setApplicationVersion(QStringLiteral("1.36"));
    // Ties the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral("org.pinafile.Pinafile"));
    // Quitting follows the main window's destruction, set up in run, so closing other windows such
    // as the About dialog does not end the program.
    setQuitOnLastWindowClosed(false);
    setStyle(new AppStyle);
    fonts::installSubstitutes();
}

CardWindow *App::mainWindow()
{
    // Later calls return the existing window, so the helpers below are made only once.
    if (CardWindow *main = CardWindow::instance())
        return main;
    CardWindow *main = CardWindow::create();
    // Deleting on close makes the window emit destroyed, which run uses to quit.
    main->widget()->setAttribute(Qt::WA_DeleteOnClose);
    auto *commands = new MenuCommands(main, new CardPrinting(main));
    // A register chosen from the menu opens as one handed over by the desktop.
    connect(commands, &MenuCommands::registerChosen, this,
            [this](const QString &path) { Event_OpenDocument(FileItem(path)); });
    new CardSearch(main);
    new DocumentDrops(main);
    main->Event_Open();
    return main;
}

void App::Event_NewDocument()
{
    CardWindow *main = mainWindow();
    main->setTitleFromStore();
    main->widget()->show();
    main->widget()->activateWindow();
    main->editor().focusHeadline();
}

void App::Event_OpenDocument(const FileItem &item)
{
    CardWindow *card = mainWindow();
    QMainWindow *main = card->widget();
    // The encoding case is tested before the plain missing-file case, so a name with undecodable
    // bytes gets the rename advice instead of "no such file".
    if (!item.exists() && item.absolutePath().contains(QChar::ReplacementCharacter)) {
        // The system hands over names as bytes; bytes that are not UTF-8
        // cannot be told back to it.
        toolkit::showProblem(main, tr("The file “%1” could not be opened.").arg(item.name()),
                             tr("%1\n\nIts name holds characters that are not valid UTF-8 text (shown as “%2”), "
                                "so Pinafile cannot read or save it under that name. Rename the file, for "
                                "example in the file manager, and open it again.")
                                 .arg(item.absolutePath(), QString(QChar::ReplacementCharacter)));
    } else if (!item.exists()) {
        toolkit::showProblem(main, tr("The file “%1” could not be opened.").arg(item.name()),
                             tr("%1\n\nThere is no such file.").arg(item.absolutePath()));
    } else {
        bool readable = true;
        // When the codes cannot be read, the file is read again only to get the error text for the
        // message.
        const FileCodes codes = item.codes(&readable);
        if (!readable) {
            const Result<QByteArray> read = item.readAll();
            toolkit::showProblem(main, tr("The file “%1” could not be opened.").arg(item.name()),
                                 tr("%1\n\nReason: %2").arg(item.absolutePath(), read.error()));
        } else if (QString::fromLatin1(codes.creator).compare(QString::fromLatin1(filecodes::Creator),
                                                             Qt::CaseInsensitive) == 0
                   && !wordfilter::hasWordName(item.absolutePath())) {
            // Reached only when the creator code matches filecodes::Creator, ignoring case, and
            // wordfilter does not flag the path.
            card->LoadRegister(item);
        } else {
            // The message belongs over the window it speaks for.
            main->show();
            toolkit::showProblem(main, tr("The file “%1” is not a Pinafile register.").arg(item.name()),
                                 tr("%1\n\nPinafile opens only register files, so this file was left as it "
                                    "is.").arg(item.absolutePath()));
        }
    }
    // Every branch ends here, so the window is shown and brought forward even after a problem is
    // reported.
    main->show();
    main->raise();
    main->activateWindow();
}

void App::deliverDocuments(const QStringList &arguments)
{
    // No arguments means a fresh register with the headline focused.
    if (arguments.isEmpty()) {
        Event_NewDocument();
        return;
    }
    for (const QString &argument : arguments)
        Event_OpenDocument(FileItem::fromArgument(argument));
}

// The window is built before any document arrives, so the quit connection already exists. Because
// it is queued, quit runs from the event loop and not in the middle of the window's destruction.
int App::run(const QStringList &documents)
{
    // The program ends with its window: nothing else is left to use.
    connect(mainWindow()->widget(), &QObject::destroyed, this, &QCoreApplication::quit, Qt::QueuedConnection);
    deliverDocuments(documents);
    const int status = exec();
    // The thinning that follows the last save ends before the application
    // object it translates its messages with goes.
    PreviousVersions::finishTidying();
    return status;
}

bool App::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        // Platform file-open requests take the same path as arguments; returning true marks the
        // event handled.
        Event_OpenDocument(FileItem(static_cast<QFileOpenEvent *>(event)->file()));
        return true;
    }
    return QApplication::event(event);
}
