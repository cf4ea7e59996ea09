#pragma once

#include <QIcon>
#include <QString>

#include <string_view>

namespace halvorn {

/// The resource path of artwork `name` (without extension): ":/icons/" + name + ".svg".
QString ArtworkPath(std::string_view name);

/// The icon of artwork `name`; a null icon for an empty name.
QIcon ArtworkIcon(std::string_view name);

/// The picture of artwork `name` rendered at `size` logical pixels for `devicePixelRatio`.
QPixmap ArtworkPixmap(std::string_view name, QSize size, qreal devicePixelRatio = 1.0);

}  // namespace halvorn
