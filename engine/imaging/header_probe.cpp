#include "engine/imaging/header_probe.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace halvorn {

namespace {

constexpr double kInchesPerMetre = 0.0254;
constexpr double kCentimetresPerInch = 2.54;

/// Bounds-checked reads of unsigned integers of either byte order.
class Bytes {
  public:
    Bytes(std::span<const std::uint8_t> data, bool bigEndian) : data_(data), big_(bigEndian) {}

    std::size_t Size() const { return data_.size(); }
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= data_.size() && count <= data_.size() - offset;
    }
    bool U8(std::uint64_t offset, std::uint32_t& out) const {
        if (!Has(offset, 1))
            return false;
        out = data_[offset];
        return true;
    }
    bool U16(std::uint64_t offset, std::uint32_t& out) const { return Read(offset, 2, out); }
    bool U32(std::uint64_t offset, std::uint32_t& out) const { return Read(offset, 4, out); }

  private:
    bool Read(std::uint64_t offset, int count, std::uint32_t& out) const {
        if (!Has(offset, static_cast<std::uint64_t>(count)))
            return false;
        out = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t b = data_[offset + static_cast<std::uint64_t>(i)];
            out |= big_ ? b << (8 * (count - 1 - i)) : b << (8 * i);
        }
        return true;
    }

    std::span<const std::uint8_t> data_;
    bool big_;
};

std::int64_t Signed32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

// --- BMP -------------------------------------------------------------------------------

void ProbeBmp(const Bytes& in, HeaderFacts& facts) {
    std::uint32_t pixelOffset = 0, infoSize = 0;
    if (!in.U32(10, pixelOffset) || !in.U32(14, infoSize)) {
        facts.truncated = true;
        return;
    }
    // The bitmap header sizes there are; decoders read others in ways of their own, making
    // huge images of a few bytes.
    constexpr std::uint32_t kHeaderSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kHeaderSizes), std::end(kHeaderSizes), infoSize) ==
        std::end(kHeaderSizes)) {
        facts.truncated = true;
        return;
    }
    // The rows follow the headers.
    if (pixelOffset < 14 + infoSize)
        facts.truncated = true;
    std::uint32_t bpp = 0, compression = 0;
    if (infoSize == 12) {
        std::uint32_t w = 0, h = 0;
        if (!in.U16(18, w) || !in.U16(20, h) || !in.U16(24, bpp)) {
            facts.truncated = true;
            return;
        }
        facts.width = w;
        facts.height = h;
    } else if (infoSize == 16) {
        // The short form of the second OS/2 header: no compression field, rows uncompressed.
        std::uint32_t w = 0, h = 0;
        if (!in.U32(18, w) || !in.U32(22, h) || !in.U16(28, bpp)) {
            facts.truncated = true;
            return;
        }
        facts.width = std::max<std::int64_t>(Signed32(w), 0);
        facts.height = std::abs(Signed32(h));
        if (Signed32(w) <= 0)
            facts.truncated = true;
    } else {
        std::uint32_t w = 0, h = 0, xppm = 0, yppm = 0;
        if (!in.U32(18, w) || !in.U32(22, h) || !in.U16(28, bpp) || !in.U32(30, compression) ||
            !in.U32(38, xppm) || !in.U32(42, yppm)) {
            facts.truncated = true;
            return;
        }
        facts.width = std::max<std::int64_t>(Signed32(w), 0);  // negative: not a width
        facts.height = std::abs(Signed32(h));
        // A width of 0 or less is no bitmap; a decoder would still make rows of it, slowly.
        if (Signed32(w) <= 0)
            facts.truncated = true;
        if (Signed32(xppm) > 0)
            facts.dpiX = Signed32(xppm) * kInchesPerMetre;
        if (Signed32(yppm) > 0)
            facts.dpiY = Signed32(yppm) * kInchesPerMetre;
    }
    facts.bitsPerPixel = static_cast<int>(bpp);
    // Plain, run-length (8 and 4 bits), bit fields, embedded JPEG or PNG, bit fields with
    // alpha: there are no other codings.
    if (compression > 6)
        facts.truncated = true;
    // The rows start inside the file, whatever their coding.
    if (pixelOffset >= in.Size())
        facts.truncated = true;
    // Uncompressed rows (plain or with bit-field masks) have a known extent.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed && facts.width > 0 && bpp > 0) {
        const std::uint64_t stride =
            ((static_cast<std::uint64_t>(facts.width) * bpp + 31) / 32) * 4;
        const std::uint64_t end = pixelOffset + stride * static_cast<std::uint64_t>(facts.height);
        facts.truncated = facts.truncated || end > in.Size();
    }
}

// --- PNG -------------------------------------------------------------------------------

int PngChannels(std::uint32_t colourType) {
    switch (colourType) {
        case 0:  // gray
        case 3:  // palette
            return 1;
        case 2:  // RGB
            return 3;
        case 4:  // gray + alpha
            return 2;
        case 6:  // RGBA
            return 4;
        default:
            return 0;
    }
}

void ProbePng(const Bytes& in, HeaderFacts& facts) {
    std::uint64_t pos = 8;
    bool sawIend = false;
    while (in.Has(pos, 8)) {
        std::uint32_t length = 0;
        in.U32(pos, length);
        char type[4];
        for (int i = 0; i < 4; ++i) {
            std::uint32_t c = 0;
            in.U8(pos + 4 + static_cast<std::uint64_t>(i), c);
            type[i] = static_cast<char>(c);
        }
        const std::uint64_t data = pos + 8;
        if (!in.Has(data, std::uint64_t{length} + 4))
            break;  // chunk data and CRC
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            std::uint32_t w = 0, h = 0, depth = 0, colour = 0;
            in.U32(data, w);
            in.U32(data + 4, h);
            in.U8(data + 8, depth);
            in.U8(data + 9, colour);
            facts.width = w;
            facts.height = h;
            facts.bitsPerPixel = static_cast<int>(depth) * PngChannels(colour);
        } else if (std::memcmp(type, "pHYs", 4) == 0 && length == 9) {
            std::uint32_t x = 0, y = 0, unit = 0;
            in.U32(data, x);
            in.U32(data + 4, y);
            in.U8(data + 8, unit);
            if (unit == 1) {
                facts.dpiX = x * kInchesPerMetre;
                facts.dpiY = y * kInchesPerMetre;
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            sawIend = true;
            break;
        }
        pos = data + length + 4;
    }
    facts.truncated = !sawIend;
}

// --- JPEG ------------------------------------------------------------------------------

bool IsStartOfFrame(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

/// Skips entropy-coded data from `pos`; returns the offset of the next marker's 0xFF, or
/// the size of the data when none follows.
std::uint64_t SkipEntropyData(std::span<const std::uint8_t> data, std::uint64_t pos) {
    while (pos < data.size()) {
        const auto* hit = static_cast<const std::uint8_t*>(
            std::memchr(data.data() + pos, 0xFF, data.size() - pos));
        if (hit == nullptr)
            return data.size();
        pos = static_cast<std::uint64_t>(hit - data.data());
        if (pos + 1 >= data.size())
            return data.size();
        const std::uint8_t next = data[pos + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            pos += 2;  // stuffed byte or restart marker: still inside the scan
        } else if (next == 0xFF) {
            pos += 1;  // fill byte before a marker
        } else {
            return pos;
        }
    }
    return data.size();
}

void ReadJfifDensity(const Bytes& in, std::uint64_t segment, std::uint32_t length,
                     HeaderFacts& facts) {
    static constexpr std::uint8_t kJfif[5] = {'J', 'F', 'I', 'F', 0};
    if (length < 14)
        return;
    for (std::uint64_t i = 0; i < 5; ++i) {
        std::uint32_t c = 0;
        if (!in.U8(segment + i, c) || c != kJfif[i])
            return;
    }
    std::uint32_t unit = 0, x = 0, y = 0;
    in.U8(segment + 7, unit);
    in.U16(segment + 8, x);
    in.U16(segment + 10, y);
    const double scale = unit == 1 ? 1.0 : unit == 2 ? kCentimetresPerInch : 0.0;
    facts.dpiX = x * scale;
    facts.dpiY = y * scale;
}

/// Frames whose scans are Huffman coded: baseline, extended and progressive.
bool HuffmanFrame(std::uint32_t marker) {
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

/*
 * A lower bound on the bits a Huffman-coded frame's scans hold: every 8 × 8 block of every
 * component gets its DC coefficient coded once (in the first DC scan when progressive), with a
 * code of at least one bit. So the blocks of the component with the most of them, at a bit
 * each, must fit in the file. A real photograph holds hundreds of times more; a file of a few
 * hundred bytes claiming tens of thousands of pixels a side does not, and a decoder would make
 * that whole image of nothing, slowly.
 */
std::uint64_t FewestCodedBlocks(const Bytes& in, std::uint64_t segment, std::uint32_t length,
                                std::uint32_t width, std::uint32_t height,
                                std::uint32_t components) {
    std::uint32_t hMax = 1, vMax = 1;
    std::uint32_t sampling[256] = {};
    const std::uint32_t listed = std::min<std::uint32_t>(components, (length - 8) / 3);
    for (std::uint32_t c = 0; c < listed; ++c) {
        in.U8(segment + 6 + 3 * static_cast<std::uint64_t>(c) + 1, sampling[c]);
        hMax = std::max(hMax, sampling[c] >> 4);
        vMax = std::max(vMax, sampling[c] & 15);
    }
    std::uint64_t most = 0;
    for (std::uint32_t c = 0; c < listed; ++c) {
        const std::uint64_t h = std::max(1u, sampling[c] >> 4);
        const std::uint64_t v = std::max(1u, sampling[c] & 15);
        const std::uint64_t columns = (std::uint64_t{width} * h + hMax - 1) / hMax;
        const std::uint64_t rows = (std::uint64_t{height} * v + vMax - 1) / vMax;
        most = std::max(most, ((columns + 7) / 8) * ((rows + 7) / 8));
    }
    return most;
}

void ProbeJpeg(std::span<const std::uint8_t> data, const Bytes& in, HeaderFacts& facts) {
    std::uint64_t pos = 2;
    bool sawFrame = false;
    bool tooLittleData = false;
    while (true) {
        // Find the next marker; stray bytes between segments are skipped as decoders do.
        while (pos < data.size() && data[pos] != 0xFF)
            ++pos;
        while (pos < data.size() && data[pos] == 0xFF)
            ++pos;
        if (pos >= data.size())
            break;
        const std::uint32_t marker = data[pos++];
        // 0xFF 0x00 between segments is no marker: decoders skip it as stray bytes and go on
        // looking, and so must the probe, or it steps over the frame they read.
        if (marker == 0x00)
            continue;
        if (marker == 0xD9) {
            facts.truncated = tooLittleData;  // complete unless too short for its blocks
            return;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        std::uint32_t length = 0;
        if (!in.U16(pos, length) || length < 2 || !in.Has(pos, length))
            break;
        const std::uint64_t segment = pos + 2;
        if (marker == 0xE0) {
            ReadJfifDensity(in, segment, length, facts);
        } else if (IsStartOfFrame(marker) && !sawFrame && length >= 8) {
            std::uint32_t precision = 0, h = 0, w = 0, components = 0;
            in.U8(segment, precision);
            in.U16(segment + 1, h);
            in.U16(segment + 3, w);
            in.U8(segment + 5, components);
            facts.width = w;
            facts.height = h;
            facts.bitsPerPixel = static_cast<int>(precision * components);
            sawFrame = true;
            if (HuffmanFrame(marker) &&
                FewestCodedBlocks(in, segment, length, w, h, components) > 8 * in.Size())
                tooLittleData = true;
        }
        pos += length;
        if (marker == 0xDA)
            pos = SkipEntropyData(data, pos);
    }
    facts.truncated = true;
}

// --- TIFF ------------------------------------------------------------------------------

struct TiffEntry {
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    std::uint64_t valueOffset = 0;  ///< where the values are: inline field or pointed-to
};

std::uint32_t TiffTypeSize(std::uint32_t type) {
    switch (type) {
        case 3:  // SHORT
            return 2;
        case 4:  // LONG
            return 4;
        case 5:  // RATIONAL
            return 8;
        default:
            return 1;
    }
}

/// Value i of a SHORT or LONG entry.
bool TiffInteger(const Bytes& in, const TiffEntry& e, std::uint32_t i, std::uint32_t& out) {
    if (i >= e.count)
        return false;
    if (e.type == 3)
        return in.U16(e.valueOffset + 2ull * i, out);
    if (e.type == 4)
        return in.U32(e.valueOffset + 4ull * i, out);
    return false;
}

bool TiffRational(const Bytes& in, const TiffEntry& e, double& out) {
    std::uint32_t num = 0, den = 0;
    if (e.type != 5 || e.count < 1 || !in.U32(e.valueOffset, num) ||
        !in.U32(e.valueOffset + 4, den) || den == 0) {
        return false;
    }
    out = static_cast<double>(num) / den;
    return true;
}

/// Every offset + byte count pair of two parallel arrays lies inside the data.
bool TiffExtentsInside(const Bytes& in, const TiffEntry& offsets, const TiffEntry& counts) {
    const std::uint32_t n = std::min(offsets.count, counts.count);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t offset = 0, count = 0;
        if (!TiffInteger(in, offsets, i, offset) || !TiffInteger(in, counts, i, count)) {
            return false;
        }
        if (!in.Has(offset, count))
            return false;
    }
    return true;
}

void ProbeTiff(const Bytes& in, HeaderFacts& facts) {
    std::uint32_t ifd = 0, entries = 0;
    if (!in.U32(4, ifd) || !in.U16(ifd, entries)) {
        facts.truncated = true;
        return;
    }
    TiffEntry tags[6];  // width, height, bits, samples, x res, y res
    TiffEntry unit, compression, stripOffsets, stripCounts, tileOffsets, tileCounts;
    auto slot = [&](std::uint32_t tag) -> TiffEntry* {
        switch (tag) {
            case 256:
                return &tags[0];
            case 257:
                return &tags[1];
            case 258:
                return &tags[2];
            case 277:
                return &tags[3];
            case 282:
                return &tags[4];
            case 283:
                return &tags[5];
            case 296:
                return &unit;
            case 259:
                return &compression;
            case 273:
                return &stripOffsets;
            case 279:
                return &stripCounts;
            case 324:
                return &tileOffsets;
            case 325:
                return &tileCounts;
            default:
                return nullptr;
        }
    };
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t at = std::uint64_t{ifd} + 2 + 12ull * i;
        std::uint32_t tag = 0, type = 0, count = 0, value = 0;
        if (!in.U16(at, tag) || !in.U16(at + 2, type) || !in.U32(at + 4, count) ||
            !in.U32(at + 8, value)) {
            facts.truncated = true;
            return;
        }
        TiffEntry* target = slot(tag);
        if (target == nullptr)
            continue;
        const std::uint64_t bytes = std::uint64_t{TiffTypeSize(type)} * count;
        *target = TiffEntry{type, count, bytes <= 4 ? at + 8 : value};
    }
    std::uint32_t v = 0;
    if (TiffInteger(in, tags[0], 0, v))
        facts.width = v;
    if (TiffInteger(in, tags[1], 0, v))
        facts.height = v;
    std::uint32_t samples = 1;
    TiffInteger(in, tags[3], 0, samples);
    // Summed in 64 bits: a file may state any 32-bit depth per sample.
    std::uint64_t bits = 0;
    for (std::uint32_t s = 0; s < std::min<std::uint32_t>(samples, 16); ++s) {
        std::uint32_t b = 0;
        if (!TiffInteger(in, tags[2], std::min(s, tags[2].count - 1), b))
            b = 1;
        bits += b;
    }
    facts.bitsPerPixel = static_cast<int>(std::min<std::uint64_t>(bits, 1u << 16));
    std::uint32_t resolutionUnit = 2;  // inch unless stated
    TiffInteger(in, unit, 0, resolutionUnit);
    const double scale = resolutionUnit == 2   ? 1.0
                         : resolutionUnit == 3 ? kCentimetresPerInch
                                               : 0.0;
    double x = 0.0, y = 0.0;
    if (TiffRational(in, tags[4], x))
        facts.dpiX = x * scale;
    if (TiffRational(in, tags[5], y))
        facts.dpiY = y * scale;
    facts.truncated = !TiffExtentsInside(in, stripOffsets, stripCounts) ||
                      !TiffExtentsInside(in, tileOffsets, tileCounts);
    // Uncompressed strips must hold every row the header states: a raised ImageLength
    // would otherwise decode to rows of nothing, slowly.
    std::uint32_t scheme = 1;
    TiffInteger(in, compression, 0, scheme);
    if (!facts.truncated && scheme == 1 && stripCounts.count > 0 && tileOffsets.count == 0) {
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(facts.width) * bits + 7) / 8;
        std::uint64_t stated = 0;
        for (std::uint32_t i = 0; i < stripCounts.count; ++i) {
            std::uint32_t count = 0;
            if (!TiffInteger(in, stripCounts, i, count))
                break;
            stated += count;
        }
        facts.truncated = stated < rowBytes * static_cast<std::uint64_t>(facts.height);
    }
}

}  // namespace

HeaderFacts ProbeHeader(std::span<const std::uint8_t> bytes) {
    HeaderFacts facts;
    auto startsWith = [&](std::initializer_list<std::uint8_t> prefix) {
        return bytes.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), bytes.begin());
    };
    if (startsWith({'B', 'M'})) {
        facts.format = SniffedFormat::Bmp;
        ProbeBmp(Bytes(bytes, false), facts);
    } else if (startsWith({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        facts.format = SniffedFormat::Png;
        ProbePng(Bytes(bytes, true), facts);
    } else if (startsWith({0xFF, 0xD8})) {
        facts.format = SniffedFormat::Jpeg;
        ProbeJpeg(bytes, Bytes(bytes, true), facts);
    } else if (startsWith({'I', 'I', 42, 0}) || startsWith({'M', 'M', 0, 42})) {
        facts.format = SniffedFormat::Tiff;
        ProbeTiff(Bytes(bytes, bytes[0] == 'M'), facts);
    }
    return facts;
}

}  // namespace halvorn
