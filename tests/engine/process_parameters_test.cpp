#include "engine/process_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "engine/byte_order.h"

namespace halvorn {
namespace {

ParameterBytes CountingBytes() {
    ParameterBytes bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(ProcessParameters, BytesRoundTripKeepsEveryByte) {
    const ParameterBytes bytes = CountingBytes();
    const auto p = ProcessParameters::FromBytes(bytes);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->ToBytes(), bytes);
}

TEST(ProcessParameters, FieldsSitAtTheirOffsets) {
    ProcessParameters p;
    p.gamma = 1.5f;
    p.thresholdLevel = 0x01020304;
    p.responseCount = 5;
    p.responseTable[0] = 2.0f;
    p.markColours[0] = {10, 20, 30};
    p.refMaxSpeed = 7.0f;
    p.reserved442 = 0xAB;
    p.unused443[19] = 0xCD;
    const auto b = p.ToBytes();
    EXPECT_EQ(GetLeF32(b.data() + 0), 1.5f);
    EXPECT_EQ(GetLe32(b.data() + 64), 0x01020304u);
    EXPECT_EQ(GetLe32(b.data() + 230), 5u);
    EXPECT_EQ(GetLeF32(b.data() + 234), 2.0f);
    EXPECT_EQ(b[200], 10);
    EXPECT_EQ(b[202], 30);
    EXPECT_EQ(GetLeF32(b.data() + 430), 7.0f);
    EXPECT_EQ(b[442], 0xAB);
    EXPECT_EQ(b[462], 0xCD);
}

TEST(ProcessParameters, OnlyExactly463BytesAreARecord) {
    std::vector<std::uint8_t> bytes(462);
    EXPECT_FALSE(ProcessParameters::FromBytes(bytes).has_value());
    bytes.resize(464);
    EXPECT_FALSE(ProcessParameters::FromBytes(bytes).has_value());
    bytes.resize(463);
    EXPECT_TRUE(ProcessParameters::FromBytes(bytes).has_value());
}

ProcessParameters ResponseFixture() {
    ProcessParameters p;
    p.refWatts = 40;
    p.refMaxSpeed = 20;
    p.refSpeedPercent = 100;
    p.responseTable = {2.0f, 20, 4, 60, 9};  // pairs (20 %, 4), (60 %, 9)
    p.responseCount = 5;
    p.spotTable[0] = 1.25f;
    return p;
}

TEST(MaterialResponse, InterpolatesAndClampsToTheEndPairs) {
    const ProcessParameters p = ResponseFixture();
    const float e0 = 20.0f * 40 / (20.0f * 500 * 100);
    const float e1 = 60.0f * 40 / (20.0f * 500 * 100);
    const float v0 = 4.0f / 20 * 2;
    const float v1 = 9.0f / 60 * 2;
    EXPECT_FLOAT_EQ(MaterialResponse(p, 0).darkness, v0);
    EXPECT_FLOAT_EQ(MaterialResponse(p, e0).darkness, v0);
    EXPECT_FLOAT_EQ(MaterialResponse(p, e1 * 3).darkness, v1);
    EXPECT_NEAR(MaterialResponse(p, (e0 + e1) / 2).darkness, (v0 + v1) / 2, 1e-6);
    EXPECT_EQ(MaterialResponse(p, e0).spotGrowth, 1.25f);
}

TEST(MaterialResponse, DegenerateTables) {
    ProcessParameters p = ResponseFixture();
    p.responseCount = 1;
    EXPECT_EQ(MaterialResponse(p, 0.01f).darkness, 2.0f);
    p.responseCount = 2;  // fewer than one pair
    EXPECT_EQ(MaterialResponse(p, 0.01f).darkness, 2.0f);
    p.responseCount = 99;  // never reads past the 11 entries
    p.responseTable = {1.0f, 10, 1, 20, 2, 30, 3, 40, 4, 50, 5};
    EXPECT_FLOAT_EQ(MaterialResponse(p, 1000).darkness, 5.0f / 50);
    p.responseTable = {1.0f, 0, 7, -5, 3, 50, 5};  // non-positive powers are ignored
    p.responseCount = 7;
    EXPECT_FLOAT_EQ(MaterialResponse(p, 0).darkness, 5.0f / 50);
}

TEST(Midtone, ThreeRules) {
    EXPECT_EQ(MidtoneOnCommit(0, 255, 1.0f), 128);
    EXPECT_EQ(MidtoneAfterDefaults(0, 255, 1.0f), 128);
    // gamma 2: 128 + log10(2) × 128 = 166.53 → 167 rounded, 166 truncated.
    EXPECT_EQ(MidtoneOnCommit(0, 255, 2.0f), 167);
    EXPECT_EQ(MidtoneAfterDefaults(0, 255, 2.0f), 166);
    EXPECT_EQ(MidtoneAfterAutoLevels(10, 250, 1.0f), 130);
    EXPECT_EQ(MidtoneAfterAutoLevels(0, 255, 2.0f), 180);  // 0.7071 × 255 = 180.3
    EXPECT_EQ(MidtoneOnCommit(0, 255, 0.0f), 128);         // gamma ≤ 0 counts as 1
}

TEST(SameProcessing, ResolutionsAndUnusedBytesTakeNoPart) {
    const ProcessParameters a;
    ProcessParameters b = a;
    b.machineDpi = 600;
    b.imageDpiX = 72;
    b.imageDpiY = 72;
    b.unused80[1] = 9;
    b.unused443[0] = 9;
    EXPECT_TRUE(SameProcessing(a, b));
}

TEST(SameProcessing, EveryOtherFieldCounts) {
    const ProcessParameters base = *ProcessParameters::FromBytes(CountingBytes());
    int compared = 0;
    VisitFields([&](std::string_view name, std::size_t offset, auto member) {
        if (name == "machineDpi" || name == "imageDpiX" || name == "imageDpiY" ||
            name.starts_with("unused")) {
            return;
        }
        ParameterBytes bytes = base.ToBytes();
        bytes[offset] ^= 0x01;  // flip the lowest bit of the field's first byte
        const auto changed = ProcessParameters::FromBytes(bytes);
        EXPECT_FALSE(SameProcessing(base, *changed)) << name;
        ++compared;
        (void)member;
    });
    EXPECT_EQ(compared, 54 - 5);  // every field but the three resolutions and two unused runs
}

TEST(SameProcessing, FloatsCompareAsNumbers) {
    ProcessParameters a;
    ProcessParameters b = a;
    a.gamma = 0.0f;
    b.gamma = -0.0f;
    EXPECT_TRUE(SameProcessing(a, b));
    a.gamma = b.gamma = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(SameProcessing(a, b));
}

}  // namespace
}  // namespace halvorn
