#include "gcode/gcode_writer.h"

#include <algorithm>
#include <cmath>

#include "documents/atomic_file.h"
#include "documents/text_values.h"
#include "gcode/gcode_texts.h"
#include "gcode/program_builder.h"
#include "gcode/raster_plan.h"

namespace halvorn {

namespace {

/// The longest line: GRBL's line buffer holds 80 characters, senders may add their own.
constexpr std::size_t kLineLimit = 70;
constexpr std::string_view kCommentStart = "; ";

std::string MilliText(Milli value) {
    char text[24];
    return std::string(text, AppendMilli(text, value));
}

/// A length, percentage or S in the notes: three decimals at most.
std::string Decimal(double value) {
    return MilliText(ToMilli(value));
}

void Comment(ProgramBuilder& program, std::string_view text) {
    program.Line(std::string(kCommentStart) + CommentText(text, kLineLimit - kCommentStart.size()));
}

std::string OriginName(GcodeOrigin origin) {
    switch (origin) {
        case GcodeOrigin::LowerLeft:
            return "lower left";
        case GcodeOrigin::UpperLeft:
            return "upper left";
        case GcodeOrigin::Centre:
            break;
    }
    return "centre";
}

void WriteHeader(const GcodeJob& job, const RasterPlan& plan, ProgramBuilder& program) {
    for (const std::string& note : job.notes)
        Comment(program, note);
    const GcodeSettings& s = job.settings;
    const std::string dpi =
        job.dpiX == job.dpiY ? Decimal(job.dpiX) : Decimal(job.dpiX) + " x " + Decimal(job.dpiY);
    Comment(program, "Size: " + Decimal(plan.width * plan.pitchX) + " x " +
                         Decimal(plan.height * plan.pitchY) + " mm, " + std::to_string(plan.width) +
                         " x " + std::to_string(plan.height) + " pixels at " + dpi + " dpi");
    const bool dynamic = s.powerMode == LaserPowerMode::Dynamic;
    Comment(program, "Power " + Decimal(std::clamp(job.powerPercent, 0.0, 100.0)) + "% = S" +
                         MilliText(plan.fullS) + " of S" + Decimal(s.maxS) +
                         (dynamic ? " (M4 dynamic)" : " (M3 constant)") + ", speed " +
                         Decimal(std::clamp(job.speedPercent, 0.0, 100.0)) + "% = F" +
                         MilliText(plan.feed));
    for (const RasterPlan::Area& area : plan.areas) {
        Comment(program, "Pixels " + std::to_string(area.x0) + "-" + std::to_string(area.x1 - 1) +
                             ", rows " + std::to_string(area.y0) + "-" +
                             std::to_string(area.y1 - 1) + ": power " + Decimal(area.powerPercent) +
                             "% = S" + MilliText(area.fullS));
    }
    if (job.image.bitsPerPixel == 8)
        Comment(program, "Grey power, no burn below S" + Decimal(s.minS));
    Comment(program, "Origin " + OriginName(s.origin) + ", " +
                         (s.bidirectional ? "bidirectional" : "unidirectional") + ", overscan " +
                         Decimal(s.overscanMm) + " mm" +
                         (s.bidirectional ? ", scan offset " + Decimal(s.scanOffsetMm) + " mm"
                                          : std::string()));
    Comment(program, "For GRBL 1.1 in laser mode ($32=1)");
    program.Line("G21 G90");
    program.Line(dynamic ? "M4 S0" : "M3 S0");
    program.SetSpindle(0);
    if (s.airAssist)
        program.Line("M8");
}

void WriteFooter(const GcodeJob& job, ProgramBuilder& program) {
    program.Line("M5");
    if (job.settings.airAssist)
        program.Line("M9");
    program.Rapid(Number::Of(0), Number::Of(0), true);
}

double Megapixels(const EngravingView& image) {
    return static_cast<double>(image.width) * image.height / 1e6;
}

/// The sink of a file that replaces its target when complete.
class AtomicFileSink : public GcodeSink {
  public:
    explicit AtomicFileSink(AtomicFileWriter& writer) : writer_(writer) {}
    bool Write(std::string_view bytes) override { return writer_.Write(bytes); }

  private:
    AtomicFileWriter& writer_;
};

class StreamSink : public GcodeSink {
  public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    bool Write(std::string_view bytes) override {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return out_.good();
    }

  private:
    std::ostream& out_;
};

}  // namespace

int GcodeResult::MessageText() const {
    switch (error) {
        case GcodeError::None:
            return 0;
        case GcodeError::NoImage:
            return gcode_texts::kNoEngraving;
        case GcodeError::Resolution:
            return gcode_texts::kResolution;
        case GcodeError::NoFeed:
            return gcode_texts::kNoFeed;
        case GcodeError::Settings:
            return gcode_texts::kSettingsUnusable;
        case GcodeError::WriteFailed:
            break;
    }
    return gcode_texts::kWriteFailed;
}

GcodeResult WriteGcode(const GcodeJob& job, GcodeSink& sink) {
    RasterPlan plan;
    GcodeResult result = PlanRaster(job, plan);
    if (!result)
        return result;
    TextBuffer text(&sink);
    ProgramBuilder header(&text, plan.feed);
    WriteHeader(job, plan, header);
    ProgramState state = header.State();
    MoveMeasure measure;
    measure.head.Add(0, 0);  // the head is taken to start at the origin
    BurnRows(job.image, plan, &text, state, measure);
    ProgramBuilder footer(&text, plan.feed, state);
    WriteFooter(job, footer);
    measure.Add(footer.Measure());
    const double megapixels = Megapixels(job.image);
    Comment(footer, std::to_string(text.Bytes()) + " bytes, " +
                        FormatReal(text.Bytes() / 1e6 / megapixels, 2) + " MB per megapixel");
    text.Flush();
    result.estimate = measure.Estimate(plan.feed, job.settings.rapidRateMmPerMin);
    result.estimate.lines = text.Lines();
    result.estimate.bytes = text.Bytes();
    result.estimate.megapixels = megapixels;
    if (!text.Ok())
        result.error = GcodeError::WriteFailed;
    return result;
}

GcodeResult WriteGcode(const GcodeJob& job, std::ostream& out) {
    StreamSink sink(out);
    GcodeResult result = WriteGcode(job, sink);
    if (result) {
        out.flush();
        if (!out.good())
            result.error = GcodeError::WriteFailed;
    }
    if (result.error == GcodeError::WriteFailed)
        result.detail.assign(
            1, '-');  // (not = "-": GCC 12 at -O3 warns wrongly of an overlapping copy)
    return result;
}

GcodeResult WriteGcodeFile(const GcodeJob& job, const std::string& path) {
    RasterPlan plan;
    if (GcodeResult checked = PlanRaster(job, plan); !checked)
        return checked;  // nothing is opened for a job that cannot be written
    AtomicFileWriter writer;
    GcodeResult result;
    if (writer.Open(path)) {
        AtomicFileSink sink(writer);
        result = WriteGcode(job, sink);
        if (result && !writer.Commit())
            result.error = GcodeError::WriteFailed;
    } else {
        result.error = GcodeError::WriteFailed;
    }
    if (result.error == GcodeError::WriteFailed) {
        result.detail = path;
        result.reason = writer.Failure().Text();
    }
    return result;
}

GcodeResult EstimateGcode(const GcodeJob& job) {
    RasterPlan plan;
    GcodeResult result = PlanRaster(job, plan);
    if (!result)
        return result;
    ProgramState state;
    MoveMeasure measure;
    measure.head.Add(0, 0);
    BurnRows(job.image, plan, nullptr, state, measure);
    ProgramBuilder footer(nullptr, plan.feed, state);
    WriteFooter(job, footer);
    measure.Add(footer.Measure());
    result.estimate = measure.Estimate(plan.feed, job.settings.rapidRateMmPerMin);
    result.estimate.megapixels = Megapixels(job.image);
    return result;
}

std::string CommentText(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xC0) {
            // One character of several bytes: its continuation bytes go with it.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
            out += '_';
        } else if (c == '\t') {
            out += ' ';
        } else if (c < 0x20 || c > 0x7E || c == '!' || c == '?' || c == '~') {
            out += '_';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace halvorn
