#pragma once

#include <QString>
#include <QStringView>

namespace wordtext {

// The text a field with no stored result shows, from its instructions:
// the base text of a phonetic guide (an EQ field overstriking a raised
// reading on it), without the reading. Empty for other fields.
QString fieldText(QStringView instructions);

} // namespace wordtext
