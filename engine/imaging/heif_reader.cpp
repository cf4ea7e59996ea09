#include "engine/imaging/heif_reader.h"

#include <array>
#include <string_view>

namespace halvorn {

namespace {

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 3]);
}

HeifBrand BrandOf(std::string_view fourcc) {
    static constexpr std::array<std::string_view, 8> kHevc = {"heic", "heix", "heim", "heis",
                                                              "hevc", "hevx", "hevm", "hevs"};
    for (std::string_view brand : kHevc) {
        if (fourcc == brand)
            return HeifBrand::Heic;
    }
    if (fourcc == "avif" || fourcc == "avis")
        return HeifBrand::Avif;
    if (fourcc == "mif1" || fourcc == "msf1")
        return HeifBrand::Heif;
    return HeifBrand::None;
}

}  // namespace

HeifBrand SniffHeif(std::span<const std::uint8_t> bytes) {
    // ftyp box: size (32 bits), "ftyp", major brand, minor version, compatible brands.
    if (bytes.size() < 12 ||
        std::string_view(reinterpret_cast<const char*>(&bytes[4]), 4) != "ftyp")
        return HeifBrand::None;
    auto fourccAt = [&](std::size_t at) {
        return std::string_view(reinterpret_cast<const char*>(&bytes[at]), 4);
    };
    const HeifBrand major = BrandOf(fourccAt(8));
    if (major == HeifBrand::Heic || major == HeifBrand::Avif)
        return major;
    const std::size_t boxEnd =
        std::min<std::size_t>(bytes.size(), std::max<std::uint32_t>(BigEndian32(bytes, 0), 16));
    HeifBrand found = major;
    for (std::size_t at = 16; at + 4 <= boxEnd; at += 4) {
        const HeifBrand brand = BrandOf(fourccAt(at));
        if (brand == HeifBrand::Heic || brand == HeifBrand::Avif)
            return brand;
        if (brand == HeifBrand::Heif)
            found = brand;
    }
    return found;
}

}  // namespace halvorn
