#pragma once

// The decoder's own tool as the reference of the pixels of HEIF files, and the Exif
// orientations written out pixel by pixel.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace halvorn::testing {

/// The file decoded by libheif's own tool (heif-convert, which applies the HEIF rotation and
/// mirroring but not an Exif orientation) as a PNG in `folder`; null when it failed.
inline QImage DecodedByHeifConvert(const std::string& path, const std::string& folder) {
    const QString out = QString::fromStdString(folder + "/heif-convert.png");
    QProcess tool;
    tool.start(QStringLiteral("heif-convert"), {QString::fromStdString(path), out});
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return {};
    }
    return QImage(out);
}

/// `image` as an Exif orientation shows it: displayed pixel (x, y) taken from the stored one
/// the orientation names (1 as stored, 2 mirrored, 3 turned 180, 4 flipped, 5 transposed, 6
/// turned 90 clockwise, 7 transversed, 8 turned 270 clockwise). Pixel by pixel, in
/// Format_RGBA8888.
inline QImage AsOriented(const QImage& stored, int orientation) {
    const QImage in = stored.convertToFormat(QImage::Format_RGBA8888);
    const int w = in.width();
    const int h = in.height();
    const bool swap = orientation >= 5;
    QImage out(swap ? h : w, swap ? w : h, QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            int sx = x;
            int sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                default:
                    break;
            }
            out.setPixel(x, y, in.pixel(sx, sy));
        }
    }
    return out;
}

/// The largest difference of one channel (alpha included) between two images of one size;
/// 256 when the sizes differ.
inline int LargestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            largest = std::max(largest, std::abs(p[i] - q[i]));
    }
    return largest;
}

}  // namespace halvorn::testing
