#include "calibration/material_fit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <opencv2/core.hpp>

#include "calibration/patch_measure.h"

namespace halvorn {

ProcessParameters AtPower(const ProcessParameters& params, const PowerRow& power) {
    ProcessParameters p = params;
    p.powerPercent = power.powerPercent;
    p.speedPercent = power.speedPercent;
    return p;
}

ProcessParameters WithFittedValues(const ProcessParameters& start, const FittedValues& values,
                                   const std::vector<PowerRow>& powers) {
    ProcessParameters p = start;
    p.markModel = 2;
    p.markColours[0] = values.mark;
    p.spotCount = std::max(1, p.spotCount);
    p.spotTable[0] = values.spotGrowth;
    const float base = start.responseTable[0] > 0.0f ? start.responseTable[0] : 1.0f;
    const float speed = powers.empty() ? start.speedPercent : powers.front().speedPercent;
    p.refSpotSize = start.spotSize;
    p.refWatts = start.laserWatts;
    p.refMaxSpeed = start.maxSpeed;
    p.refSpeedPercent = speed;
    std::vector<std::pair<float, float>> pairs;
    for (std::size_t j = 0; j < powers.size() && j < values.darkness.size(); ++j) {
        const PowerRow& row = powers[j];
        const float power = row.speedPercent == speed || row.speedPercent <= 0.0f
                                ? row.powerPercent
                                : row.powerPercent * speed / row.speedPercent;
        pairs.emplace_back(power, values.darkness[j] * power / base);
    }
    std::sort(pairs.begin(), pairs.end());
    p.responseTable.fill(0.0f);
    p.responseTable[0] = base;
    for (std::size_t k = 0; k < pairs.size() && k < static_cast<std::size_t>(kMaxPowerRows); ++k) {
        p.responseTable[1 + 2 * k] = pairs[k].first;
        p.responseTable[2 + 2 * k] = pairs[k].second;
    }
    p.responseCount = 1 + 2 * static_cast<int>(std::min<std::size_t>(pairs.size(), kMaxPowerRows));
    return p;
}

namespace {

/// The regions one evaluation renders: per power, the wedge and solid rectangles of the layout
/// rows its observations use, each on the grid of its photos.
struct RenderKey {
    int power;
    int row;
    PatchRole role;
    int grid;
    bool operator<(const RenderKey& o) const {
        return std::tie(power, row, role, grid) < std::tie(o.power, o.row, o.role, o.grid);
    }
};

CardRect Snapped(CardRect r, int grid, const CardLayout& layout) {
    const int x0 = r.x / grid * grid;
    const int y0 = r.y / grid * grid;
    const int x1 = std::min(layout.width, (r.x + r.width + grid - 1) / grid * grid);
    const int y1 = std::min(layout.height, (r.y + r.height + grid - 1) / grid * grid);
    return CardRect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::vector<Lab> SimulateObservations(const FitProblem& problem,
                                      const ProcessParameters& material) {
    const CardLayout& layout = problem.layout;
    std::map<RenderKey, std::pair<CardRect, LinearImage>> rendered;
    std::vector<DotModel> models;
    std::vector<ProcessParameters> params;
    for (const PowerRow& power : problem.powers) {
        params.push_back(AtPower(material, power));
        models.push_back(ComputeDotModel(params.back(), problem.simulator->AverageSurface()));
    }
    std::vector<Lab> colours;
    for (const Observation& o : problem.observations) {
        const CardPatch& patch = layout.patches[static_cast<std::size_t>(o.patch)];
        const RenderKey key{o.power, patch.row, patch.role, o.grid};
        auto found = rendered.find(key);
        if (found == rendered.end()) {
            const CardRect area = Snapped(patch.role == PatchRole::WhiteReference
                                              ? patch.rect
                                              : RowArea(layout, patch.row, patch.role),
                                          o.grid, layout);
            const auto j = static_cast<std::size_t>(o.power);
            const BgrImage image = problem.simulator->Render(params[j], models[j], area);
            found = rendered.emplace(key, std::make_pair(area, LinearCells(image, o.grid))).first;
        }
        const auto& [area, cells] = found->second;
        CardRect inner = MeasuredArea(patch.rect, o.grid);
        inner.x -= area.x / o.grid;
        inner.y -= area.y / o.grid;
        colours.push_back(LinearRgbToLab(RobustMean(cells, inner, BlockCells(layout.dpi, o.grid))));
    }
    return colours;
}

namespace {

/// θ: mark red, green, blue (0..255), then ln of each power's factor, then ln of the growth.
class Objective {
  public:
    explicit Objective(const FitProblem& problem) : problem_(problem) {}

    FittedValues Values(const std::vector<double>& theta) const {
        FittedValues v;
        for (int c = 0; c < 3; ++c)
            v.mark[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
                std::lround(std::clamp(theta[static_cast<std::size_t>(c)], 0.0, 255.0)));
        for (std::size_t j = 0; j < problem_.powers.size(); ++j)
            v.darkness.push_back(static_cast<float>(std::exp(theta[3 + j])));
        v.spotGrowth = static_cast<float>(std::exp(theta.back()));
        return v;
    }

    /// ΔL*, Δa*, Δb* of every observation.
    std::vector<double> Residuals(const std::vector<double>& theta) {
        ++evaluations_;
        const ProcessParameters p =
            WithFittedValues(problem_.start, Values(theta), problem_.powers);
        const std::vector<Lab> simulated = SimulateObservations(problem_, p);
        std::vector<double> r;
        for (std::size_t i = 0; i < simulated.size(); ++i) {
            const Lab& m = problem_.observations[i].measured;
            r.push_back(simulated[i].L - m.L);
            r.push_back(simulated[i].a - m.a);
            r.push_back(simulated[i].b - m.b);
        }
        return r;
    }

    static double Cost(const std::vector<double>& r) {
        return std::inner_product(r.begin(), r.end(), r.begin(), 0.0);
    }

    int Evaluations() const { return evaluations_; }

  private:
    const FitProblem& problem_;
    int evaluations_ = 0;
};

/// The first guess and its bounds.
struct Start {
    std::vector<double> theta;
    std::vector<double> low;
    std::vector<double> high;
    std::vector<double> step;  ///< difference step of each parameter
};

Start FirstGuess(const FitProblem& problem) {
    Start s;
    // The mark: the colour of the most strongly burned solid patch photographed.
    float strongest = -1.0f;
    LinearRgb mark{0.1, 0.1, 0.1};
    for (const Observation& o : problem.observations) {
        const CardPatch& patch = problem.layout.patches[static_cast<std::size_t>(o.patch)];
        const float power = problem.powers[static_cast<std::size_t>(o.power)].powerPercent;
        if (patch.role == PatchRole::Solid && power > strongest) {
            strongest = power;
            mark = LabToLinearRgb(o.measured);
        }
    }
    for (const double c : {mark.red, mark.green, mark.blue}) {
        s.theta.push_back(LinearToSrgbByte(c));
        s.low.push_back(0.0);
        s.high.push_back(255.0);
        s.step.push_back(2.0);
    }
    for (const PowerRow& power : problem.powers) {
        const ProcessParameters p = AtPower(problem.start, power);
        const float energy = Energy(p.powerPercent, p.laserWatts, p.maxSpeed, p.speedPercent);
        float k = MaterialResponse(p, energy).darkness;
        if (!(k > 0.0f) || !(energy > 0.0f))
            k = energy > 0.0f ? 1.0f / energy : 1.0f;
        const double lk = std::log(static_cast<double>(k));
        s.theta.push_back(lk);
        s.low.push_back(lk - 7.0);
        s.high.push_back(lk + 7.0);
        s.step.push_back(0.03);
    }
    const float growth = problem.start.spotTable[0] > 0.0f ? problem.start.spotTable[0] : 1.0f;
    s.theta.push_back(std::log(static_cast<double>(growth)));
    s.low.push_back(std::log(0.1));
    s.high.push_back(std::log(8.0));
    s.step.push_back(0.03);
    return s;
}

void Clamp(std::vector<double>& theta, const Start& s) {
    for (std::size_t i = 0; i < theta.size(); ++i)
        theta[i] = std::clamp(theta[i], s.low[i], s.high[i]);
}

/// The coarse search: the growth and every power's factor over a few multiples of the guess.
/// Tells the problem's listener how far the fit has come.
void Progress(const FitProblem& problem, int percent) {
    if (problem.progress)
        problem.progress(percent);
}

/// Share of the progress the coarse search takes; the refinement has the rest.
constexpr int kCoarsePercent = 60;
constexpr int kRefineIterations = 40;

/// False when the fit was asked to stop.
bool CoarseSearch(const FitProblem& problem, Objective& objective, Start& s, std::size_t powers) {
    std::vector<double> best = s.theta;
    double bestCost = Objective::Cost(objective.Residuals(best));
    const double growths[] = {0.6, 0.8, 1.0, 1.25, 1.6};
    const double factors[] = {0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0};
    int done = 0;
    for (const double g : growths) {
        if (problem.stop.stop_requested())
            return false;
        std::vector<double> theta = s.theta;
        theta.back() = s.theta.back() + std::log(g);
        // The powers one at a time: each one's patches depend on its own factor alone.
        for (std::size_t j = 0; j < powers; ++j) {
            double rowBest = 1e300;
            double chosen = theta[3 + j];
            for (const double f : factors) {
                theta[3 + j] = s.theta[3 + j] + std::log(f);
                Clamp(theta, s);
                const double cost = Objective::Cost(objective.Residuals(theta));
                if (cost < rowBest) {
                    rowBest = cost;
                    chosen = theta[3 + j];
                }
            }
            theta[3 + j] = chosen;
        }
        const double cost = Objective::Cost(objective.Residuals(theta));
        if (cost < bestCost) {
            bestCost = cost;
            best = theta;
        }
        Progress(problem, ++done * kCoarsePercent / static_cast<int>(std::size(growths)));
    }
    s.theta = best;
    return true;
}

/// False when the fit was asked to stop.
bool Refine(const FitProblem& problem, Objective& objective, Start& s) {
    const std::size_t n = s.theta.size();
    std::vector<double> r = objective.Residuals(s.theta);
    double cost = Objective::Cost(r);
    double lambda = 1e-2;
    for (int iteration = 0; iteration < kRefineIterations && lambda < 1e7; ++iteration) {
        if (problem.stop.stop_requested())
            return false;
        Progress(problem, kCoarsePercent + iteration * (100 - kCoarsePercent) / kRefineIterations);
        cv::Mat jac(static_cast<int>(r.size()), static_cast<int>(n), CV_64F);
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<double> t = s.theta;
            // Towards the inside of the bounds.
            const double h = t[i] + s.step[i] > s.high[i] ? -s.step[i] : s.step[i];
            t[i] += h;
            const std::vector<double> ri = objective.Residuals(t);
            for (std::size_t k = 0; k < r.size(); ++k)
                jac.at<double>(static_cast<int>(k), static_cast<int>(i)) = (ri[k] - r[k]) / h;
        }
        const cv::Mat res(static_cast<int>(r.size()), 1, CV_64F, r.data());
        const cv::Mat a = jac.t() * jac;
        const cv::Mat g = jac.t() * res;
        bool improved = false;
        while (lambda < 1e7) {
            cv::Mat damped = a.clone();
            for (int i = 0; i < static_cast<int>(n); ++i)
                damped.at<double>(i, i) += lambda * std::max(a.at<double>(i, i), 1e-9);
            cv::Mat delta;
            cv::solve(damped, -g, delta, cv::DECOMP_SVD);
            std::vector<double> t = s.theta;
            for (std::size_t i = 0; i < n; ++i)
                t[i] += delta.at<double>(static_cast<int>(i));
            Clamp(t, s);
            const std::vector<double> rt = objective.Residuals(t);
            const double ct = Objective::Cost(rt);
            if (ct < cost) {
                improved = cost - ct > 1e-4 * cost;
                s.theta = t;
                r = rt;
                cost = ct;
                lambda = std::max(lambda / 3.0, 1e-6);
                break;
            }
            lambda *= 4.0;
        }
        if (!improved)
            break;
    }
    return true;
}

void Summarise(FitReport& report) {
    double sumBefore = 0.0, sumAfter = 0.0;
    for (const PatchComparison& p : report.patches) {
        const double before = DeltaE(p.before, p.measured);
        const double after = DeltaE(p.after, p.measured);
        sumBefore += before;
        sumAfter += after;
        report.largestBefore = std::max(report.largestBefore, before);
        report.largestAfter = std::max(report.largestAfter, after);
    }
    const double n = std::max<std::size_t>(1, report.patches.size());
    report.meanBefore = sumBefore / n;
    report.meanAfter = sumAfter / n;
}

}  // namespace

FitReport FitMaterial(const FitProblem& problem) {
    FitReport report;
    if (!problem.simulator || problem.powers.empty() || problem.observations.empty())
        return report;
    Objective objective(problem);
    Start start = FirstGuess(problem);
    if (!CoarseSearch(problem, objective, start, problem.powers.size()) ||
        !Refine(problem, objective, start)) {
        report.stopped = true;
        return report;
    }
    report.values = objective.Values(start.theta);
    report.params = WithFittedValues(problem.start, report.values, problem.powers);
    report.evaluations = objective.Evaluations();
    const std::vector<Lab> before = SimulateObservations(problem, problem.start);
    const std::vector<Lab> after = SimulateObservations(problem, report.params);
    for (std::size_t i = 0; i < problem.observations.size(); ++i) {
        const Observation& o = problem.observations[i];
        report.patches.push_back(
            PatchComparison{o.patch, o.power, o.measured, before[i], after[i]});
    }
    Summarise(report);
    return report;
}

}  // namespace halvorn
