#pragma once

#include <QFont>
#include <QStringList>

namespace fonts {

// The name the program uses for the system's own font.
inline constexpr char SystemFont[] = "System";

// Maps the classic font names the program stores to installed families of
// the same kind; the stored names themselves stay as they are.
void installSubstitutes();
QFont font(const QString &name, int pointSize, bool bold = false);
QStringList installedNames();

} // namespace fonts
