/*
 * Finds SVG artwork in the program's resources by name and returns it as an icon or as a pixmap
 * drawn for one size and pixel ratio.
 */
#include "resources/icons/artwork.h"

#include <QPainter>
#include <QSvgRenderer>

namespace halvorn {

QString ArtworkPath(std::string_view name) {
    // The length is passed along because a string_view need not end in a null character.
    return QStringLiteral(":/icons/") +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".svg");
}

QIcon ArtworkIcon(std::string_view name) {
    if (name.empty())
        return {};
    return QIcon(ArtworkPath(name));
}

QPixmap ArtworkPixmap(std::string_view name, QSize size, qreal devicePixelRatio) {
    QSvgRenderer renderer(ArtworkPath(name));
    if (!renderer.isValid() || size.isEmpty())
        return {};
    // Sized in device pixels: 24 × 24 at ratio 2 becomes 48 × 48. The ratio is set only after
    // drawing, so the painter works in these units.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is changed again.
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace halvorn
