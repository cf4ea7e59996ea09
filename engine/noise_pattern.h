#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace halvorn {

inline constexpr int kNoisePatternSize = 256;

/// The 256 × 256 noise pattern: an 8-bit BMP whose first two bytes are "BM", whose pixel data
/// offset is 1078 and whose bit depth (16-bit field at offset 28) is 8. Rows are kept in file
/// order (row 0 is the file's first stored row); the palette is not used.
struct NoisePattern {
    std::array<std::uint8_t, kNoisePatternSize * kNoisePatternSize> bytes{};
    const std::uint8_t* Row(int r) const {
        return bytes.data() + static_cast<std::size_t>(r) * kNoisePatternSize;
    }
};

/// Reads and checks the pattern file. Nothing when the file cannot be opened (the engine's
/// standard-error line is written), fails the header checks or is shorter than 1078 + 65536
/// bytes.
std::optional<NoisePattern> LoadNoisePattern(const std::string& path);

}  // namespace halvorn
