#pragma once

#include <vector>

#include "engine/quality_readout.h"
#include "engine/tone_wedge.h"

namespace halvorn {

/// Tone settings that make the wedge's burned lightness even from step to step.
struct ToneProposal {
    int black = 0;
    int white = 255;
    float gamma = 1.0f;  ///< two decimals, as the panel shows it
    /// The spread (standard deviation) of the lightness steps between neighbouring wedge steps,
    /// with black 0, white 255 and gamma 1, and with the proposal.
    double spreadBefore = 0.0;
    double spreadAfter = 0.0;
    /// The lightness of each step of the wedge (image greys WedgeGreys(steps)), both ways.
    std::vector<double> lightnessBefore;
    std::vector<double> lightnessAfter;
};

/// The lightness of each step of a wedge of image greys WedgeGreys(steps) through the tone
/// table of black, white and gamma, looked up in `response` (lightness by adjusted grey).
std::vector<double> WedgeThroughTone(const WedgeLightness& response, int black, int white,
                                     float gamma, int steps = kWedgeSteps);

/// Searches black 0..96, white 160..255 and gamma 0.25..4 (two decimals) for the smallest
/// spread of the steps' lightness differences; of settings as even as each other, the one
/// nearest to black 0, white 255, gamma 1 wins. `response` as SimulateGrayPatches gives it
/// for a fine wedge of adjusted greys (or as measured).
ToneProposal ProposeTone(const WedgeLightness& response, int steps = kWedgeSteps);

}  // namespace halvorn
