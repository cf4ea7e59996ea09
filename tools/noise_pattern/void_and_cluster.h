#pragma once

#include <cstdint>
#include <vector>

namespace halvorn::tools {

/// Ranks 0 .. size² − 1 of a tileable blue-noise ordering of a size × size torus, row-major
/// (index = row × size + column). Thresholding the ranks at any level gives an evenly spread
/// point set, also across the wrap-around. `size` a power of two, at least 16; the result
/// depends only on `size` and `seed`.
std::vector<std::uint32_t> VoidAndClusterRanks(int size, std::uint32_t seed);

/// The ranks scaled to bytes: rank × 256 ÷ size², so every value 0..255 occurs size² ÷ 256
/// times.
std::vector<std::uint8_t> RanksToBytes(const std::vector<std::uint32_t>& ranks);

}  // namespace halvorn::tools
