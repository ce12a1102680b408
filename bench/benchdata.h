#pragma once

#include <QByteArray>
#include <QStringList>

namespace benchdata {

// A deterministic register of 999 cards, about 400 KB: mixed-case
// headlines over all letters, texts of several lines, some characters
// above 0x7F. The same bytes every run.
QStringList cardStrings();
QByteArray registerBytes();

} // namespace benchdata
