/*
 * Builds repeatable pictures, turns them into file bytes through Qt's writers, and reads PNG and
 * TIFF structures by hand so that a check does not rest on a library's decoder. On the PNG side
 * PngChunk seals what it assembles with Crc32, and ReadPngFacts walks chunks with Be32.
 * WithExifOrientation alters a JPEG that is already encoded. The functions keep no state between
 * calls; bytes pass between them as vectors or spans.
 */
#pragma once

// Helpers of the imaging tests: images made in the test, encoded with Qt, and small
// independent readers of the file structures the writer is checked against.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace halvorn::testing {

// Copies the bytes, so the result outlives the array. The two pointers select the vector's range
// constructor; an empty array gives an empty vector.
inline std::vector<std::uint8_t> ToBytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            reinterpret_cast<const std::uint8_t*>(a.constData()) + a.size()};
}

/// `image` encoded by Qt in `format` ("png", "jpeg", "bmp", "tiff").
inline std::vector<std::uint8_t> EncodeWithQt(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return {};
    return ToBytes(bytes);
}

/// A colour picture with a smooth gradient and distinct corners, 32-bit opaque.
inline QImage MakePhoto(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The max keeps a one-pixel side from dividing by zero. Width 5 gives red 40, 80, 120,
            // 160, 200 and height 3 gives green 60, 120, 180, so a mirrored or turned copy differs
            // from the source.
            image.setPixel(x, y,
                           qRgb(40 + 160 * x / std::max(1, width - 1),
                                60 + 120 * y / std::max(1, height - 1), 90));
        }
    }
    return image;
}

/// Random bits from a fixed seed, as a 1-bit image with the black/white table.
inline QImage MakeMonoPattern(int width, int height, unsigned seed) {
    QImage image(width, height, QImage::Format_Mono);
    // In a 1-bit image setPixel takes an index into this table, so a drawn 0 is black and a drawn
    // 1 is white.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // The standard fixes the output of mt19937 for a given seed, so size and seed determine the
    // picture on every platform. Bits are drawn row by row.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random() & 1u);
    }
    return image;
}

// Reads four bytes, most significant first; the caller makes sure that at + 4 does not pass the
// end. Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
inline std::uint32_t Be32(std::span<const std::uint8_t> d, std::size_t at) {
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
           (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// The bitwise, reflected CRC-32 that PNG uses. The subtraction yields an all-ones mask when the
// low bit is set and zero otherwise, so the polynomial is applied without a branch. Empty input
// gives 0.
inline std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/// A PNG chunk with its length and CRC.
inline std::vector<std::uint8_t> PngChunk(const char* type, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    const auto n = static_cast<std::uint32_t>(data.size());
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    // Type and data are joined first because the CRC covers both but not the length field.
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    const std::uint32_t crc = Crc32(typed);
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return out;
}

struct PngFacts {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = -1;
    std::vector<std::uint8_t> palette;  ///< PLTE bytes R, G, B, ...
};

inline std::optional<PngFacts> ReadPngFacts(std::span<const std::uint8_t> d) {
    // 33 bytes are the 8-byte signature plus a complete IHDR chunk: 12 bytes of framing and 13 of
    // data.
    if (d.size() < 33 || d[0] != 0x89 || d[1] != 'P')
        return std::nullopt;
    PngFacts f;
    // Starts behind the signature. Each chunk has its length at pos, its type at pos + 4 and its
    // data at pos + 8, so the 13-byte IHDR at 8 leads to the next chunk at 8 + 12 + 13 = 33.
    for (std::size_t pos = 8; pos + 12 <= d.size();) {
        const std::uint32_t n = Be32(d, pos);
        const std::string type(reinterpret_cast<const char*>(&d[pos + 4]), 4);
        if (type == "IHDR") {
            f.width = Be32(d, pos + 8);
            f.height = Be32(d, pos + 12);
            f.bitDepth = d[pos + 16];
            f.colourType = d[pos + 17];
        } else if (type == "PLTE") {
            f.palette.assign(d.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                             d.begin() + static_cast<std::ptrdiff_t>(pos + 8 + n));
        }
        pos += 12 + n;
    }
    return f;
}

/// The first image file directory of a TIFF: tag → values (SHORT and LONG only, first 16).
inline std::map<int, std::vector<std::uint32_t>> ReadTiffTags(std::span<const std::uint8_t> d) {
    std::map<int, std::vector<std::uint32_t>> tags;
    if (d.size() < 8)
        return tags;
    // A TIFF begins with "MM" for big-endian or "II" for little-endian; both number readers below
    // follow this choice.
    const bool big = d[0] == 'M';
    auto u16 = [&](std::size_t at) {
        return big ? std::uint32_t(d[at] << 8 | d[at + 1]) : std::uint32_t(d[at] | d[at + 1] << 8);
    };
    auto u32 = [&](std::size_t at) {
        return big ? (u16(at) << 16 | u16(at + 2)) : (u16(at) | u16(at + 2) << 16);
    };
    const std::size_t ifd = u32(4);
    const std::uint32_t n = u16(ifd);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t at = ifd + 2 + 12 * i;
        const std::uint32_t tag = u16(at), type = u16(at + 2), count = u32(at + 4);
        // Zero marks a type that is not read, and such a tag gets no entry in the map.
        const std::size_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (size == 0)
            continue;
        // Values that fit into four bytes stand in the entry itself, otherwise the field holds
        // their file offset. One SHORT (2 bytes) is read at at + 8; three SHORTs (6 bytes) are
        // read where the offset points.
        const std::size_t where = size * count <= 4 ? at + 8 : u32(at + 8);
        auto& values = tags[static_cast<int>(tag)];
        for (std::uint32_t k = 0; k < std::min<std::uint32_t>(count, 16); ++k) {
            values.push_back(size == 2 ? u16(where + 2 * k) : u32(where + 4 * k));
        }
    }
    return tags;
}

/// Inserts an EXIF segment holding only an orientation tag right after a JPEG's SOI.
inline std::vector<std::uint8_t> WithExifOrientation(std::vector<std::uint8_t> jpeg,
                                                     int orientation) {
    // The length 34 counts itself (2), the "Exif" mark with its two zeros (6) and the TIFF part
    // (26: header 8, entry count 2, entry 12, next offset 4). The directory offset 8 is relative
    // to the "MM", not to the file.
    const std::vector<std::uint8_t> app1 = {0xFF, 0xE1,
                                            0x00, 0x22,
                                            'E',  'x',
                                            'i',  'f',
                                            0,    0,  // APP1, length 34
                                            'M',  'M',
                                            0x00, 0x2A,
                                            0x00, 0x00,
                                            0x00, 0x08,  // TIFF header
                                            0x00, 0x01,  // one entry
                                            0x01, 0x12,
                                            0x00, 0x03,
                                            0x00, 0x00,
                                            0x00, 0x01,  // orientation SHORT
                                            0x00, static_cast<std::uint8_t>(orientation),
                                            0x00, 0x00,  // value
                                            0x00, 0x00,
                                            0x00, 0x00};  // no next IFD
    // SOI is the first two bytes, so the JPEG must hold at least those. The vector came by value,
    // and the caller's copy stays as it was.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

}  // namespace halvorn::testing
