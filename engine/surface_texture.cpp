/*
 * Loads, builds and samples indexed surface textures, and works out the colour each index shows.
 * LoadMaterialSurface and PlainSurface fill the same structure, so the functions that read it need
 * not know where a texture came from. The tint is computed on request in TextureColours and never
 * written back, which is why AverageSurfaceColour sees untinted colours.
 */
#include "engine/surface_texture.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/byte_order.h"

namespace halvorn {

namespace {

// 54 header bytes plus 256 palette entries of 4 bytes.
constexpr std::uint32_t kPictureDataOffset = 1078;

}  // namespace

std::optional<SurfaceTexture> LoadMaterialSurface(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReportFileOpenError();
        return std::nullopt;
    }
    std::uint8_t head[kPictureDataOffset];
    // Header and palette come in one block, which leaves the stream at 1078, where the index bytes
    // start, so no seek is needed.
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != static_cast<std::streamsize>(sizeof head))
        return std::nullopt;
    if (head[0] != 'B' || head[1] != 'M' || GetLe32(head + 10) != kPictureDataOffset ||
        GetLe16(head + 28) != 8) {
        return std::nullopt;
    }
    SurfaceTexture texture;
    for (std::size_t i = 0; i < texture.palette.size(); ++i) {
        const std::uint8_t* p = head + kBmpHeaderBytes + 4 * i;
        texture.palette[i] = PaletteEntry{p[0], p[1], p[2], p[3]};
    }
    in.read(reinterpret_cast<char*>(texture.indices.data()),
            static_cast<std::streamsize>(texture.indices.size()));
    // A file that ends early is refused; bytes after the last index are ignored.
    if (in.gcount() != static_cast<std::streamsize>(texture.indices.size()))
        return std::nullopt;
    return texture;
}

SurfaceTexture PlainSurface(Bgr colour) {
    SurfaceTexture texture;
    // The indices of a new texture are already 0, so only the palette needs filling.
    texture.palette.fill(PaletteEntry{colour.blue, colour.green, colour.red, 0});
    return texture;
}

Bgr AverageSurfaceColour(const SurfaceTexture& texture) {
    int blue = 0, green = 0, red = 0;
    for (int r = 100; r <= 104; ++r) {
        for (int c = 99; c <= 103; ++c) {
            const PaletteEntry& e = texture.palette[texture.Row(r)[c]];
            blue += e.blue;
            green += e.green;
            red += e.red;
        }
    }
    // The largest sum is 25 × 255 = 6375, which gives 255 and so fits a byte; a sum of 1263 gives
    // 50.52 and becomes 51.
    auto average = [](int sum) { return static_cast<std::uint8_t>(std::round(sum / 25.0)); };
    return Bgr{average(blue), average(green), average(red)};
}

std::array<Bgr, 256> TintedPalette(const ProcessParameters& params) {
    const double offset = params.tint[0];
    const double scale = params.tint[1];
    auto channel = [&](std::int32_t percent, int i) {
        // With percent 50, scale 100 and offset 10, entry 200 becomes 0.5 × 200 + 10 = 110;
        // percent and scale of 100 with offset 0 leave i unchanged.
        const double v = static_cast<double>(percent) * scale / 10000.0 * i + offset;
        return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    };
    std::array<Bgr, 256> tinted{};
    for (int i = 0; i < 256; ++i) {
        // The percents are stored red first and Bgr takes blue first, so the subscripts run
        // backwards.
        tinted[static_cast<std::size_t>(i)] =
            Bgr{channel(params.tint[4], i), channel(params.tint[3], i), channel(params.tint[2], i)};
    }
    return tinted;
}

std::array<Bgr, 256> TextureColours(const SurfaceTexture& texture,
                                    const ProcessParameters& params) {
    std::array<Bgr, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const PaletteEntry& e = texture.palette[i];
        colours[i] = Bgr{e.blue, e.green, e.red};
    }
    if (params.tintEnabled != 0) {
        const std::array<Bgr, 256> tinted = TintedPalette(params);
        // The tinted palette serves as three separate curves: blue 10, green 20, red 30 takes blue
        // from entry 10, green from entry 20 and red from entry 30.
        for (Bgr& c : colours)
            c = Bgr{tinted[c.blue].blue, tinted[c.green].green, tinted[c.red].red};
    }
    return colours;
}

}  // namespace halvorn
