#pragma once

#include <array>
#include <cstdint>

namespace halvorn {

/// 256 bins of the base gray with their total and largest bin, and the three marker values the
/// parameter panel draws over it.
struct Histogram {
    std::array<std::uint32_t, 256> bins{};
    std::uint32_t largest = 0;
    std::uint64_t total = 0;
    std::array<int, 3> display{0, 128, 256};

    /// Recomputes total and largest from the bins.
    void Refresh();
};

}  // namespace halvorn
