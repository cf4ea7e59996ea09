#include <gtest/gtest.h>

#include <cmath>

#include "calibration/tone_proposal.h"

namespace halvorn {
namespace {

/// A response: lightness by adjusted grey, 33 steps.
WedgeLightness Response(const std::function<double(double)>& lightness) {
    WedgeLightness w;
    for (int a = 0; a <= 256; a += 8) {
        w.greys.push_back(std::min(a, 255));
        w.lightness.push_back(lightness(std::min(a, 255) / 255.0));
    }
    return w;
}

TEST(ToneProposal, AnEvenResponseKeepsThePlainSettings) {
    const ToneProposal p = ProposeTone(Response([](double a) { return 20.0 + 60.0 * a; }));
    EXPECT_EQ(p.black, 0);
    EXPECT_EQ(p.white, 255);
    EXPECT_FLOAT_EQ(p.gamma, 1.0f);
    EXPECT_LT(p.spreadAfter, 0.3);
}

TEST(ToneProposal, DarksThatCloseUpAreOpenedByTheGamma) {
    // Everything below adjusted grey 100 burns to the same dark.
    const WedgeLightness closing =
        Response([](double a) { return a < 100.0 / 255 ? 25.0 : 25.0 + (a - 100.0 / 255) * 90.0; });
    const ToneProposal p = ProposeTone(closing);
    EXPECT_GT(p.gamma, 1.2f);
    EXPECT_LT(p.spreadAfter, 0.6 * p.spreadBefore);
    EXPECT_EQ(p.lightnessAfter.size(), 16u);
}

TEST(ToneProposal, LightsThatBarelyBurnAreDarkenedByTheGamma) {
    const ToneProposal p =
        ProposeTone(Response([](double a) { return 30.0 + 55.0 * std::pow(a, 0.4); }));
    EXPECT_LT(p.gamma, 0.8f);
    EXPECT_LT(p.spreadAfter, p.spreadBefore);
    EXPECT_FLOAT_EQ(p.gamma, std::round(p.gamma * 100.0f) / 100.0f);
}

}  // namespace
}  // namespace halvorn
