#pragma once
// What the tests of the register and its previous versions share: register
// bytes made by hand, files read and written plainly, and a way to let
// folder permissions bind a test run as root.
#include "store/cardstring.h"
#include "store/macroman.h"
#include "store/versions.h"
#include "support/failingcall.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace fixture {

inline QString cardString(const QString &headline, const QString &text = QString())
{
    return headline + card::Delta + text;
}

inline QByteArray registerBytes(const QStringList &cardStrings)
{
    QByteArray bytes;
    for (const QString &cardString : cardStrings)
        bytes += macroman::encode(cardString) + '\r';
    return bytes;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether register bytes hold the card, whole.
inline bool holds(const QByteArray &file, const QString &cardString)
{
    const QByteArray card = registerBytes({cardString});
    return file.startsWith(card) || file.contains('\r' + card);
}

// Arms the preloaded failing-call shim for as long as the guard lives.
using FailingCall = ::FailingCall;

inline bool shimLoaded()
{
    return !qEnvironmentVariableIsEmpty("LD_PRELOAD");
}

// Every regular file under `folder`, read whole: where a kept card must be.
inline QList<QByteArray> filesUnder(const QString &folder)
{
    // Versions on their way out count for nothing.
    PreviousVersions::finishTidying();
    QList<QByteArray> contents;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            contents += filesUnder(entry.filePath());
        else
            contents.append(readFile(entry.filePath()));
    }
    return contents;
}

// Drops root's privileges for a scope, so folder permissions apply.
class AsNobody
{
public:
    AsNobody() { m_dropped = ::geteuid() != 0 || ::seteuid(65534) == 0; }
    ~AsNobody()
    {
        if (m_dropped && ::getuid() == 0 && ::seteuid(0) != 0)
            qFatal("cannot regain root");
    }
    AsNobody(const AsNobody &) = delete;
    AsNobody &operator=(const AsNobody &) = delete;
    bool works() const { return m_dropped; }

private:
    bool m_dropped = false;
};

} // namespace fixture
