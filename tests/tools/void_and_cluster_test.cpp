/*
 * Checks the ranking of a square pattern and its conversion to bytes by their properties, not
 * against stored patterns. The ranks must be complete, repeatable and well spread, and the bytes
 * must use each value equally often.
 */
#include "tools/noise_pattern/void_and_cluster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace halvorn::tools {
namespace {

TEST(VoidAndCluster, RanksArePermutationsAndRepeatable) {
    for (const int size : {16, 32, 64}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::vector<std::uint32_t> ranks = VoidAndClusterRanks(size, 7);
        // Sorting a copy and comparing it with 0, 1, 2 and so on shows that each rank occurs
        // exactly once. For size 16 these are the ranks 0 to 255.
        std::vector<std::uint32_t> sorted = ranks;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::uint32_t> all(static_cast<std::size_t>(size) * size);
        std::iota(all.begin(), all.end(), 0u);
        ASSERT_EQ(sorted, all);
        EXPECT_EQ(VoidAndClusterRanks(size, 7), ranks);
        EXPECT_NE(VoidAndClusterRanks(size, 8), ranks);
    }
}

// The first points placed are far apart, also across the wrap-around: on a 32 × 32 torus the
// four lowest ranks sit near the corners of a square of side 16.
TEST(VoidAndCluster, FirstPointsSpreadOverTheTorus) {
    const int size = 32;
    const std::vector<std::uint32_t> ranks = VoidAndClusterRanks(size, 3);
    std::vector<std::pair<int, int>> first;
    for (int i = 0; i < size * size; ++i) {
        if (ranks[static_cast<std::size_t>(i)] < 4)
            first.emplace_back(i % size, i / size);
    }
    ASSERT_EQ(first.size(), 4u);
    for (std::size_t a = 0; a < first.size(); ++a) {
        for (std::size_t b = a + 1; b < first.size(); ++b) {
            int dx = std::abs(first[a].first - first[b].first);
            int dy = std::abs(first[a].second - first[b].second);
            // The shorter way round counts: columns 2 and 30 are 28 apart directly but only 4
            // across the edge.
            dx = std::min(dx, size - dx);
            dy = std::min(dy, size - dy);
            // Squared distances avoid a root. The bound of 10 leaves room below the ideal spacing
            // of 16.
            EXPECT_GE(dx * dx + dy * dy, 10 * 10) << a << " and " << b;
        }
    }
}

TEST(RanksToBytes, EveryValueEquallyOften) {
    // The ranks run downwards from 1023 to 0, so the bytes must follow the rank and not the
    // position. With 1024 ranks for 256 values, each value is due 4 times.
    std::vector<std::uint32_t> ranks(1024);
    std::iota(ranks.begin(), ranks.end(), 0u);
    std::reverse(ranks.begin(), ranks.end());
    const std::vector<std::uint8_t> bytes = RanksToBytes(ranks);
    EXPECT_EQ(bytes.front(), 255);
    EXPECT_EQ(bytes.back(), 0);
    std::vector<int> counts(256, 0);
    for (const std::uint8_t b : bytes)
        ++counts[b];
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 4), 256);
}

}  // namespace
}  // namespace halvorn::tools
