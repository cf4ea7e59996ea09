#include "engine/threshold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/parallel.h"

namespace halvorn {

namespace {

inline void SetBit(std::uint8_t* bits, int x) {
    bits[x >> 3] = static_cast<std::uint8_t>(bits[x >> 3] | (0x80u >> (x & 7)));
}

bool SameShapeGray(const BitmapRecord& a, const BitmapRecord& b) {
    return a.BitsPerPixel() == 8 && b.BitsPerPixel() == 8 && a.Width() == b.Width() &&
           a.Height() == b.Height() && a.HasPixels() && b.HasPixels();
}

bool InitBitsLike(const BitmapRecord& gray, BitmapRecord& out) {
    const float dpiX = static_cast<float>(gray.DpiX());
    return out.Init(gray.Width(), gray.Height(), 1, dpiX, dpiX) && out.AllocatePixels();
}

/// Sets the bits of a row from a per-pixel test, eight pixels to a byte (most significant
/// first); the bytes after the width's last one are cleared.
template <typename Test>
inline void PackBits(int width, std::uint8_t* bits, Test test) {
    std::memset(bits, 0, BmpStride(static_cast<std::uint32_t>(width), 1));
    const int full = width / 8;
    for (int i = 0; i < full; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k)
            byte |= static_cast<unsigned>(test(8 * i + k)) << (7 - k);
        bits[i] = static_cast<std::uint8_t>(byte);
    }
    for (int x = 8 * full; x < width; ++x) {
        if (test(x))
            SetBit(bits, x);
    }
}

}  // namespace

int MixWeight(int screenWeight) {
    // Held within ±2^30 for records far outside the panel's 0..100.
    const double w = std::trunc(screenWeight * 0.01 * 128);
    return static_cast<int>(std::clamp(w, -1073741824.0, 1073741824.0));
}

void ThresholdRow(const std::uint8_t* gray, int width, int level, std::uint8_t* bits) noexcept {
    PackBits(width, bits, [&](int x) { return level < gray[x]; });
}

void MixRow(const std::uint8_t* gray, std::uint8_t* screened, int width, int w) noexcept {
    const auto wScreen = static_cast<std::uint32_t>(w);
    const std::uint32_t wGray = 128u - wScreen;
    for (int x = 0; x < width; ++x) {
        screened[x] = static_cast<std::uint8_t>((wGray * gray[x] + wScreen * screened[x]) >> 7);
    }
}

void MixThresholdRow(const std::uint8_t* gray, const std::uint8_t* screened, int width, int w,
                     int level, std::uint8_t* bits) noexcept {
    const auto wScreen = static_cast<std::uint32_t>(w);
    const std::uint32_t wGray = 128u - wScreen;
    PackBits(width, bits, [&](int x) {
        const std::uint32_t mixed = (wGray * gray[x] + wScreen * screened[x]) >> 7;
        return static_cast<std::int64_t>(level) < static_cast<std::int64_t>(mixed);
    });
}

void InvertBits(std::uint8_t* pixels, int width, int height) noexcept {
    const std::uint32_t stride = BmpStride(static_cast<std::uint32_t>(width), 1);
    const int fullBytes = width / 8;
    const int restBits = width % 8;
    const auto restMask = static_cast<std::uint8_t>(0xFF00u >> restBits);
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(r) * stride;
        for (int i = 0; i < fullBytes; ++i)
            row[i] = static_cast<std::uint8_t>(~row[i]);
        if (restBits)
            row[fullBytes] ^= restMask;
    }
}

bool Threshold(const BitmapRecord& gray, const ThresholdArguments& args, BitmapRecord& out) {
    if (gray.BitsPerPixel() != 8 || !gray.HasPixels() || !InitBitsLike(gray, out))
        return false;
    ForEachBand(gray.Height(), 1, [&](RowRange band) {
        for (int r = band.first; r < band.last; ++r)
            ThresholdRow(gray.Row(r), gray.Width(), args.level, out.Row(r));
    });
    return true;
}

bool Mix(const BitmapRecord& gray, BitmapRecord& screened, const ThresholdArguments& args) {
    if (!SameShapeGray(gray, screened))
        return false;
    ForEachBand(gray.Height(), 1, [&](RowRange band) {
        for (int r = band.first; r < band.last; ++r)
            MixRow(gray.Row(r), screened.Row(r), gray.Width(), args.mixWeight);
    });
    return true;
}

bool MixThreshold(const BitmapRecord& gray, const BitmapRecord& screened,
                  const ThresholdArguments& args, BitmapRecord& out) {
    if (!SameShapeGray(gray, screened) || !InitBitsLike(gray, out))
        return false;
    ForEachBand(gray.Height(), 1, [&](RowRange band) {
        for (int r = band.first; r < band.last; ++r)
            MixThresholdRow(gray.Row(r), screened.Row(r), gray.Width(), args.mixWeight, args.level,
                            out.Row(r));
    });
    return true;
}

}  // namespace halvorn
