/*
 * Holds a BMP image either whole in memory or row by row through an attached file stream, and
 * converts its headers between structs and little-endian bytes. Init derives stride, offsets and
 * sizes from a shape, and AllocatePixels then sizes the buffer from them. LoadFile and ReadHeader
 * share one header parser; SaveFile, Serialise and WriteHeader share one header writer. For row
 * work, ReadHeader or CreateFile comes first, then OpenStream, then the row calls, because
 * ReadHeader and CreateFile both leave the stream closed. The row calls take their positions from
 * the header's pixel offset and the stride in memory.
 */
#include "engine/bitmap_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>

#include "engine/byte_order.h"

namespace halvorn {

namespace {

// PutLe16 stores the low byte first, so a file begins with the bytes 0x42 0x4D, the letters B and
// M.
constexpr std::uint16_t kBmpType = 0x4D42;

// Init and ReadHeadersFrom both filter through this list, which keeps the palette size at no more
// than 4 << 8 = 1024 bytes.
bool SupportedDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

// Upper bound on a pixel area the engine allocates from a header: well past the session's
// 2 GB image rule, low enough that a damaged header cannot ask for absurd amounts.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{4} << 30;

}  // namespace

// For example, 96 dpi gives 3779.52, stored as 3780, and PelsPerMeterToDpi turns that back into
// 96. The range tests come before the cast because converting a float that does not fit the
// integer type is undefined; not-a-number needs its own test since it compares false with both
// limits.
std::int32_t DpiToPelsPerMeter(float dpi) {
    const float metres = std::round(dpi * 39.37f);
    // 2^31 is exact in single precision; anything from there on does not fit the field.
    if (std::isnan(metres))
        return 0;
    if (metres >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (metres < -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(metres);
}

// Whole dots per inch survive the round trip through the header, but a fraction is lost: 3779
// pixels per metre is 95.99 dpi and comes back as 96.
std::int32_t PelsPerMeterToDpi(std::int32_t pelsPerMeter) {
    return static_cast<std::int32_t>(std::round(static_cast<float>(pelsPerMeter) / 39.37f));
}

void ReportFileOpenError() {
    std::cerr << kFileErrorLine << '\n';
}

// Widens before multiplying, so large shapes do not wrap at 32 bits. A record without a positive
// height yields 0, which AllocatePixels refuses.
std::uint64_t BitmapRecord::ImageBytes() const {
    if (infoHeader.height <= 0)
        return 0;
    return std::uint64_t{stride} * static_cast<std::uint64_t>(infoHeader.height);
}

// All checks run before the first assignment, so a refused shape changes nothing. Existing pixels
// stay as they are even if the new shape needs another size; call AllocatePixels afterwards to
// match them. Depths other than 1 and 8 keep the palette the record already had.
bool BitmapRecord::Init(int width, int height, int bitsPerPixel, float dpiX, float dpiY) {
    if (width <= 0 || height <= 0 || !SupportedDepth(bitsPerPixel))
        return false;
    // BmpStride works on 32-bit unsigned values, so the sum it forms must be shown to fit first;
    // otherwise the stride would wrap to a small number. For 10 pixels of 24 bits the sum is 271,
    // which gives 33 whole bytes and, cut to a multiple of 4, a stride of 32 for 30 bytes of data.
    const std::uint64_t rowBits = std::uint64_t(width) * std::uint64_t(bitsPerPixel) + 31;
    if (rowBits > 0xFFFFFFFFull)
        return false;
    stride = BmpStride(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(bitsPerPixel));
    const std::uint64_t imageSize = std::uint64_t{stride} * std::uint64_t(height);
    const std::uint32_t paletteBytes = BmpPaletteBytes(static_cast<std::uint32_t>(bitsPerPixel));

    fileHeader = BmpFileHeader{};
    fileHeader.type = kBmpType;
    // Rows follow the palette directly: offset 54 for 24 bpp, 54 + 8 = 62 for 1 bpp and 54 + 1024
    // = 1078 for 8 bpp.
    fileHeader.pixelOffset = kBmpHeaderBytes + paletteBytes;
    fileHeader.fileSize = static_cast<std::uint32_t>(imageSize + kBmpHeaderBytes + paletteBytes);

    infoHeader = BmpInfoHeader{};
    infoHeader.size = 40;
    infoHeader.width = width;
    infoHeader.height = height;
    infoHeader.planes = 1;
    infoHeader.bitsPerPixel = static_cast<std::uint16_t>(bitsPerPixel);
    infoHeader.imageSize = static_cast<std::uint32_t>(imageSize);
    infoHeader.xPelsPerMeter = DpiToPelsPerMeter(dpiX);
    infoHeader.yPelsPerMeter = DpiToPelsPerMeter(dpiY);

    if (bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            palette[static_cast<std::size_t>(i)] = PaletteEntry{v, v, v, 0};
        }
    } else if (bitsPerPixel == 1) {
        palette[0] = PaletteEntry{0, 0, 0, 0};
        palette[1] = PaletteEntry{255, 255, 255, 0};
    }
    return true;
}

// The size comes from the stride and height, so Init or a header read has to come first. An empty
// shape or one above the 4 GiB bound fails without touching the current buffer.
bool BitmapRecord::AllocatePixels() {
    const std::uint64_t bytes = ImageBytes();
    if (bytes == 0 || bytes > kMaxImageBytes)
        return false;
    pixels.assign(static_cast<std::size_t>(bytes), 0);
    return true;
}

// Pixel values are not copied: the target ends up with a zero-filled buffer of the source's shape.
// The target's own path and stream are left alone.
bool BitmapRecord::CopyLayout(BitmapRecord& target, const BitmapRecord& source) {
    target.fileHeader = source.fileHeader;
    target.infoHeader = source.infoHeader;
    target.palette = source.palette;
    target.stride = source.stride;
    target.pixels.clear();
    return target.AllocatePixels();
}

// Builds the gray image in a separate record and takes over its parts only at the end, so a failed
// Init or allocation leaves this one intact. The path and the file behind it are not touched.
bool BitmapRecord::ExpandToGray8() {
    if (infoHeader.bitsPerPixel != 1 || pixels.empty())
        return false;
    const int width = Width();
    const int height = Height();
    const float dpi = static_cast<float>(DpiX());
    BitmapRecord gray;
    if (!gray.Init(width, height, 8, dpi, dpi) || !gray.AllocatePixels())
        return false;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* in = Row(r);
        std::uint8_t* out = gray.Row(r);
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the top bit of each byte: x = 10 reads byte 1 and shifts
            // it right by 5.
            const bool set = (in[x >> 3] >> (7 - (x & 7))) & 1;
            out[x] = set ? 255 : 0;
        }
    }
    fileHeader = gray.fileHeader;
    infoHeader = gray.infoHeader;
    palette = gray.palette;
    stride = gray.stride;
    // The stride and headers above must change together with the buffer, since Row computes
    // addresses from the stride.
    pixels = std::move(gray.pixels);
    return true;
}

// Parses from the current stream position into the caller's variables, never into the record, so
// callers can discard a bad header. The stream is left after the palette, possibly in a failed
// state when the palette was cut short.
bool BitmapRecord::ReadHeadersFrom(std::istream& in, BmpFileHeader& file, BmpInfoHeader& info,
                                   std::array<PaletteEntry, 256>& pal) const {
    std::uint8_t head[kBmpHeaderBytes];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != static_cast<std::streamsize>(sizeof head))
        return false;
    file.type = GetLe16(head + 0);
    file.fileSize = GetLe32(head + 2);
    file.reserved1 = GetLe16(head + 6);
    file.reserved2 = GetLe16(head + 8);
    file.pixelOffset = GetLe32(head + 10);
    const std::uint8_t* p = head + 14;
    info.size = GetLe32(p + 0);
    info.width = static_cast<std::int32_t>(GetLe32(p + 4));
    info.height = static_cast<std::int32_t>(GetLe32(p + 8));
    info.planes = GetLe16(p + 12);
    info.bitsPerPixel = GetLe16(p + 14);
    info.compression = GetLe32(p + 16);
    info.imageSize = GetLe32(p + 20);
    info.xPelsPerMeter = static_cast<std::int32_t>(GetLe32(p + 24));
    info.yPelsPerMeter = static_cast<std::int32_t>(GetLe32(p + 28));
    info.coloursUsed = GetLe32(p + 32);
    info.coloursImportant = GetLe32(p + 36);
    // A height of zero or below is refused, so rows stored top-down with a negative height are not
    // accepted.
    if (info.width <= 0 || info.height <= 0 || !SupportedDepth(info.bitsPerPixel))
        return false;
    // Same bound as in Init: it has to hold before any caller computes BmpStride from these
    // values.
    if (std::uint64_t(info.width) * info.bitsPerPixel + 31 > 0xFFFFFFFFull)
        return false;
    const std::uint32_t paletteBytes = BmpPaletteBytes(info.bitsPerPixel);
    if (paletteBytes > 0) {
        std::uint8_t raw[1024] = {};
        in.read(reinterpret_cast<char*>(raw), paletteBytes);
        const auto got = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
        // Only entries that arrived whole are stored; after a short read the rest keep what the
        // caller put in pal. With 10 bytes read, entries 0 and 1 are replaced.
        for (std::size_t i = 0; i < got / 4; ++i) {
            pal[i] = PaletteEntry{raw[4 * i], raw[4 * i + 1], raw[4 * i + 2], raw[4 * i + 3]};
        }
    }
    return true;
}

// Everything is parsed into locals and checked before the record is assigned, so a refused file
// leaves headers, palette and pixels unchanged. The attached stream plays no part here.
bool BitmapRecord::LoadFile(std::uint64_t maxPixelBytes) {
    // A device or a FIFO named in place of a picture would be read for ever or block.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        ReportFileOpenError();
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReportFileOpenError();
        return false;
    }
    BmpFileHeader file;
    BmpInfoHeader info;
    // Starts from the current palette, so entries the file does not supply keep their values.
    auto pal = palette;
    if (!ReadHeadersFrom(in, file, info, pal))
        return false;
    const std::uint32_t newStride =
        BmpStride(static_cast<std::uint32_t>(info.width), info.bitsPerPixel);
    const std::uint64_t bytes = std::uint64_t{newStride} * std::uint64_t(info.height);
    if (bytes > kMaxImageBytes || bytes > maxPixelBytes)
        return false;
    // A buffer is only allocated for rows the file really holds, so a header cannot make the
    // reader allocate more than the file's own size.
    const std::uint64_t rowsStart = kBmpHeaderBytes + BmpPaletteBytes(info.bitsPerPixel);
    // The subtraction is only reached once fileBytes is known to be at least rowsStart, because
    // the unsigned difference would otherwise wrap to a huge number and pass.
    if (pixels.empty()) {
        const std::uintmax_t fileBytes = std::filesystem::file_size(path, ec);
        if (ec || fileBytes < rowsStart || fileBytes - rowsStart < bytes)
            return false;
    }

    fileHeader = file;
    infoHeader = info;
    palette = pal;
    stride = newStride;
    if (pixels.empty())
        pixels.assign(static_cast<std::size_t>(bytes), 0);
    // A buffer allocated earlier for another shape is filled only as far as it reaches.
    const std::size_t wanted =
        std::min<std::size_t>(pixels.size(), static_cast<std::size_t>(bytes));
    // A palette read that hit the end of the file leaves the fail bit set, and seekg does nothing
    // until it is cleared.
    in.clear();
    in.seekg(static_cast<std::streamoff>(rowsStart));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(wanted));
    return true;
}

// Sets out to exactly the headers plus palette and overwrites every byte, so earlier contents
// cannot show through. Fields are placed one by one because the structs' memory layout may contain
// padding and the host's byte order may differ.
void BitmapRecord::WriteHeadersTo(std::vector<std::uint8_t>& out) const {
    const std::uint32_t paletteBytes = PaletteBytes();
    out.resize(kBmpHeaderBytes + paletteBytes);
    std::uint8_t* h = out.data();
    PutLe16(h + 0, fileHeader.type);
    PutLe32(h + 2, fileHeader.fileSize);
    PutLe16(h + 6, fileHeader.reserved1);
    PutLe16(h + 8, fileHeader.reserved2);
    PutLe32(h + 10, fileHeader.pixelOffset);
    std::uint8_t* p = h + 14;
    PutLe32(p + 0, infoHeader.size);
    PutLe32(p + 4, static_cast<std::uint32_t>(infoHeader.width));
    PutLe32(p + 8, static_cast<std::uint32_t>(infoHeader.height));
    PutLe16(p + 12, infoHeader.planes);
    PutLe16(p + 14, infoHeader.bitsPerPixel);
    PutLe32(p + 16, infoHeader.compression);
    PutLe32(p + 20, infoHeader.imageSize);
    PutLe32(p + 24, static_cast<std::uint32_t>(infoHeader.xPelsPerMeter));
    PutLe32(p + 28, static_cast<std::uint32_t>(infoHeader.yPelsPerMeter));
    PutLe32(p + 32, infoHeader.coloursUsed);
    PutLe32(p + 36, infoHeader.coloursImportant);
    // Writes 2^bpp entries, 2 for 1 bpp and 256 for 8 bpp; above 8 bpp the loop does not run.
    for (std::uint32_t i = 0; i < paletteBytes / 4; ++i) {
        std::uint8_t* e = h + kBmpHeaderBytes + 4 * i;
        e[0] = palette[i].blue;
        e[1] = palette[i].green;
        e[2] = palette[i].red;
        e[3] = palette[i].reserved;
    }
}

std::vector<std::uint8_t> BitmapRecord::Serialise() const {
    std::vector<std::uint8_t> out;
    WriteHeadersTo(out);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Writes through its own output stream, independent of the attached one.
bool BitmapRecord::SaveFile(const std::string& targetPath) const {
    std::ofstream out(targetPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        ReportFileOpenError();
        return false;
    }
    std::vector<std::uint8_t> head;
    WriteHeadersTo(head);
    out.write(reinterpret_cast<const char*>(head.data()),
              static_cast<std::streamsize>(head.size()));
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size()));
    // Buffered data may fail only when it reaches the file, so the flush has to precede the state
    // check for the result to include that.
    out.flush();
    return static_cast<bool>(out);
}

// Opening for both reading and writing does not create a file: it must exist and be writable, even
// when only reads follow. A stream that is already open is closed first, since open fails on one.
bool BitmapRecord::OpenStream() {
    CloseStream();
    stream_.open(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!stream_.is_open()) {
        ReportFileOpenError();
        return false;
    }
    return true;
}

void BitmapRecord::CloseStream() {
    if (stream_.is_open())
        stream_.close();
    // Drops end-of-file and error bits so the next use starts from a good state.
    stream_.clear();
}

// Opens and closes the stream itself, so a stream the caller had open is closed afterwards; call
// OpenStream again before reading rows. The pixel buffer is not resized to the new stride.
bool BitmapRecord::ReadHeader() {
    if (!OpenStream())
        return false;
    BmpFileHeader file;
    BmpInfoHeader info;
    auto pal = palette;
    const bool ok = ReadHeadersFrom(stream_, file, info, pal);
    CloseStream();
    if (!ok)
        return false;
    fileHeader = file;
    infoHeader = info;
    palette = pal;
    stride = BmpStride(static_cast<std::uint32_t>(info.width), info.bitsPerPixel);
    return true;
}

// Rewrites the headers and palette in place at the start of the file and keeps the stream open;
// existing rows are not moved.
bool BitmapRecord::WriteHeader() {
    if (!stream_.is_open())
        return false;
    std::vector<std::uint8_t> head;
    WriteHeadersTo(head);
    stream_.clear();
    stream_.seekp(0);
    stream_.write(reinterpret_cast<const char*>(head.data()),
                  static_cast<std::streamsize>(head.size()));
    return static_cast<bool>(stream_);
}

// Creates or empties the file at path and writes only headers and palette. The rows are added
// later with WriteRow or WriteRows after OpenStream, which works because the file now exists.
bool BitmapRecord::CreateFile() {
    CloseStream();
    stream_.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!stream_.is_open()) {
        ReportFileOpenError();
        return false;
    }
    const bool ok = WriteHeader();
    stream_.flush();
    const bool flushed = static_cast<bool>(stream_);
    CloseStream();
    return ok && flushed;
}

// Takes size and resolution from source but not its palette or pixels. Resolution passes through
// whole dots per inch, so 3779 pixels per metre in the source becomes 3780 here.
bool BitmapRecord::CreateLike(const std::string& newPath, const BitmapRecord& source,
                              int bitsPerPixel) {
    path = newPath;
    const float dpiX = static_cast<float>(PelsPerMeterToDpi(source.infoHeader.xPelsPerMeter));
    const float dpiY = static_cast<float>(PelsPerMeterToDpi(source.infoHeader.yPelsPerMeter));
    if (!Init(source.Width(), source.Height(), bitsPerPixel, dpiX, dpiY))
        return false;
    return CreateFile();
}

// The caller's buffer must hold stride bytes, and the headers must already describe the open file.
// A row cut off by the end of the file returns false, though some bytes may already have been
// stored in the buffer.
bool BitmapRecord::ReadRow(int r, std::uint8_t* row) {
    if (!stream_.is_open() || r < 0 || r >= Height())
        return false;
    // An earlier read past the end would otherwise block this one. The seek that follows is also
    // what lets reads and writes alternate on one file stream.
    stream_.clear();
    // The row number is widened before the multiplication, so offsets beyond 2 GB stay correct.
    // With offset 54 and stride 32, row 2 starts at 118.
    stream_.seekg(static_cast<std::streamoff>(fileHeader.pixelOffset) +
                  static_cast<std::streamoff>(r) * stride);
    stream_.read(reinterpret_cast<char*>(row), stride);
    return stream_.gcount() == static_cast<std::streamsize>(stride);
}

bool BitmapRecord::WriteRow(int r, const std::uint8_t* row) {
    if (!stream_.is_open() || r < 0 || r >= Height())
        return false;
    stream_.clear();
    stream_.seekp(static_cast<std::streamoff>(fileHeader.pixelOffset) +
                  static_cast<std::streamoff>(r) * stride);
    stream_.write(reinterpret_cast<const char*>(row), stride);
    // Reports the stream state only; data may still sit in the stream's buffer until it is flushed
    // or closed.
    return static_cast<bool>(stream_);
}

// The buffer must hold count × stride bytes. A count of zero reads nothing and succeeds.
bool BitmapRecord::ReadRows(int first, int count, std::uint8_t* rows) {
    if (!stream_.is_open() || first < 0 || count < 0 || first + count > Height())
        return false;
    const auto bytes = static_cast<std::streamsize>(count) * stride;
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(fileHeader.pixelOffset) +
                  static_cast<std::streamoff>(first) * stride);
    stream_.read(reinterpret_cast<char*>(rows), bytes);
    return stream_.gcount() == bytes;
}

bool BitmapRecord::WriteRows(int first, int count, const std::uint8_t* rows) {
    if (!stream_.is_open() || first < 0 || count < 0 || first + count > Height())
        return false;
    stream_.clear();
    stream_.seekp(static_cast<std::streamoff>(fileHeader.pixelOffset) +
                  static_cast<std::streamoff>(first) * stride);
    stream_.write(reinterpret_cast<const char*>(rows),
                  static_cast<std::streamsize>(count) * stride);
    return static_cast<bool>(stream_);
}

// Loads the whole image into a temporary record and checks the depth before clearing counts.
bool FileHistogram(const std::string& path, std::uint32_t (&counts)[256]) {
    BitmapRecord record;
    record.path = path;
    if (!record.LoadFile())
        return false;
    const int bpp = record.BitsPerPixel();
    if (bpp != 8 && bpp != 24 && bpp != 32)
        return false;
    std::fill(std::begin(counts), std::end(counts), 0u);
    const int bytesPerPixel = bpp / 8;
    for (int r = 0; r < record.Height(); ++r) {
        const std::uint8_t* row = record.Row(r);
        // The first byte of a pixel is the palette index at 8 bpp and the blue channel at 24 and
        // 32 bpp. Looping over the width keeps the row padding out of the counts.
        for (int x = 0; x < record.Width(); ++x)
            ++counts[row[x * bytesPerPixel]];
    }
    return true;
}

}  // namespace halvorn
