#include "platform/pictures.h"

#include <QBitmap>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageReader>

namespace pictures {

namespace {
struct Cache {
    QString folder = QStringLiteral(":/pictures");
    QHash<QString, QPixmap> pictures;
    QHash<QString, int> loads;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

QPixmap load(const QString &fileName, bool transparent)
{
    Cache &c = cache();
    const auto found = c.pictures.constFind(fileName);
    if (found != c.pictures.cend())
        return found.value();
    QImageReader reader(QDir(resourcesFolder()).filePath(fileName));
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    ++c.loads[fileName];
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    // White pixels show what lies behind the picture.
    if (transparent)
        pixmap.setMask(pixmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    c.pictures.insert(fileName, pixmap);
    return pixmap;
}
} // namespace

QString resourcesFolder()
{
    return cache().folder;
}

void setResourcesFolder(const QString &folder)
{
    cache() = Cache{folder, {}, {}};
}

int loadsOf(const QString &fileName)
{
    return cache().loads.value(fileName);
}

QPixmap splash() { return load(QStringLiteral("splash.pct"), true); }
QPixmap Icoons() { return load(QStringLiteral("Icoons"), true); }
QPixmap margin1() { return load(QStringLiteral("margin1.pct"), true); }
QPixmap margin2() { return load(QStringLiteral("margin2.pct"), true); }
QPixmap Word2K() { return load(QStringLiteral("Word2K"), false); }

} // namespace pictures
