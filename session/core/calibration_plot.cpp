#include "session/core/calibration_plot.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

CalibrationPlot PlotOf(const CardLayout& layout, const CalibrationOutcome& outcome) {
    CalibrationPlot plot;
    plot.steps = layout.steps;
    struct Sums {
        double measured = 0.0, before = 0.0, after = 0.0;
        int count = 0;
    };
    double low = 100.0, high = 0.0;
    for (std::size_t j = 0; j < outcome.powers.size(); ++j) {
        std::vector<Sums> sums(static_cast<std::size_t>(std::max(layout.steps, 0)));
        for (const PatchComparison& c : outcome.fit.patches) {
            if (c.power != static_cast<int>(j) || c.patch < 0 ||
                c.patch >= static_cast<int>(layout.patches.size()))
                continue;
            const CardPatch& patch = layout.patches[static_cast<std::size_t>(c.patch)];
            if (patch.role != PatchRole::Wedge || patch.step < 0 || patch.step >= layout.steps)
                continue;
            Sums& s = sums[static_cast<std::size_t>(patch.step)];
            s.measured += c.measured.L;
            s.before += c.before.L;
            s.after += c.after.L;
            ++s.count;
        }
        WedgeCurve curve;
        curve.power = outcome.powers[j];
        for (int step = 0; step < layout.steps; ++step) {
            const Sums& s = sums[static_cast<std::size_t>(step)];
            if (s.count == 0)
                continue;
            curve.steps.push_back(step);
            for (auto [list, sum] :
                 {std::pair{&curve.measured, s.measured}, std::pair{&curve.before, s.before},
                  std::pair{&curve.after, s.after}}) {
                list->push_back(sum / s.count);
                low = std::min(low, list->back());
                high = std::max(high, list->back());
            }
        }
        if (!curve.steps.empty())
            plot.curves.push_back(std::move(curve));
    }
    if (!plot.curves.empty()) {
        plot.lowL = std::clamp(std::floor(low / 10.0) * 10.0, 0.0, 90.0);
        plot.highL = std::clamp(std::ceil(high / 10.0) * 10.0, plot.lowL + 10.0, 100.0);
    }
    return plot;
}

}  // namespace halvorn
