#include "app/activationtokens.h"
#include "app/app.h"
#include "app/runningprogram.h"
#include "app/sessionend.h"

int main(int argc, char *argv[])
{
    // Before the application object, which takes some of them away.
    const QVariantMap tokens = ActivationTokens::ofThisLaunch();
    App app(argc, argv);
    // The running program may have another working folder.
    QStringList paths;
    for (const QString &argument : app.arguments().mid(1))
        paths.append(FileItem::fromArgument(argument).absolutePath());
    // Stop signals are caught from before other launches can find this one.
    SessionEnd sessionEnd;
    RunningProgram running;
    // Where later launches cannot reach this program it has been told on
    // standard error; the files are opened here all the same.
    const Result<RunningProgram::Launch> launch = running.handOver(paths, tokens);
    if (launch && *launch == RunningProgram::Launch::HandedOver)
        return 0;
    return app.run(paths);
}
