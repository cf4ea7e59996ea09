#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn {

/// BMP file header (14 bytes on disk, little-endian).
struct BmpFileHeader {
    std::uint16_t type = 0;  ///< "BM" = 0x4D42
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t pixelOffset = 0;
};

/// BMP information header (40 bytes on disk, little-endian).
struct BmpInfoHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  ///< positive: rows stored bottom-up
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t coloursImportant = 0;
};

struct PaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
};

inline constexpr std::uint32_t kBmpHeaderBytes = 54;
inline constexpr const char* kFileErrorLine = "FILE ERROR: File Already Open. Could not open file.";

/// Bytes per stored row: ((width × bpp + 31) >> 3) & ~3 on 32-bit unsigned values.
constexpr std::uint32_t BmpStride(std::uint32_t width, std::uint32_t bitsPerPixel) {
    return ((width * bitsPerPixel + 31u) >> 3) & ~3u;
}
/// Palette bytes stored after the headers: 4 × 2^bpp for bpp ≤ 8, else 0.
constexpr std::uint32_t BmpPaletteBytes(std::uint32_t bitsPerPixel) {
    return bitsPerPixel <= 8 ? 4u << bitsPerPixel : 0u;
}
/// dpi × 39.37 in single precision, rounded half away from zero; beyond the 32-bit field the
/// nearest limit, 0 for not-a-number.
std::int32_t DpiToPelsPerMeter(float dpi);
/// pixels per metre ÷ 39.37, rounded half away from zero.
std::int32_t PelsPerMeterToDpi(std::int32_t pelsPerMeter);

/// Writes the engine's one standard-error line for a file that could not be opened.
void ReportFileOpenError();

/// The engine's image: a BMP laid out in memory (rows bottom-up, each padded to 4 bytes),
/// bound to a file path with an attached read/write stream for row-by-row stages.
/// Every operation reports success as a bool and leaves the record as it was on failure.
class BitmapRecord {
  public:
    BitmapRecord() = default;
    BitmapRecord(const BitmapRecord&) = delete;
    BitmapRecord& operator=(const BitmapRecord&) = delete;
    BitmapRecord(BitmapRecord&&) = default;
    BitmapRecord& operator=(BitmapRecord&&) = default;

    std::string path;
    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;
    std::array<PaletteEntry, 256> palette{};
    std::vector<std::uint8_t>
        pixels;  ///< stride × height bytes, bottom row first; empty until allocated
    std::uint32_t stride = 0;

    int Width() const { return infoHeader.width; }
    int Height() const { return infoHeader.height; }
    int BitsPerPixel() const { return infoHeader.bitsPerPixel; }
    /// Horizontal resolution in whole dots per inch (pixels per metre ÷ 39.37, half away from 0).
    int DpiX() const { return PelsPerMeterToDpi(infoHeader.xPelsPerMeter); }
    std::uint32_t PaletteBytes() const { return BmpPaletteBytes(infoHeader.bitsPerPixel); }
    /// Size of the pixel area the headers describe (stride × height), in 64 bits.
    std::uint64_t ImageBytes() const;
    bool HasPixels() const { return !pixels.empty(); }

    /// Stored row r (0 = bottom row of the picture). Requires allocated pixels.
    std::uint8_t* Row(int r) { return pixels.data() + static_cast<std::size_t>(r) * stride; }
    const std::uint8_t* Row(int r) const {
        return pixels.data() + static_cast<std::size_t>(r) * stride;
    }

    /// Fills both headers and the stride; writes the gray ramp (8 bpp) or black/white (1 bpp)
    /// palette. Neither allocates nor frees pixels. Fails on a non-positive size or an
    /// unsupported depth.
    bool Init(int width, int height, int bitsPerPixel, float dpiX, float dpiY);
    /// Allocates (zero-filled) stride × height bytes, replacing any previous buffer.
    bool AllocatePixels();

    /// Copies headers, palette and stride from source and allocates a fresh buffer.
    static bool CopyLayout(BitmapRecord& target, const BitmapRecord& source);

    /// 1 bpp with pixels → 8 bpp gray (set bit 255, clear bit 0), horizontal resolution on
    /// both axes. Any other record: false, unchanged.
    bool ExpandToGray8();

    /// Reads headers, palette (≤ 8 bpp) and the rows at 54 + palette bytes from `path`.
    /// Allocates only when no pixels are allocated, and then only for a file that holds every
    /// row its header states; into a buffer allocated before, a short file leaves the rest as
    /// it was. Refuses, before allocating, headers whose pixel rows would take more than
    /// `maxPixelBytes` (callers that know the shape they accept pass its size).
    bool LoadFile(std::uint64_t maxPixelBytes = kMaxLoadBytes);
    /// The largest pixel buffer LoadFile accepts unless told less.
    static constexpr std::uint64_t kMaxLoadBytes = std::uint64_t{4} << 30;
    /// Writes headers, palette and (when allocated) the pixels to targetPath, truncating it.
    bool SaveFile(const std::string& targetPath) const;
    /// The bytes SaveFile writes.
    std::vector<std::uint8_t> Serialise() const;

    // Attached stream, for the file-backed stages.
    bool OpenStream();
    void CloseStream();
    bool StreamOpen() const { return stream_.is_open(); }
    bool ReadHeader();
    bool WriteHeader();
    bool CreateFile();
    bool CreateLike(const std::string& newPath, const BitmapRecord& source, int bitsPerPixel);
    /// Row r through the open stream, positioned by the pixel offset in the file header.
    bool ReadRow(int r, std::uint8_t* row);
    bool WriteRow(int r, const std::uint8_t* row);
    /// Rows [first, first + count) through the open stream in one read or write, each of the
    /// stride, in stored order.
    bool ReadRows(int first, int count, std::uint8_t* rows);
    bool WriteRows(int first, int count, const std::uint8_t* rows);

  private:
    bool ReadHeadersFrom(std::istream& in, BmpFileHeader& file, BmpInfoHeader& info,
                         std::array<PaletteEntry, 256>& pal) const;
    void WriteHeadersTo(std::vector<std::uint8_t>& out) const;

    std::fstream stream_;
};

/// Counts the first byte of every pixel of an 8, 24 or 32 bpp BMP into counts (cleared
/// first). Other depths or an unreadable file: false, counts untouched.
bool FileHistogram(const std::string& path, std::uint32_t (&counts)[256]);

}  // namespace halvorn
