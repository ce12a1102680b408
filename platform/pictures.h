#pragma once

#include <QPixmap>
#include <QString>

// Pictures compiled into the program as Qt resources, each read on its
// first request and kept for the run. A missing file gives a null pixmap,
// and the next request tries again.
namespace pictures {

QPixmap splash();
QPixmap Icoons();
QPixmap margin1();
QPixmap margin2();
QPixmap Word2K();

// Where the pictures are looked for: ":/pictures" unless changed, which
// forgets the pictures read so far.
QString resourcesFolder();
void setResourcesFolder(const QString &folder);

} // namespace pictures
