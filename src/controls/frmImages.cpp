/*
 * Draws SVG icons into pixmaps and keeps them in one store reached through instance(). The
 * constructor registers the resources first and then renders the built-in keys; AddPicture appends
 * further ones. Keys, files and pictures are parallel lists, so an index found among the keys is
 * used in the other two. Pictures are rendered when their key enters the store, icons on the first
 * request for them.
 */
#include "controls/frmImages.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// Kept outside the namespace because Q_INIT_RESOURCE declares the resource's init function where
// it is used; inside parvane that name would not link.
static void InitIconResources()
{
    Q_INIT_RESOURCE(icons); // the resources live in a static library
}

namespace parvane {

namespace {

const QStringList kIconKeys = {
    QStringLiteral("DirCompare"),
    QStringLiteral("RenImages"),
    QStringLiteral("DirDisplay"),
    QStringLiteral("Replace"),
    QStringLiteral("FontDisplay"),
    QStringLiteral("Drive"),
    QStringLiteral("Print"),
    QStringLiteral("PrintX"),
    QStringLiteral("FolderOpen"),
    QStringLiteral("File"),
    QStringLiteral("ArrowGreenDbl"),
    QStringLiteral("ArrowRedDbl"),
    QStringLiteral("ArrowYellowDbl"),
    QStringLiteral("ArrowRedL"),
    QStringLiteral("ArrowRedR"),
    QStringLiteral("Checkmark"),
    QStringLiteral("CheckAll"),
    QStringLiteral("UncheckAll"),
};

QString ResourcePath(const QString& name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

QPixmap Render(const QString& name, int size, qreal ratio)
{
    return RenderSvg(ResourcePath(name), size, ratio);
}

qreal ScreenRatio()
{
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

} // namespace

QPixmap RenderSvg(const QString& path, int size, qreal ratio)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // Rounded up so a fractional ratio never cuts the picture short: 13 at 1.25 gives 16.25, hence
    // 17 pixels.
    const int pixels = static_cast<int>(std::ceil(size * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised memory, which would show wherever the SVG draws
    // nothing.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image it paints on is moved away.
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // With the ratio set, 32 pixels at 2.0 are laid out as 16 logical ones.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

struct frmImages::Private {
    QStringList keys = kIconKeys; // the shared keys, then those the tools added
    QStringList files; // each key's SVG, in key order
    // One pixmap per key, made once: copies handed out share its cache key, which is how
    // MatchPicture recognises a picture.
    QList<QPixmap> pictures; // in key order
    QHash<QString, QIcon> icons;
    QPixmap checkOn;
    QPixmap checkOff;
};

frmImages& frmImages::instance()
{
    static frmImages store;
    return store;
}

frmImages::frmImages()
    : d(new Private)
{
    InitIconResources();
    const qreal ratio = ScreenRatio();
    for (const QString& key : kIconKeys) {
        d->files.append(ResourcePath(key));
        // A failed render still appends its null pixmap, so the indexes stay aligned with the
        // keys.
        d->pictures.append(Render(key, 16, ratio));
    }
    d->checkOn = Render(QStringLiteral("CheckOn"), 13, ratio);
    d->checkOff = Render(QStringLiteral("CheckOff"), 13, ratio);
}

QStringList frmImages::Keys() const
{
    return d->keys;
}

bool frmImages::AddPicture(const QString& key, const QString& svgFile)
{
    if (d->keys.contains(key))
        return true;
    QPixmap picture = RenderSvg(svgFile, 16, ScreenRatio());
    if (picture.isNull())
        return false;
    // Reached only once the picture has rendered, so a failure leaves all three lists as they
    // were.
    d->keys.append(key);
    d->files.append(svgFile);
    d->pictures.append(std::move(picture));
    return true;
}

QPixmap frmImages::GetPicture(const QString& key) const
{
    const qsizetype index = d->keys.indexOf(key);
    return index < 0 ? QPixmap() : d->pictures.at(index);
}

QIcon frmImages::GetIcon(const QString& key) const
{
    const qsizetype index = d->keys.indexOf(key);
    if (index < 0)
        return {};
    // A const method can fill this cache because d is a pointer, and constness does not extend to
    // what it points to.
    auto found = d->icons.find(key);
    if (found == d->icons.end()) {
        QIcon icon;
        // Rendered sizes for toolbars and menus at the common scale factors.
        for (const int size : {16, 24, 32})
            for (const qreal ratio : {1.0, 2.0})
                icon.addPixmap(RenderSvg(d->files.at(index), size, ratio));
        found = d->icons.insert(key, icon);
    }
    return *found;
}

QString frmImages::MatchPicture(const QPixmap& picture) const
{
    // Null pixmaps all have the same cache key, so one would otherwise match an entry whose render
    // failed.
    if (picture.isNull())
        return {};
    QString match;
    for (qsizetype i = 0; i < d->keys.size(); ++i)
        if (d->pictures.at(i).cacheKey() == picture.cacheKey())
            match = d->keys.at(i);
    return match;
}

QPixmap frmImages::CheckOn() const
{
    return d->checkOn;
}

QPixmap frmImages::CheckOff() const
{
    return d->checkOff;
}

} // namespace parvane
