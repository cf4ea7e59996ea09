#include "cli/advice_output.h"

#include <cstdio>

#include "cli/result_writer.h"
#include "session/core/engraving_advice_text.h"
#include "session/core/session_advice.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

namespace {

/// Sides beyond this many pixels are refused as too large before any arithmetic in int.
constexpr std::uint32_t kLargestSide = 1u << 30;

std::string Number(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

/// The options of process that carry out the advice's recommendation.
std::string ActionOptions(const EngravingAdvice& advice, const CliOptions& o) {
    const ResampleAdvice& a = *advice.Action();
    const std::string dpi = "--dpi " + Number("%.0f", a.dpi);
    if (o.size)
        return "--size " + o.size->text + (o.dpi ? " " + dpi : "");
    const AdviceInput& in = advice.Input();
    if (a.width == static_cast<std::uint32_t>(in.width) &&
        a.height == static_cast<std::uint32_t>(in.height))
        return dpi;
    return "--resize " + std::to_string(a.width) + "x" + std::to_string(a.height) + " " + dpi;
}

void WriteItemFigures(JsonWriter& json, const EngravingAdvice& advice, const AdviceItem& item,
                      SizeUnit unit) {
    const AdviceInput& in = advice.Input();
    const AdviceFigures& f = advice.Figures();
    auto length = [&](const char* key, double inches) {
        json.Key(key);
        json.Float(static_cast<float>(LengthInUnit(inches, unit)));
    };
    auto number = [&](const char* key, double value) {
        json.Key(key);
        json.Float(static_cast<float>(value));
    };
    auto pixels = [&](std::int64_t width, std::int64_t height, double dpi) {
        json.Key("pixelWidth");
        json.Int(width);
        json.Key("pixelHeight");
        json.Int(height);
        number("dpi", dpi);
    };
    switch (item.kind) {
        case AdviceKind::ImageSize:
            length("width", f.imageWidthInches);
            length("height", f.imageHeightInches);
            pixels(in.width, in.height, in.imageDpi > 0.0 ? in.imageDpi : 96.0);
            break;
        case AdviceKind::TargetSize:
            length("width", f.engravedWidthInches);
            length("height", f.engravedHeightInches);
            pixels(f.targetPixels->width, f.targetPixels->height, f.targetPixels->dpi);
            break;
        case AdviceKind::LinesPerPixel:
            number("value", f.linesPerPixel);
            number("machineDpi", in.machineDpi);
            number("imageDpi", in.imageDpi > 0.0 ? in.imageDpi : 96.0);
            break;
        case AdviceKind::SpotPitch:
            number("value", f.spotRatio);
            length("spotSize", in.spotSize);
            length("linePitch", 1.0 / in.machineDpi);
            json.Key("suggestedDpi");
            if (f.suggestedDpi > 0)
                json.Int(f.suggestedDpi);
            else
                json.Null();
            json.Key("suggestedValue");
            if (f.suggestedDpi > 0)
                json.Float(static_cast<float>(f.suggestedRatio));
            else
                json.Null();
            break;
        case AdviceKind::Upsampling:
            number("factor", f.enlargement);
            number("effectiveDpi", f.effectiveDpi);
            number("dpi", f.resampleDpi);
            break;
    }
}

}  // namespace

const char* UnitName(SizeUnit unit) {
    switch (unit) {
        case SizeUnit::Millimetres:
            return "mm";
        case SizeUnit::Centimetres:
            return "cm";
        case SizeUnit::Inches:
        case SizeUnit::Pixels:
            break;
    }
    return "in";
}

bool ResampleToSize(Session& session, const std::string& subject, const CliOptions& o,
                    Console& console) {
    AdviceInput in =
        AdviceInputFor(session.WorkingSettings(), session.ImageWidth(), session.ImageHeight());
    in.target = o.size->size;
    in.resampleDpi = o.dpi.value_or(0.0f);
    const EngravingAdvice advice(in);
    const std::optional<ResampleAdvice>& target = advice.Figures().targetPixels;
    if (!target) {
        console.Error(subject, "--size " + o.size->text +
                                   (advice.Figures().resampleDpi > 0.0
                                        ? ": less than one pixel at the engraver's resolution"
                                        : ": the machine has no resolution; give --dpi"));
        return false;
    }
    if (target->width > kLargestSide || target->height > kLargestSide) {
        console.Error(subject, SessionText(texts::kOutOfMemory));
        return false;
    }
    const SessionResult resampled = session.Resample(static_cast<int>(target->width),
                                                     static_cast<int>(target->height), target->dpi);
    if (!resampled) {
        console.Error(subject, ResultText(resampled, "could not be resampled"));
        return false;
    }
    return true;
}

void ReportAdvice(const Session& session, const std::string& subject, const CliOptions& o,
                  Console& console, PhotoReport* report) {
    const EngravingAdvice advice = SessionAdvice(session);
    const SizeUnit unit = ShownUnit(o.size, session.WorkingSettings().units);
    for (const AdviceItem& item : advice.Items()) {
        // The facts stay in advise and its JSON: a script's results name only what matters.
        if (item.severity == AdviceSeverity::Info)
            continue;
        console.Info("advice: " + subject + ": " + AdviceSeverityName(item.severity) + ": " +
                     OneLine(AdviceItemText(advice, item, unit)));
    }
    if (advice.Action())
        console.Info("advice: " + subject + ": " + OneLine(AdviceActionText(advice, unit)));
    if (report) {
        report->AddSection("advice", [advice, unit](JsonWriter& json) {
            json.BeginObject();
            WriteAdviceJson(json, advice, unit);
            json.EndObject();
        });
    }
}

std::string AdviceLines(const EngravingAdvice& advice, SizeUnit unit, const CliOptions& o) {
    std::string text;
    for (const AdviceItem& item : advice.Items()) {
        text += std::string(AdviceSeverityName(item.severity)) + ": " +
                OneLine(AdviceItemText(advice, item, unit)) + "\n";
    }
    if (advice.Action()) {
        text += OneLine(AdviceActionText(advice, unit)) + "\n";
        text += "process does it with: " + ActionOptions(advice, o) + "\n";
    }
    return text;
}

void WriteAdviceJson(JsonWriter& json, const EngravingAdvice& advice, SizeUnit unit) {
    json.Key("unit");
    json.String(UnitName(unit));
    json.Key("items");
    json.BeginArray();
    for (const AdviceItem& item : advice.Items()) {
        json.BeginObject();
        json.Key("kind");
        json.String(AdviceKindName(item.kind));
        json.Key("severity");
        json.String(AdviceSeverityName(item.severity));
        json.Key("text");
        json.String(AdviceItemText(advice, item, unit));
        WriteItemFigures(json, advice, item, unit);
        json.EndObject();
    }
    json.EndArray();
    json.Key("recommendation");
    const std::optional<ResampleAdvice>& action = advice.Action();
    if (!action) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("width");
    json.Int(action->width);
    json.Key("height");
    json.Int(action->height);
    json.Key("dpi");
    json.Float(static_cast<float>(action->dpi));
    json.Key("text");
    json.String(AdviceActionText(advice, unit));
    json.EndObject();
}

}  // namespace halvorn::cli
