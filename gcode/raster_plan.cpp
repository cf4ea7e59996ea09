#include "gcode/raster_plan.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/parallel.h"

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

/// How S is written: the fewest decimals that give at least 1000 steps up to maxS, so whole
/// numbers for the usual $30 of 1000.
struct SSteps {
    double scale = 1.0;  ///< S x scale is a whole number of steps
    Milli unit = 1000;   ///< thousandths of S per step
};

SSteps StepsFor(double maxS) {
    SSteps steps;
    int decimals = 0;
    while (decimals < 3 && maxS * steps.scale < 1000.0) {
        ++decimals;
        steps.scale *= 10.0;
    }
    steps.unit = decimals == 0 ? 1000 : decimals == 1 ? 100 : decimals == 2 ? 10 : 1;
    return steps;
}

/// S per power level at `powerPercent`, and S of full power.
Milli PlanLevels(const GcodeJob& job, const SSteps& steps, Milli maxS, double powerPercent,
                 std::array<Number, 256>& power) {
    const GcodeSettings& s = job.settings;
    const double full = Clamp(powerPercent, 0.0, 100.0) / 100.0 * s.maxS;
    const bool grey = job.image.bitsPerPixel == 8;
    const Milli minimum = grey ? ToMilli(s.minS) : 0;
    power[0] = Number::Of(0);
    for (int level = 1; level < 256; ++level) {
        const double wanted = grey ? full * level / 255.0 : full;
        Milli value = static_cast<Milli>(std::llround(wanted * steps.scale)) * steps.unit;
        value = std::min(value, maxS);
        power[static_cast<std::size_t>(level)] = Number::Of(value < minimum ? 0 : value);
    }
    return std::min(static_cast<Milli>(std::llround(full * steps.scale)) * steps.unit, maxS);
}

void PlanPower(const GcodeJob& job, RasterPlan& plan) {
    const SSteps steps = StepsFor(job.settings.maxS);
    plan.maxS = static_cast<Milli>(std::floor(job.settings.maxS * steps.scale + 1e-9)) * steps.unit;
    plan.fullS = PlanLevels(job, steps, plan.maxS, job.powerPercent, plan.power);
    plan.areas.clear();
    for (const GcodePowerArea& a : job.powerAreas) {
        RasterPlan::Area area;
        area.x0 = static_cast<int>(std::clamp<long long>(a.x, 0, job.image.width));
        area.y0 = static_cast<int>(std::clamp<long long>(a.y, 0, job.image.height));
        area.x1 = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(a.x) + a.width, 0, job.image.width));
        area.y1 = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(a.y) + a.height, 0, job.image.height));
        if (area.x1 <= area.x0 || area.y1 <= area.y0)
            continue;
        area.fullS = PlanLevels(job, steps, plan.maxS, a.powerPercent, area.power);
        area.powerPercent = Clamp(a.powerPercent, 0.0, 100.0);
        plan.areas.push_back(std::move(area));
    }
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
        plan.forward[e] = Number::Of(ToMilli(x));
        plan.reverse[e] = Number::Of(ToMilli(x + s.scanOffsetMm));
    }
    plan.overscan = ToMilli(s.overscanMm);
    plan.rapidGap = ToMilli(s.rapidGapMm);
    plan.bidirectional = s.bidirectional;
}

/// A run of pixels [x0, x1) of one S.
struct Run {
    int x0;
    int x1;
    const Number* s;
};

/// The runs of one row of the image as burned (flips applied), left to right.
class RowRuns {
  public:
    RowRuns(const EngravingView& image, const RasterPlan& plan)
        : image_(image),
          plan_(plan),
          bytes_(static_cast<std::size_t>((image.width + 63) / 64) * 8, 0xFF),
          black_(bytes_.size() / 8) {
        runs_.reserve(static_cast<std::size_t>(image.width) / 2 + 1);
    }

    const std::vector<Run>& Of(int y) {
        const int source = image_.flipVertical ? image_.height - 1 - y : y;
        const std::uint8_t* row = image_.top + static_cast<std::ptrdiff_t>(source) * image_.stride;
        runs_.clear();
        if (AreasOn(source))
            AreaRuns(row);
        else if (image_.bitsPerPixel == 1)
            BitRuns(row);
        else
            LevelRuns(row);
        if (image_.flipHorizontal) {
            std::reverse(runs_.begin(), runs_.end());
            for (Run& r : runs_)
                r = Run{image_.width - r.x1, image_.width - r.x0, r.s};
        }
        return runs_;
    }

  private:
    /// The black runs of a 1-bit row, found 64 pixels at a time: pixel x is bit 63 - x % 64
    /// of word x / 64, set for black; bits beyond the width are clear.
    void BitRuns(const std::uint8_t* row) {
        const Number* s = &plan_.power[255];
        if (s->value == 0)
            return;
        const int width = image_.width;
        std::memcpy(bytes_.data(), row, static_cast<std::size_t>((width + 7) / 8));
        const std::size_t words = black_.size();
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t word;
            std::memcpy(&word, bytes_.data() + i * 8, 8);
            black_[i] = ~__builtin_bswap64(word);
        }
        if (width % 64 != 0)
            black_[words - 1] &= ~(~std::uint64_t{0} >> (width % 64));
        int x = 0;
        while (true) {
            const int start = Next(x, false);
            if (start >= width)
                break;
            const int end = std::min(Next(start, true), width);
            runs_.push_back(Run{start, end, s});
            x = end;
        }
    }

    /// The first pixel from `x` on that is black (`white` false) or white; past the last
    /// word when there is none.
    int Next(int x, bool white) const {
        const std::uint64_t flip = white ? ~std::uint64_t{0} : 0;
        std::size_t i = static_cast<std::size_t>(x) / 64;
        if (i >= black_.size())
            return x;
        std::uint64_t word = (black_[i] ^ flip) & (~std::uint64_t{0} >> (x % 64));
        while (word == 0) {
            if (++i == black_.size())
                return static_cast<int>(i * 64);
            word = black_[i] ^ flip;
        }
        return static_cast<int>(i * 64) + std::countl_zero(word);
    }

    /// The runs of equal S of an 8-bit row, burned with 255 - value.
    void LevelRuns(const std::uint8_t* row) {
        const int width = image_.width;
        int x = 0;
        while (x < width) {
            const Number* s = &plan_.power[static_cast<std::size_t>(255 - row[x])];
            if (s->value == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width &&
                   plan_.power[static_cast<std::size_t>(255 - row[x])].value == s->value)
                ++x;
            runs_.push_back(Run{start, x, s});
        }
    }

    /// Whether a power area holds pixels of stored row `source`; they are then listed in
    /// `areas_`.
    bool AreasOn(int source) {
        areas_.clear();
        for (const RasterPlan::Area& a : plan_.areas) {
            if (source >= a.y0 && source < a.y1)
                areas_.push_back(&a);
        }
        return !areas_.empty();
    }

    /// The runs of equal S of a row that crosses power areas, pixel by pixel: each pixel's
    /// level (255 for black in a 1-bit row) takes its S from the last area it lies in, else
    /// from the job's power.
    void AreaRuns(const std::uint8_t* row) {
        const int width = image_.width;
        const auto sOf = [&](int x) -> const Number* {
            const int level = image_.bitsPerPixel == 1 ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255)
                                                       : 255 - row[x];
            const std::array<Number, 256>* power = &plan_.power;
            for (const RasterPlan::Area* a : areas_) {
                if (x >= a->x0 && x < a->x1)
                    power = &a->power;
            }
            return &(*power)[static_cast<std::size_t>(level)];
        };
        int x = 0;
        while (x < width) {
            const Number* s = sOf(x);
            if (s->value == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && sOf(x)->value == s->value)
                ++x;
            runs_.push_back(Run{start, x, s});
        }
    }

    const EngravingView& image_;
    const RasterPlan& plan_;
    std::vector<const RasterPlan::Area*> areas_;
    std::vector<std::uint8_t> bytes_;  ///< one 1-bit row, padded with white to whole words
    std::vector<std::uint64_t> black_;
    std::vector<Run> runs_;
};

/// One burned line: in along the overscan, the runs in scan order, out along the overscan.
void BurnLine(const std::vector<Run>& runs, bool forward, const Number& y, const RasterPlan& plan,
              ProgramBuilder& program) {
    const std::vector<Number>& edges = forward ? plan.forward : plan.reverse;
    const Milli direction = forward ? 1 : -1;
    const Milli overscan = plan.overscan * direction;
    const Number off = Number::Of(0);
    const std::size_t count = runs.size();
    auto run = [&](std::size_t i) -> const Run& { return runs[forward ? i : count - 1 - i]; };
    auto entry = [&](const Run& r) -> const Number& {
        return edges[static_cast<std::size_t>(forward ? r.x0 : r.x1)];
    };
    auto exit = [&](const Run& r) -> const Number& {
        return edges[static_cast<std::size_t>(forward ? r.x1 : r.x0)];
    };

    program.Rapid(Number::Of(entry(run(0)).value - overscan), y);
    program.Feed(entry(run(0)), off);
    for (std::size_t i = 0; i < count; ++i) {
        const Run& r = run(i);
        if (i > 0) {
            const Number& from = exit(run(i - 1));
            const Number& to = entry(r);
            const Milli gap = (to.value - from.value) * direction;
            if (plan.rapidGap > 0 && gap > plan.rapidGap && gap > 2 * plan.overscan) {
                program.Feed(Number::Of(from.value + overscan), off);
                program.Rapid(Number::Of(to.value - overscan), y);
            }
            program.Feed(to, off);
        }
        program.Feed(exit(r), *r.s);
    }
    program.Feed(Number::Of(exit(run(count - 1)).value + overscan), off);
}

/// The state a line leaves: the head beyond its last burn by the overscan, S0 after the
/// overscan (else the last burn's S), F written, in G1.
ProgramState AfterLine(const std::vector<Run>& runs, bool forward, Milli y, const RasterPlan& plan,
                       ProgramState state) {
    const Run& last = forward ? runs.back() : runs.front();
    const Milli exit = forward ? plan.forward[static_cast<std::size_t>(last.x1)].value
                               : plan.reverse[static_cast<std::size_t>(last.x0)].value;
    state.motion = ProgramState::Motion::Feed;
    state.feedWritten = true;
    state.placed = true;
    state.x = exit + (forward ? plan.overscan : -plan.overscan);
    state.y = y;
    state.s = plan.overscan > 0 ? 0 : last.s->value;
    return state;
}

/// Rows of the image a group holds at most: its runs and text stay a few tens of megabytes.
constexpr int kGroupPixels = 2 << 20;
/// Rows of a band of a group, the least (the engine may make them longer).
constexpr int kBandRows = 8;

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

void BurnRows(const EngravingView& image, const RasterPlan& plan, TextBuffer* text,
              ProgramState& state, MoveMeasure& measure) {
    const int groupRows = std::clamp(kGroupPixels / image.width, 1, image.height);
    std::vector<std::vector<Run>> runs(static_cast<std::size_t>(groupRows));
    std::vector<ProgramState> starts(runs.size());
    std::vector<MoveMeasure> measures(runs.size());
    std::vector<TextBuffer> texts(runs.size(), TextBuffer(nullptr));
    std::vector<std::uint64_t> lines(runs.size());
    std::vector<char> forward(runs.size());
    std::uint64_t burned = 0;
    // Scan index i is image row height - 1 - i: the bottom row first.
    for (int group = 0; group < image.height; group += groupRows) {
        const int count = std::min(groupRows, image.height - group);
        ForEachBand(count, kBandRows, [&](RowRange band) {
            RowRuns finder(image, plan);
            for (int r = band.first; r < band.last; ++r)
                runs[r] = finder.Of(image.height - 1 - (group + r));
        });
        // Where each line starts: the state the one before left (cheap, in order).
        for (int r = 0; r < count; ++r) {
            starts[r] = state;
            if (runs[r].empty())
                continue;
            forward[r] = !plan.bidirectional || burned++ % 2 == 0;
            state = AfterLine(runs[r], forward[r], plan.LineY(image.height - 1 - (group + r)), plan,
                              state);
        }
        ForEachBand(count, kBandRows, [&](RowRange band) {
            for (int r = band.first; r < band.last; ++r) {
                measures[r] = MoveMeasure{};
                if (runs[r].empty())
                    continue;
                texts[r].Clear();
                const std::uint64_t before = texts[r].Lines();
                ProgramBuilder program(text ? &texts[r] : nullptr, plan.feed, starts[r]);
                const int y = image.height - 1 - (group + r);
                BurnLine(runs[r], forward[r], Number::Of(plan.LineY(y)), plan, program);
                assert(program.State() ==
                       AfterLine(runs[r], forward[r], plan.LineY(y), plan, starts[r]));
                measures[r] = program.Measure();
                lines[r] = texts[r].Lines() - before;
            }
        });
        for (int r = 0; r < count; ++r) {
            measure.Add(measures[r]);
            if (text && !runs[r].empty())
                text->Append(texts[r].Text(), lines[r]);
        }
    }
}

}  // namespace halvorn
