#include "gcode/raster_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gcode/gcode_texts.h"

namespace halvorn {

namespace {

double Clamp(double value, double low, double high) {
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

bool UsableDpi(double dpi) {
    return std::isfinite(dpi) && dpi > 0.0 && dpi <= kMaxGcodeDpi;
}

GcodeResult Failure(GcodeError error, std::string detail = {}) {
    GcodeResult result;
    result.error = error;
    result.detail = std::move(detail);
    return result;
}

/// S per power level. S is written with the fewest decimals that give at least 1000 steps up
/// to maxS, so whole numbers for the usual $30 of 1000.
void PlanPower(const GcodeJob& job, RasterPlan& plan) {
    const GcodeSettings& s = job.settings;
    int decimals = 0;
    double scale = 1.0;
    while (decimals < 3 && s.maxS * scale < 1000.0) {
        ++decimals;
        scale *= 10.0;
    }
    const Milli unit = decimals == 0 ? 1000 : decimals == 1 ? 100 : decimals == 2 ? 10 : 1;
    plan.sDecimals = decimals;
    plan.maxS = static_cast<Milli>(std::floor(s.maxS * scale + 1e-9)) * unit;
    const double full = Clamp(job.powerPercent, 0.0, 100.0) / 100.0 * s.maxS;
    const bool grey = job.image.bitsPerPixel == 8;
    const Milli minimum = grey ? ToMilli(s.minS) : 0;
    plan.power[0] = 0;
    for (int level = 1; level < 256; ++level) {
        const double wanted = grey ? full * level / 255.0 : full;
        Milli value = static_cast<Milli>(std::llround(wanted * scale)) * unit;
        value = std::min(value, plan.maxS);
        plan.power[static_cast<std::size_t>(level)] = value < minimum ? 0 : value;
    }
    plan.fullS = std::min(static_cast<Milli>(std::llround(full * scale)) * unit, plan.maxS);
}

void PlanGeometry(const GcodeJob& job, RasterPlan& plan) {
    const GcodeSettings& s = job.settings;
    plan.width = job.image.width;
    plan.height = job.image.height;
    plan.pitchX = 25.4 / job.dpiX;
    plan.pitchY = 25.4 / job.dpiY;
    const double width = plan.width * plan.pitchX;
    const double height = plan.height * plan.pitchY;
    switch (s.origin) {
        case GcodeOrigin::LowerLeft:
            plan.originX = plan.originY = 0.0;
            break;
        case GcodeOrigin::UpperLeft:
            plan.originX = 0.0;
            plan.originY = -height;
            break;
        case GcodeOrigin::Centre:
            plan.originX = -width / 2.0;
            plan.originY = -height / 2.0;
            break;
    }
    plan.forward.resize(static_cast<std::size_t>(plan.width) + 1);
    plan.reverse.resize(plan.forward.size());
    for (std::size_t e = 0; e < plan.forward.size(); ++e) {
        const double x = plan.originX + static_cast<double>(e) * plan.pitchX;
        plan.forward[e] = ToMilli(x);
        plan.reverse[e] = ToMilli(x + s.scanOffsetMm);
    }
    plan.overscan = ToMilli(s.overscanMm);
    plan.rapidGap = ToMilli(s.rapidGapMm);
    plan.bidirectional = s.bidirectional;
}

/// A run of pixels [x0, x1) of one S.
struct Run {
    int x0;
    int x1;
    Milli s;
};

/// Power levels of one row as burned: 255 for black, 0 for white (1 bit), 255 - value (8 bits).
class RowReader {
  public:
    explicit RowReader(const EngravingView& image)
        : image_(image), levels_(static_cast<std::size_t>(image.width) + 8) {
        for (int byte = 0; byte < 256; ++byte) {
            for (int bit = 0; bit < 8; ++bit)
                expand_[byte][bit] = (byte >> (7 - bit)) & 1 ? 0 : 255;
        }
    }

    const std::uint8_t* Levels(int y) {
        const int source = image_.flipVertical ? image_.height - 1 - y : y;
        const std::uint8_t* row = image_.top + static_cast<std::ptrdiff_t>(source) * image_.stride;
        std::uint8_t* out = levels_.data();
        const int width = image_.width;
        if (image_.bitsPerPixel == 1) {
            for (int byte = 0; byte * 8 < width; ++byte)
                std::memcpy(out + byte * 8, expand_[row[byte]], 8);
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<std::uint8_t>(255 - row[x]);
        }
        if (image_.flipHorizontal)
            std::reverse(out, out + width);
        return out;
    }

  private:
    const EngravingView& image_;
    std::vector<std::uint8_t> levels_;
    std::uint8_t expand_[256][8];
};

void FindRuns(const std::uint8_t* levels, int width, const RasterPlan& plan,
              std::vector<Run>& runs) {
    runs.clear();
    int x = 0;
    while (x < width) {
        const Milli s = plan.power[levels[x]];
        if (s == 0) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && plan.power[levels[x]] == s)
            ++x;
        runs.push_back(Run{start, x, s});
    }
}

/// One burned line: in along the overscan, the runs in scan order, out along the overscan.
void BurnLine(const std::vector<Run>& runs, bool forward, Milli y, const RasterPlan& plan,
              ProgramBuilder& program) {
    const std::vector<Milli>& edges = forward ? plan.forward : plan.reverse;
    const Milli direction = forward ? 1 : -1;
    const Milli overscan = plan.overscan * direction;
    const std::size_t count = runs.size();
    auto run = [&](std::size_t i) -> const Run& { return runs[forward ? i : count - 1 - i]; };
    auto entry = [&](const Run& r) {
        return edges[static_cast<std::size_t>(forward ? r.x0 : r.x1)];
    };
    auto exit = [&](const Run& r) {
        return edges[static_cast<std::size_t>(forward ? r.x1 : r.x0)];
    };

    program.Rapid(entry(run(0)) - overscan, y);
    program.Feed(entry(run(0)), 0);
    for (std::size_t i = 0; i < count; ++i) {
        const Run& r = run(i);
        if (i > 0) {
            const Milli from = exit(run(i - 1));
            const Milli to = entry(r);
            const Milli gap = (to - from) * direction;
            if (plan.rapidGap > 0 && gap > plan.rapidGap && gap > 2 * plan.overscan) {
                program.Feed(from + overscan, 0);
                program.Rapid(to - overscan, y);
            }
            program.Feed(to, 0);
        }
        program.Feed(exit(r), r.s);
    }
    program.Feed(exit(run(count - 1)) + overscan, 0);
}

}  // namespace

Milli RasterPlan::LineY(int y) const {
    return ToMilli(originY + static_cast<double>(height - 1 - y) * pitchY);
}

GcodeResult PlanRaster(const GcodeJob& job, RasterPlan& plan) {
    if (!job.image.Valid())
        return Failure(GcodeError::NoImage);
    if (!UsableDpi(job.dpiX) || !UsableDpi(job.dpiY))
        return Failure(GcodeError::Resolution);
    if (std::string why = CheckGcodeSettings(job.settings); !why.empty())
        return Failure(GcodeError::Settings, std::move(why));
    const double maxFeed = std::isfinite(job.maxFeedMmPerMin) ? job.maxFeedMmPerMin : 0.0;
    const double speed = Clamp(job.speedPercent, 0.0, 100.0) / 100.0;
    const Milli limit = static_cast<Milli>(std::floor(std::max(maxFeed, 0.0) * 1000.0 + 1e-6));
    plan.feed = std::min(ToMilli(speed * maxFeed), limit);
    if (plan.feed <= 0)
        return Failure(GcodeError::NoFeed);
    PlanPower(job, plan);
    PlanGeometry(job, plan);
    return GcodeResult{};
}

void BurnRows(const EngravingView& image, const RasterPlan& plan, ProgramBuilder& program) {
    RowReader reader(image);
    std::vector<Run> runs;
    runs.reserve(static_cast<std::size_t>(image.width) / 2 + 1);
    std::uint64_t burned = 0;
    for (int y = image.height - 1; y >= 0; --y) {
        FindRuns(reader.Levels(y), image.width, plan, runs);
        if (runs.empty())
            continue;
        const bool forward = !plan.bidirectional || burned % 2 == 0;
        BurnLine(runs, forward, plan.LineY(y), plan, program);
        ++burned;
    }
}

}  // namespace halvorn
