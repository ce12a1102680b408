#pragma once

#include "store/versions.h"

#include <QByteArray>
#include <QtGlobal>

// Arms the preloaded failing-call shim (support/failcall.c) for as long as
// the guard lives. The thinning a save hands to another thread is done
// before it is armed, and while it is, as if it were part of the save.
class FailingCall
{
public:
    explicit FailingCall(const QByteArray &setting)
    {
        PreviousVersions::finishTidying();
        qputenv("PINAFILE_FAIL", setting);
    }
    ~FailingCall()
    {
        PreviousVersions::finishTidying();
        qunsetenv("PINAFILE_FAIL");
    }
    Q_DISABLE_COPY_MOVE(FailingCall)
};
