#pragma once

#include "import/wordtext.h"
#include "store/result.h"

#include <QStringList>

// The Word readers as the program reaches them: from their module, loaded
// the first time a document needs them and kept until the program ends.
namespace wordloader {

// The text of a Word document: a compound file or a ZIP archive is read by
// the readers, anything else by the byte filter alone. Fails, with the
// reason, when the readers are needed and cannot be loaded.
Result<wordtext::Extract> extract(const QByteArray &file);

// A ZIP archive holding word/document.xml. Without the readers any ZIP
// archive may be one, and its import says why it cannot be read.
bool mayBeWordXmlFile(const QString &path);

// Where the module is looked for, in order: the program's own folder (the
// build tree) and the library folder of an installed program. Tests point
// elsewhere; a module already loaded is then looked for again.
QStringList folders();
void setFolders(const QStringList &folders);

} // namespace wordloader
