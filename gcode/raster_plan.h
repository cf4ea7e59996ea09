#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gcode/gcode_writer.h"
#include "gcode/program_builder.h"

namespace halvorn {

/// The numbers of one job that every line uses, worked out once: where the pixel edges lie,
/// where each line lies, and which S each power level gets.
struct RasterPlan {
    int width = 0;
    int height = 0;
    std::vector<Number> forward;  ///< X of pixel edges 0..width on left-to-right lines
    std::vector<Number> reverse;  ///< the same on right-to-left lines (scan offset added)
    double originX = 0.0;         ///< mm: where the image's lower-left corner lies
    double originY = 0.0;
    double pitchX = 0.0;  ///< mm
    double pitchY = 0.0;
    Milli overscan = 0;
    Milli rapidGap = 0;  ///< 0: gaps are never crossed with G0
    bool bidirectional = true;
    /// S (thousandths) per power level; level 0 is 0. The 1-bit image uses 0 and 255.
    std::array<Number, 256> power{};
    Milli fullS = 0;  ///< S of full power for this job
    /// A power area clipped to the image (rows and columns of the view as it holds them) with
    /// its S per power level and of full power.
    struct Area {
        int x0 = 0;
        int x1 = 0;
        int y0 = 0;
        int y1 = 0;
        std::array<Number, 256> power{};
        Milli fullS = 0;
        double powerPercent = 0.0;  ///< clamped to 0..100
    };
    std::vector<Area> areas;  ///< the job's power areas that hold pixels, in the job's order
    Milli maxS = 0;           ///< the machine's largest S as S is written
    Milli feed = 0;           ///< F, thousandths of mm/min

    /// Y of image row y (0 = top).
    Milli LineY(int y) const;
};

/// The plan of a job; an error (with nothing planned) when the job cannot be written.
GcodeResult PlanRaster(const GcodeJob& job, RasterPlan& plan);

/// Every burned line of the image as moves, the bottom row first, going on from `state`
/// (which then holds the state after the last line) and adding to `measure`; the text goes to
/// `text` unless it is null. The lines are made on the engine's threads in groups of rows; the
/// text and the measure are the same for every number of threads.
void BurnRows(const EngravingView& image, const RasterPlan& plan, TextBuffer* text,
              ProgramState& state, MoveMeasure& measure);

}  // namespace halvorn
