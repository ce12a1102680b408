#pragma once

#include <QPixmap>
#include <QString>

// Pictures read from the resources folder beside the program, each on its
// first request and kept for the run. A missing file gives a null pixmap,
// and the next request tries again.
namespace pictures {

QPixmap splash();
QPixmap Icoons();
QPixmap margin1();
QPixmap margin2();
QPixmap Word2K();

// Where the pictures are looked for.
QString resourcesFolder();

} // namespace pictures
