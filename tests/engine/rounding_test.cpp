#include "engine/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace halvorn {
namespace {

TEST(RoundHalfEvenSmall, EqualsNearbyintOnHalvesAndNeighbours) {
    // Every multiple of 1/8 in [-2000, 2000], which covers all halves, and the floats right
    // next to each half.
    for (int i = -16000; i <= 16000; ++i) {
        const float x = static_cast<float>(i) / 8.0f;
        for (const float v : {x, std::nextafter(x, -1e9f), std::nextafter(x, 1e9f)}) {
            ASSERT_EQ(RoundHalfEvenSmall(v), std::nearbyint(v)) << v;
        }
    }
    EXPECT_EQ(RoundHalfEvenSmall(2.5f), 2.0f);
    EXPECT_EQ(RoundHalfEvenSmall(3.5f), 4.0f);
    EXPECT_EQ(RoundHalfEvenSmall(-2.5f), -2.0f);
    EXPECT_EQ(RoundHalfEvenSmall(254.5f), 254.0f);
}

TEST(RoundHalfEvenSmall, EqualsNearbyintOnRandomFloats) {
    std::mt19937 random(77);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns of floats below 2^22 in magnitude.
        const std::uint32_t bits = (random() % 0x4A800000u) | (random() & 0x80000000u);
        const float v = std::bit_cast<float>(bits);
        ASSERT_EQ(RoundHalfEvenSmall(v), std::nearbyint(v)) << v;
    }
}

}  // namespace
}  // namespace halvorn
