#include "app/app.h"
#include "app/runningprogram.h"
#include "app/sessionend.h"
#include "store/macroman.h"

#include <QMessageBox>

int main(int argc, char *argv[])
{
    App app(argc, argv);
    if (!macroman::available()) {
        QMessageBox::critical(nullptr, QStringLiteral("Pinafile"),
                              QStringLiteral("This Qt build cannot convert Mac OS Roman text, "
                                             "so Pinafile cannot read or write its files."));
        return 1;
    }
    // The running program may have another working folder.
    QStringList paths;
    for (const QString &argument : app.arguments().mid(1))
        paths.append(FileItem::fromArgument(argument).absolutePath());
    // Stop signals are caught from before other launches can find this one.
    SessionEnd sessionEnd;
    RunningProgram running;
    if (running.handOver(paths))
        return 0;
    app.deliverDocuments(paths);
    return app.run();
}
