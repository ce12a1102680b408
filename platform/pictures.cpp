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
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

QPixmap load(const QString &fileName, bool transparent)
{
    QHash<QString, QPixmap> &pictures = cache().pictures;
    const auto found = pictures.constFind(fileName);
    if (found != pictures.cend())
        return found.value();
    // All of them are PNG pictures, whatever their names say. Named, the
    // format needs no plugin; guessed from the content, Qt would try every
    // image-format plugin first.
    QImageReader reader(QDir(resourcesFolder()).filePath(fileName), "png");
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    // White pixels show what lies behind the picture.
    if (transparent)
        pixmap.setMask(pixmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    pictures.insert(fileName, pixmap);
    return pixmap;
}
} // namespace

QString resourcesFolder()
{
    return cache().folder;
}

void setResourcesFolder(const QString &folder)
{
    cache() = Cache{folder, {}};
}

QPixmap splash() { return load(QStringLiteral("splash.pct"), true); }
QPixmap Icoons() { return load(QStringLiteral("Icoons"), true); }
QPixmap margin1() { return load(QStringLiteral("margin1.pct"), true); }
QPixmap margin2() { return load(QStringLiteral("margin2.pct"), true); }
QPixmap Word2K() { return load(QStringLiteral("Word2K"), false); }

} // namespace pictures
