#include "app/app.h"
#include "browser/mainwin.h"
#include "platform/fonts.h"
#include "store/filecodes.h"

#include <QFileOpenEvent>

App::App(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Pinafile"));
    setApplicationVersion(QStringLiteral("1.36"));
    // Ties the windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral("org.pinafile.Pinafile"));
    setQuitOnLastWindowClosed(false);
    fonts::installSubstitutes();
}

void App::Event_NewDocument()
{
    MainWin *main = MainWin::instance();
    main->setTitleFromStore();
    main->show();
    main->activateWindow();
    main->Rubrik->setFocus(Qt::OtherFocusReason);
}

void App::Event_OpenDocument(const FileItem &item)
{
    MainWin *main = MainWin::instance();
    if (!item.exists()) {
        toolkit::showProblem(main, tr("The file “%1” could not be opened.").arg(item.name()),
                             tr("%1\n\nThere is no such file.").arg(item.absolutePath()));
    } else {
        bool readable = true;
        const FileCodes codes = item.codes(&readable);
        if (!readable) {
            QByteArray unused;
            const FileResult read = item.readAll(&unused);
            toolkit::showProblem(main, tr("The file “%1” could not be opened.").arg(item.name()),
                                 tr("%1\n\nReason: %2").arg(item.absolutePath(), read.error()));
        } else if (QString::fromLatin1(codes.creator).compare(QString::fromLatin1(filecodes::Creator),
                                                             Qt::CaseInsensitive) == 0) {
            main->LoadRegister(item);
        } else {
            // The message belongs over the window it speaks for.
            main->show();
            toolkit::showProblem(main, tr("The file “%1” is not a Pinafile register.").arg(item.name()),
                                 tr("%1\n\nPinafile opens only register files, so this file was left as it "
                                    "is.").arg(item.absolutePath()));
        }
    }
    main->show();
    main->raise();
    main->activateWindow();
}

void App::deliverDocuments(const QStringList &arguments)
{
    if (arguments.isEmpty()) {
        Event_NewDocument();
        return;
    }
    for (const QString &argument : arguments)
        Event_OpenDocument(FileItem::fromArgument(argument));
}

int App::run()
{
    m_running = true;
    const int status = exec();
    m_running = false;
    return status;
}

void App::quitProgram()
{
    auto *app = qobject_cast<App *>(QCoreApplication::instance());
    if (app && app->m_running)
        app->quit();
}

bool App::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        Event_OpenDocument(FileItem(static_cast<QFileOpenEvent *>(event)->file()));
        return true;
    }
    return QApplication::event(event);
}
