#include "engine/imaging/png_writer.h"

#include "engine/imaging/replacing_file.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace halvorn {

namespace {

/// Rows deflated together; each strip ends on a byte boundary (Z_FULL_FLUSH) so that the strips
/// join into one zlib stream.
constexpr int kStripRows = 64;
constexpr int kLevel = 3;

// Most significant byte first, as PNG and the zlib trailer require: 300 is stored as 00 00 01 2C.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

bool WriteChunk(QFileDevice& device, const char* type, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> head;
    PutU32(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // crc32 takes uInt lengths: large chunks in pieces.
    for (std::size_t at = 0; at < size;) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(size - at, 1u << 30));
        crc = crc32(crc, data + at, piece);
        at += piece;
    }
    std::vector<std::uint8_t> tail;
    PutU32(tail, static_cast<std::uint32_t>(crc));
    auto all = [&](const void* bytes, std::size_t n) {
        return WriteFully(device, static_cast<const char*>(bytes), static_cast<qint64>(n));
    };
    return all(head.data(), head.size()) && all(data, size) && all(tail.data(), tail.size());
}

/// Bytes of one row of PNG samples: 4 per pixel (RGBA), 1 (gray) or 1 per 8 pixels (1-bit).
std::size_t SampleBytes(const QImage& image) {
    const auto width = static_cast<std::size_t>(image.width());
    switch (image.format()) {
        case QImage::Format_ARGB32:
            return width * 4;
        case QImage::Format_Mono:
            return (width + 7) / 8;
        default:
            return width;
    }
}

/// Row `y` of the image as PNG samples (RGBA from BGRA, gray, or 1-bit indexes most
/// significant bit first with the unused low bits of the last byte cleared),
/// "Up"-filtered against the row above, behind the filter byte.
void FilteredRow(const QImage& image, int y, std::vector<std::uint8_t>& previous,
                 std::vector<std::uint8_t>& current, std::uint8_t* out) {
    const uchar* line = image.constScanLine(y);
    const int width = image.width();
    if (image.format() == QImage::Format_ARGB32) {
        for (int x = 0; x < width; ++x) {
            current[4 * x] = line[4 * x + 2];
            current[4 * x + 1] = line[4 * x + 1];
            current[4 * x + 2] = line[4 * x];
            current[4 * x + 3] = line[4 * x + 3];
        }
    } else {
        std::memcpy(current.data(), line, current.size());
        if (image.format() == QImage::Format_Mono && width % 8 != 0)
            current.back() &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
    }
    out[0] = 2;  // Up
    for (std::size_t i = 0; i < current.size(); ++i)
        out[1 + i] = static_cast<std::uint8_t>(current[i] - previous[i]);
    previous.swap(current);
}

/// Deflates rows [first, last) as raw deflate data ending on a byte boundary; the last strip
/// finishes the stream. Returns false when zlib fails.
bool DeflateStrip(const QImage& image, int first, int last, bool final,
                  std::vector<std::uint8_t>& out, uLong& adler) {
    const std::size_t rowBytes = SampleBytes(image);
    std::vector<std::uint8_t> previous(rowBytes, 0), current(rowBytes);
    if (first > 0) {
        std::vector<std::uint8_t> unused(rowBytes + 1);
        FilteredRow(image, first - 1, previous, current, unused.data());
    }
    std::vector<std::uint8_t> filtered(static_cast<std::size_t>(last - first) * (rowBytes + 1));
    for (int y = first; y < last; ++y) {
        FilteredRow(image, y, previous, current,
                    filtered.data() + static_cast<std::size_t>(y - first) * (rowBytes + 1));
    }
    adler = adler32(1L, nullptr, 0);
    for (std::size_t at = 0; at < filtered.size();) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(filtered.size() - at, 1u << 30));
        adler = adler32(adler, filtered.data() + at, piece);
        at += piece;
    }

    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, final ? Z_FINISH : Z_FULL_FLUSH);
    const bool ok = final ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

}  // namespace

bool PngWriterTakes(const QImage& image) {
    return image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_Grayscale8 ||
           (image.format() == QImage::Format_Mono && image.colorCount() == 2);
}

bool WritePng(QFileDevice& device, const QImage& image) {
    if (!PngWriterTakes(image) || image.width() <= 0 || image.height() <= 0)
        return false;
    const bool rgba = image.format() == QImage::Format_ARGB32;
    const bool mono = image.format() == QImage::Format_Mono;
    static const std::array<std::uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};
    if (!WriteFully(device, reinterpret_cast<const char*>(kSignature.data()), 8))
        return false;
    std::vector<std::uint8_t> header;
    PutU32(header, static_cast<std::uint32_t>(image.width()));
    PutU32(header, static_cast<std::uint32_t>(image.height()));
    // Bit depth and colour type: 1-bit palette (3), 8-bit gray (0) or 8-bit RGBA (6).
    const std::uint8_t depth = mono ? 1 : 8;
    const std::uint8_t colourType = mono ? 3 : rgba ? 6 : 0;
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    if (!WriteChunk(device, "IHDR", header.data(), header.size()))
        return false;
    if (mono) {
        std::vector<std::uint8_t> palette;
        for (const QRgb colour : image.colorTable()) {
            palette.insert(palette.end(), {static_cast<std::uint8_t>(qRed(colour)),
                                           static_cast<std::uint8_t>(qGreen(colour)),
                                           static_cast<std::uint8_t>(qBlue(colour))});
        }
        if (!WriteChunk(device, "PLTE", palette.data(), palette.size()))
            return false;
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        std::vector<std::uint8_t> phys;
        PutU32(phys, static_cast<std::uint32_t>(image.dotsPerMeterX()));
        PutU32(phys, static_cast<std::uint32_t>(image.dotsPerMeterY()));
        phys.push_back(1);  // metres
        if (!WriteChunk(device, "pHYs", phys.data(), phys.size()))
            return false;
    }

    // Strips deflated on a few threads, joined in order into one zlib stream: the header,
    // the strips' raw data, the Adler-32 of all the filtered rows.
    const int height = image.height();
    const int strips = (height + kStripRows - 1) / kStripRows;
    std::vector<std::vector<std::uint8_t>> data(static_cast<std::size_t>(strips));
    std::vector<uLong> adlers(static_cast<std::size_t>(strips));
    std::vector<char> ok(static_cast<std::size_t>(strips), 0);
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    // Strips are taken in turn from a shared counter, so any number of threads does them all.
    // Memory that runs out in a thread is reported on the calling thread (an exception must
    // not leave a thread), as is a thread that cannot be started.
    std::atomic<int> next{0};
    std::atomic<bool> outOfMemory{false};
    auto work = [&]() noexcept {
        try {
            for (int s = next++; s < strips && !outOfMemory.load(); s = next++) {
                const int first = s * kStripRows;
                const int last = std::min(height, first + kStripRows);
                ok[static_cast<std::size_t>(s)] = DeflateStrip(image, first, last, s + 1 == strips,
                                                               data[static_cast<std::size_t>(s)],
                                                               adlers[static_cast<std::size_t>(s)]);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory.store(true);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 1; t < std::min(threads, strips); ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads already running, and this one, do the rest
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
    if (outOfMemory.load())
        throw std::bad_alloc();
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return false;

    const std::size_t rowBytes = SampleBytes(image) + 1;
    uLong adler = adlers[0];
    for (int s = 1; s < strips; ++s) {
        const int rows = std::min(height, (s + 1) * kStripRows) - s * kStripRows;
        adler = adler32_combine(adler, adlers[static_cast<std::size_t>(s)],
                                static_cast<z_off_t>(rowBytes * static_cast<std::size_t>(rows)));
    }
    std::vector<std::uint8_t> stream = {0x78, 0x01};  // deflate, 32 K window, fastest
    std::size_t total = stream.size() + 4;
    for (const auto& strip : data)
        total += strip.size();
    stream.reserve(total);
    for (auto& strip : data) {
        stream.insert(stream.end(), strip.begin(), strip.end());
        std::vector<std::uint8_t>().swap(strip);
    }
    PutU32(stream, static_cast<std::uint32_t>(adler));
    // IDAT chunks of at most 8 MB.
    constexpr std::size_t kChunk = std::size_t{8} << 20;
    for (std::size_t at = 0; at < stream.size(); at += kChunk) {
        if (!WriteChunk(device, "IDAT", stream.data() + at, std::min(kChunk, stream.size() - at)))
            return false;
    }
    return WriteChunk(device, "IEND", nullptr, 0);
}

}  // namespace halvorn
