/*
 * Lets stored classic font names resolve to installed families and builds fonts by name, size and
 * weight. installSubstitutes maps each classic name with no installed family of its own to the
 * first installed sans family from a fixed list, or else to the system's general font. font and
 * installedNames are thin wrappers over Qt.
 */
#include "platform/fonts.h"

#include <QFontDatabase>

namespace fonts {

namespace {
QString firstInstalled(const QStringList &candidates)
{
    const QStringList families = QFontDatabase::families();
    for (const QString &candidate : candidates) {
        // Matching ignores case, but the candidate is returned as spelled in the list.
        if (families.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}
} // namespace

void installSubstitutes()
{
    const QString sans = firstInstalled({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                         QStringLiteral("Noto Sans")});
    for (const char *name : {"Geneva", "geneva", "verdana", "Verdana", SystemFont}) {
        const QString classic = QString::fromLatin1(name);
        // A name that an installed family already answers keeps that family.
        if (!QFontDatabase::families().contains(classic, Qt::CaseInsensitive))
            QFont::insertSubstitution(classic, sans);
    }
}

QFont font(const QString &name, int pointSize, bool bold)
{
    QFont font(name);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

QStringList installedNames()
{
    return QFontDatabase::families();
}

} // namespace fonts
