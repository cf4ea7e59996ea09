#include "calibration/tone_proposal.h"

#include <cmath>

#include "engine/tone.h"

namespace halvorn {

std::vector<double> WedgeThroughTone(const WedgeLightness& response, int black, int white,
                                     float gamma, int steps) {
    const auto table = ToneTable(black, white, gamma);
    std::vector<double> lightness;
    for (const int grey : WedgeGreys(steps))
        lightness.push_back(
            InterpolateLightness(response, table[static_cast<std::size_t>(grey)]).value_or(0.0));
    return lightness;
}

namespace {

double Spread(const std::vector<double>& lightness) {
    if (lightness.size() < 3)
        return 0.0;
    std::vector<double> d;
    for (std::size_t k = 1; k < lightness.size(); ++k)
        d.push_back(lightness[k - 1] - lightness[k]);
    double mean = 0.0;
    for (const double v : d)
        mean += v;
    mean /= static_cast<double>(d.size());
    double sum = 0.0;
    for (const double v : d)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(d.size()));
}

/// The spread with a small preference for the plain settings, so that ties go to them.
double Score(const WedgeLightness& response, int black, int white, float gamma, int steps) {
    const double spread = Spread(WedgeThroughTone(response, black, white, gamma, steps));
    return spread + 1e-3 * (black + (255 - white)) / 255.0 + 1e-3 * std::abs(std::log(gamma));
}

}  // namespace

ToneProposal ProposeTone(const WedgeLightness& response, int steps) {
    ToneProposal proposal;
    proposal.lightnessBefore = WedgeThroughTone(response, 0, 255, 1.0f, steps);
    proposal.spreadBefore = Spread(proposal.lightnessBefore);
    double best = Score(response, 0, 255, 1.0f, steps);
    auto consider = [&](int black, int white, float gamma) {
        const double score = Score(response, black, white, gamma, steps);
        if (score < best) {
            best = score;
            proposal.black = black;
            proposal.white = white;
            proposal.gamma = gamma;
        }
    };
    // Coarse, then every value around the best.
    for (int black = 0; black <= 96; black += 8)
        for (int white = 160; white <= 255; white += (white == 248 ? 7 : 8))
            for (int g = 25; g <= 400; g += 5)
                consider(black, white, g / 100.0f);
    const int b0 = proposal.black, w0 = proposal.white;
    const int g0 = static_cast<int>(std::lround(proposal.gamma * 100.0f));
    for (int black = std::max(0, b0 - 8); black <= std::min(96, b0 + 8); ++black)
        for (int white = std::max(160, w0 - 8); white <= std::min(255, w0 + 8); ++white)
            for (int g = std::max(25, g0 - 5); g <= std::min(400, g0 + 5); ++g)
                consider(black, white, g / 100.0f);
    proposal.lightnessAfter =
        WedgeThroughTone(response, proposal.black, proposal.white, proposal.gamma, steps);
    proposal.spreadAfter = Spread(proposal.lightnessAfter);
    return proposal;
}

}  // namespace halvorn
