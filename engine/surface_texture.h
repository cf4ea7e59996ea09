#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/process_parameters.h"

namespace halvorn {

/// Side of the square surface texture, in pixels.
inline constexpr int kTextureSize = 512;

/// A material surface: 512 × 512 palette indices and the 256-entry surface palette.
/// Rows are kept in the order they are stored in a picture file (row 0 first).
struct SurfaceTexture {
    std::vector<std::uint8_t> indices =
        std::vector<std::uint8_t>(static_cast<std::size_t>(kTextureSize) * kTextureSize);
    std::array<PaletteEntry, 256> palette{};

    std::uint8_t* Row(int r) { return indices.data() + static_cast<std::size_t>(r) * kTextureSize; }
    const std::uint8_t* Row(int r) const {
        return indices.data() + static_cast<std::size_t>(r) * kTextureSize;
    }
};

/// A colour as the 24-bit image stores it.
struct Bgr {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

/// Reads a material picture: accepted when it starts with "BM", its pixel data offset is 1078,
/// its bit depth (16-bit field at offset 28) is 8 and it holds 1078 + 262144 bytes; then the
/// 1024 palette bytes at 54 and the 512 × 512 index bytes at 1078 are taken in file order.
/// Nothing otherwise (a file that cannot be opened writes the engine's standard-error line).
std::optional<SurfaceTexture> LoadMaterialSurface(const std::string& path);

/// A uniform surface: every index 0 and every palette entry `colour`.
SurfaceTexture PlainSurface(Bgr colour);

/// Blue, green and red averages of the surface colours (surface palette, no tint) of the 25
/// texture pixels in rows 100..104 and columns 99..103, each sum ÷ 25 rounded half away from 0.
Bgr AverageSurfaceColour(const SurfaceTexture& texture);

/// Entry i of the tinted palette, per channel: clamp(channelPercent × scalePercent ÷ 10000 × i
/// + offset, 0, 255) truncated, in double precision; offset = tint[0], scalePercent = tint[1],
/// red, green, blue percents = tint[2], tint[3], tint[4].
std::array<Bgr, 256> TintedPalette(const ProcessParameters& params);

/// The colour each texture index shows: its surface palette entry and, when `tintEnabled` is
/// non-zero, each channel value v replaced by the same channel of tinted palette entry v.
std::array<Bgr, 256> TextureColours(const SurfaceTexture& texture, const ProcessParameters& params);

}  // namespace halvorn
