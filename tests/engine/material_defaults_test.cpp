/*
 * Checks how a material's stored settings become the parameters of a session. MatchPowerAndSpeed
 * is tested alone first, with a constant response, a varying one and inputs it must leave
 * unchanged. ApplyMaterialDefaults is then given a session record, a material, machine values and
 * a histogram, and the tests trace which source each result came from. It runs the matching too,
 * so its expected power and speed follow from the earlier examples.
 */
#include "engine/material_defaults.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvorn {
namespace {

// Gives a record whose response table has the single entry 1, so matching depends on the power and
// speed passed in. Tests overwrite further fields as they need.
ProcessParameters Material(float power, float speed) {
    ProcessParameters m;
    m.powerPercent = power;
    m.speedPercent = speed;
    m.laserWatts = 40;
    m.maxSpeed = 20;
    m.machineDpi = 300;
    m.imageDpiX = 300;
    m.responseCount = 1;
    m.responseTable[0] = 1.0f;
    return m;
}

struct MatchCase {
    const char* name;
    float power, speed;
    float wantPower, wantSpeed;
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

// With a constant response the ratio of power to speed is kept and the larger of the two becomes
// 100: 40 and 80 are both multiplied by 100 ÷ 80, giving 50 and 100.
TEST_P(MatchTest, FasterSettingGoesTo100) {
    const auto& c = GetParam();
    ProcessParameters p = Material(c.power, c.speed);
    MatchPowerAndSpeed(p);
    EXPECT_NEAR(p.powerPercent, c.wantPower, 1e-4);
    EXPECT_NEAR(p.speedPercent, c.wantSpeed, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Examples, MatchTest,
                         ::testing::Values(MatchCase{"p40_s80", 40, 80, 50, 100},
                                           MatchCase{"p80_s40", 80, 40, 100, 50},
                                           MatchCase{"p100_s100", 100, 100, 100, 100},
                                           MatchCase{"p10_s100", 10, 100, 10, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchPowerAndSpeed, NonLinearResponseKeepsTheDarkness) {
    ProcessParameters p = Material(30, 60);
    p.refWatts = 40;
    p.refMaxSpeed = 20;
    p.refSpeedPercent = 100;
    p.responseTable = {1.0f, 10, 2, 50, 20, 100, 30};
    p.responseCount = 7;
    // Darkness is the energy times the response at that same energy. When the response varies,
    // keeping the power to speed ratio is not enough to hold this product, so the test compares
    // the product itself, to one part in a thousand.
    auto darkness = [](const ProcessParameters& q) {
        const float e = Energy(q.powerPercent, q.laserWatts, q.maxSpeed, q.speedPercent);
        return e * MaterialResponse(q, e).darkness;
    };
    const float before = darkness(p);
    MatchPowerAndSpeed(p);
    EXPECT_NEAR(darkness(p) / before, 1.0, 1e-3);
    EXPECT_TRUE(p.powerPercent == 100.0f || p.speedPercent == 100.0f);
}

TEST(MatchPowerAndSpeed, DegenerateInputsKeepTheMaterialValues) {
    struct Case {
        const char* what;
        float power, speed, darkness;
    };
    // None of these has a usable energy or response to match, so the settings must come back
    // exactly as they went in, which is why the comparison has no tolerance.
    for (const Case& c :
         {Case{"power 0", 0, 50, 1}, Case{"speed 0", 50, 0, 1}, Case{"zero response", 40, 80, 0},
          Case{"negative response", 40, 80, -1}}) {
        SCOPED_TRACE(c.what);
        ProcessParameters p = Material(c.power, c.speed);
        p.responseTable[0] = c.darkness;
        MatchPowerAndSpeed(p);
        EXPECT_EQ(p.powerPercent, c.power);
        EXPECT_EQ(p.speedPercent, c.speed);
    }
}

TEST(ApplyMaterialDefaults, TakesTheMaterialKeepsResolutionsAndLevelsFromTheImage) {
    ProcessParameters session;
    session.gamma = 1.8f;
    session.machineDpi = 600;
    session.imageDpiX = 254;
    session.imageDpiY = 254;
    session.thresholdLevel = 1;

    // Session and material differ in the fields compared below, so each value reveals its source.
    // The horizontal image resolution stays with the session, while the vertical one follows the
    // material.
    ProcessParameters material = Material(40, 80);
    material.gamma = 2.5f;
    material.black = 30;
    material.white = 220;
    material.thresholdLevel = 99;
    material.imageDpiY = 72;
    material.reserved36[2] = 1234;

    // Only levels 20 and 240 are filled, so black and white must land there and not on the
    // material's 30 and 220.
    Histogram h;
    h.bins[20] = 500;
    h.bins[240] = 500;
    const MachineValues machine{0.005f, 25.0f, 60.0f, 0.1f};

    ProcessParameters p = session;
    ApplyMaterialDefaults(p, material, false, machine, h);
    EXPECT_EQ(p.gamma, 1.8f);
    EXPECT_EQ(p.machineDpi, 600.0f);
    EXPECT_EQ(p.imageDpiX, 254.0f);
    EXPECT_EQ(p.imageDpiY, 72.0f);
    EXPECT_EQ(p.thresholdLevel, 99);
    EXPECT_EQ(p.reserved36[2], 1234);
    EXPECT_EQ(p.spotSize, 0.005f);
    EXPECT_EQ(p.maxSpeed, 25.0f);
    EXPECT_EQ(p.laserWatts, 60.0f);
    EXPECT_EQ(p.turnTime, 0.1f);
    EXPECT_EQ(p.black, 20);  // from the image, not the material
    EXPECT_EQ(p.white, 240);
    // The midtone is worked out from the new black and white and from the gamma that was kept,
    // 1.8, not from the material's 2.5.
    EXPECT_EQ(p.midtone, MidtoneAfterDefaults(20, 240, 1.8f));
    EXPECT_NEAR(p.powerPercent, 50, 1e-4);
    EXPECT_NEAR(p.speedPercent, 100, 1e-4);

    // Starts again from the untouched session record; only the flag differs, and it lets the
    // material's gamma through.
    ProcessParameters withGamma = session;
    ApplyMaterialDefaults(withGamma, material, true, machine, h);
    EXPECT_EQ(withGamma.gamma, 2.5f);
}

TEST(ApplyMaterialDefaults, UndecodableMaterialKeepsTheSessionRecord) {
    ProcessParameters p;
    p.thresholdLevel = 77;
    p.powerPercent = 80;
    p.speedPercent = 40;
    // Matching leaves the settings alone when the response is zero, so the session needs a
    // positive one for 80 and 40 to reach 100 and 50.
    p.responseTable[0] = 1.0f;
    Histogram h;
    h.bins[100] = 50;
    h.bins[200] = 50;
    ApplyMaterialDefaults(p, std::nullopt, true, MachineValues{0.004f, 20, 40, 0}, h);
    EXPECT_EQ(p.thresholdLevel, 77);
    EXPECT_EQ(p.laserWatts, 40.0f);
    EXPECT_NEAR(p.powerPercent, 100, 1e-4);  // the remaining steps still run
    EXPECT_EQ(p.black, 100);
    EXPECT_EQ(p.white, 200);
}

}  // namespace
}  // namespace halvorn
