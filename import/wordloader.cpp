/*
 * Reaches the Word readers through a plugin module loaded on demand: extract and mayBeWordXmlFile
 * call load, which returns the readers cached in the shared Module or looks for the module file in
 * folders(), checks its interface identifier from the metadata, instantiates it and caches it.
 * setFolders replaces the search list and drops the cached readers.
 */
#include "import/wordloader.h"
#include "import/wordfilter.h"
#include "import/wordmodule.h"
#include "store/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>

#include <optional>

namespace wordloader {

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("wordloader", text);
}

struct Module {
    // Empty until set: the folders then follow from where the program is.
    std::optional<QStringList> folders;
    const wordtext::Readers *readers = nullptr;
};

Module &module()
{
    static Module m;
    return m;
}

using Loaded = Result<const wordtext::Readers *>;

// The readers, loaded the first time they are needed.
Loaded load()
{
    // A failure is not cached: each later call searches again.
    if (module().readers)
        return module().readers;
    const QString name = QStringLiteral(PINAFILE_WORDREADERS_FILE);
    const QStringList where = folders();
    QString path;
    // The first folder holding the file wins.
    for (const QString &folder : where) {
        if (QFileInfo::exists(QDir(folder).filePath(name))) {
            path = QDir(folder).filePath(name);
            break;
        }
    }
    if (path.isEmpty()) {
        QStringList shown;
        for (const QString &folder : where)
            shown.append(QDir::toNativeSeparators(folder));
        return Loaded::failure(tr("Pinafile's Word readers (%1) are missing: they are in none of the folders %2.")
                                   .arg(name, shown.join(QStringLiteral(", "))));
    }
    QPluginLoader loader(path);
    // Read from the file without loading it, so that a module of another
    // build runs none of its code here.
    const QString iid = loader.metaData().value(QStringLiteral("IID")).toString();
    // Metadata without an IID passes this check and is left to instance() below.
    if (!iid.isEmpty() && iid != QLatin1StringView(PINAFILE_WORDREADERS_IID)) {
        return Loaded::failure(tr("The Word readers in “%1” belong to another version of Pinafile: they offer %2, "
                                  "and this program needs %3.")
                                   .arg(QDir::toNativeSeparators(path), iid,
                                        QLatin1StringView(PINAFILE_WORDREADERS_IID)));
    }
    QObject *instance = loader.instance();
    const auto *readers = qobject_cast<wordtext::Readers *>(instance);
    if (!readers) {
        return Loaded::failure(tr("Pinafile's Word readers in “%1” could not be loaded: %2")
                                   .arg(QDir::toNativeSeparators(path),
                                        instance ? tr("the module holds no Word readers.") : loader.errorString()));
    }
    // The loader goes, the module stays loaded until the program ends.
    module().readers = readers;
    return readers;
}
} // namespace

Result<wordtext::Extract> extract(const QByteArray &file)
{
    // Only compound files and ZIP archives need the readers; anything else never loads the module.
    if (wordfilter::containerOf(file) == wordfilter::Container::None)
        return wordtext::Extract{wordtext::Extract::Source::ByteFilter, wordfilter::byteFilter(file), QString()};
    const Loaded readers = load();
    if (!readers)
        return readers.why();
    return (*readers)->extract(file);
}

bool mayBeWordXmlFile(const QString &path)
{
    // Only four bytes are read to tell the container; an unreadable file counts as no Word file.
    const Result<files::Head> head = files::readHead(path, 4);
    if (!head || wordfilter::containerOf(head->bytes) != wordfilter::Container::Zip)
        return false;
    // Without the readers the import tells why it cannot read the file.
    const Loaded readers = load();
    return !readers || (*readers)->isWordXmlFile(path);
}

QStringList folders()
{
    if (module().folders)
        return *module().folders;
    const QDir program(QCoreApplication::applicationDirPath());
    // Unless set, the program's folder comes first, then the configured path relative to it.
    return {program.path(), QDir::cleanPath(program.filePath(QStringLiteral(PINAFILE_WORDREADERS_FROM_PROGRAM)))};
}

void setFolders(const QStringList &folders)
{
    module().folders = folders;
    // The next load then searches the new folders; the module loaded before is only forgotten, not
    // unloaded here.
    module().readers = nullptr;
}

} // namespace wordloader
