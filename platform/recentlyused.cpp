#include "platform/recentlyused.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <glib.h>

#include <memory>

namespace {
// Years of a busy desktop's entries stay far below this.
constexpr qint64 MaxListSize = 64 * 1024 * 1024;
constexpr char ApplicationName[] = "Pinafile";
// As the desktop entry starts the program; it takes file URIs.
constexpr char Exec[] = "pinafile %u";

QString tr(const char *text)
{
    return QCoreApplication::translate("recentlyused", text);
}

struct BookmarkFileFree {
    void operator()(GBookmarkFile *file) const { g_bookmark_file_free(file); }
};
using BookmarkFile = std::unique_ptr<GBookmarkFile, BookmarkFileFree>;

struct CharsFree {
    void operator()(gchar *chars) const { g_free(chars); }
};
using Chars = std::unique_ptr<gchar, CharsFree>;

QString takeMessage(GError *error)
{
    const QString message = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    return message;
}

Result<> unreadable(const QString &listPath, const QString &reason)
{
    return Result<>::failure(
        tr("The desktop's list of recently used files “%1” could not be read, so it was left as it is. %2")
            .arg(listPath, reason));
}

// The list as it is on disk; an absent or empty one is a fresh list.
Result<> load(const QString &listPath, GBookmarkFile *list)
{
    if (!QFileInfo::exists(listPath))
        return Result<>::success();
    const Result<QByteArray> bytes = files::readAll(listPath, MaxListSize);
    if (!bytes)
        return unreadable(listPath, bytes.error());
    if (bytes->isEmpty())
        return Result<>::success();
    GError *error = nullptr;
    if (!g_bookmark_file_load_from_data(list, bytes->constData(), gsize(bytes->size()), &error))
        return unreadable(listPath, takeMessage(error));
    return Result<>::success();
}
} // namespace

namespace recentlyused {

QString desktopList()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("recently-used.xbel"));
}

Result<> add(const QString &registerPath, const QString &listPath)
{
    GError *error = nullptr;
    const Chars uri(g_filename_to_uri(QFile::encodeName(QFileInfo(registerPath).absoluteFilePath()).constData(),
                                      nullptr, &error));
    if (!uri)
        return Result<>::failure(takeMessage(error));

    // No writer of this file takes a lock (the toolkits' recent managers
    // read, change and rewrite it whole), so the window in which another
    // program's change could be lost is kept to this one short stretch.
    const BookmarkFile list(g_bookmark_file_new());
    if (Result<> loaded = load(listPath, list.get()); !loaded)
        return loaded;
    g_bookmark_file_set_mime_type(list.get(), uri.get(), RegisterMimeType);
    g_bookmark_file_add_application(list.get(), uri.get(), ApplicationName, Exec);
    gsize size = 0;
    const Chars data(g_bookmark_file_to_data(list.get(), &size, &error));
    if (!data)
        return Result<>::failure(takeMessage(error));
    return files::saveAtomically(listPath, QByteArray(data.get(), qsizetype(size)), FileCodes{},
                                 MissingFolder::Create);
}

} // namespace recentlyused
