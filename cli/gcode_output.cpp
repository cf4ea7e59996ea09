#include "cli/gcode_output.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cli/option_values.h"
#include "cli/output_plan.h"
#include "cli/photo_report.h"
#include "documents/app_folders.h"
#include "documents/text_values.h"
#include "gcode/gcode_job.h"
#include "gcode/gcode_settings_file.h"
#include "session/core/session_result.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

namespace {

std::string Millimetres(double value) {
    return FormatReal(value, 1);
}

/// The settings of the session's machine, reported when the file cannot be trusted.
GcodeSettings MachineSettings(const AppSettings& working, Console& console) {
    const std::string path = GetUserDataFolder() + std::string(kGcodeSettingsFileName);
    const GcodeSettingsRead read = ReadGcodeSettings(path, working.machineName, working.model.name,
                                                     DefaultGcodeSettings(working.model));
    if (read.status == GcodeSettingsRead::Status::Damaged) {
        console.Warning(path, "cannot be read as G-code settings; the default settings are used");
    } else {
        for (const std::string& field : read.damagedFields)
            console.Warning(path, "the value of " + field + " for " + working.machineName + ", " +
                                      working.model.name + " is not valid; its default is used");
    }
    return read.settings;
}

}  // namespace

std::string ParseGcodePath(CliOptions& o, std::string_view value) {
    if (value.empty())
        return "--gcode needs a file name (or - for the standard output)";
    return SetOnce(o.gcodePath, std::string(value), "--gcode");
}

std::string ParseGcodeSet(CliOptions& o, std::string_view value) {
    const std::size_t equals = value.find('=');
    const std::string key(value.substr(0, equals));
    const GcodeField* field = FindGcodeField(key);
    if (equals == std::string_view::npos || !field) {
        std::string keys;
        for (const GcodeField& f : GcodeFields())
            keys += (keys.empty() ? "" : ", ") + std::string(f.key);
        return "--gcode-set: '" + std::string(value) + "' is not KEY=VALUE with a key of " + keys;
    }
    GcodeSettings scratch;
    if (std::string error = SetGcodeValue(scratch, *field, value.substr(equals + 1));
        !error.empty())
        return "--gcode-set: " + error;
    o.gcodeSettings.emplace_back(key, std::string(value.substr(equals + 1)));
    return {};
}

std::string CheckGcodeCombinations(const CliOptions& o) {
    if (!o.gcodeSettings.empty() && !o.gcodePath)
        return "--gcode-set needs --gcode";
    if (!o.gcodePath)
        return {};
    if (o.inputs.size() > 1)
        return "--gcode takes one photo";
    if (*o.gcodePath == "-") {
        for (const auto& image : o.imagePaths) {
            if (image && *image == "-")
                return "--gcode -: the standard output takes one file, and an image goes there";
        }
    }
    return {};
}

std::string EstimateText(const GcodeEstimate& e) {
    std::string text = "job about " + JobTimeText(e.seconds);
    text += e.burn.empty ? ", burns nothing"
                         : ", burns " + Millimetres(e.burn.Width()) + " x " +
                               Millimetres(e.burn.Height()) + " mm";
    text += ", head " + Millimetres(e.head.Width()) + " x " + Millimetres(e.head.Height()) + " mm";
    text += ", " + FormatReal(e.bytes / 1e6, 2) + " MB, " +
            FormatReal(e.BytesPerMegapixel() / 1e6, 2) + " MB per megapixel";
    return text;
}

namespace {

void WriteExtentJson(JsonWriter& json, const GcodeExtent& extent) {
    if (extent.empty) {
        json.Null();
        return;
    }
    json.BeginObject();
    for (const auto& [key, value] : {std::pair{"minX", extent.minX},
                                     {"maxX", extent.maxX},
                                     {"minY", extent.minY},
                                     {"maxY", extent.maxY}}) {
        json.Key(key);
        json.Float(static_cast<float>(value));
    }
    json.EndObject();
}

/// The program in the photo's account: an output "gcode" (unless it went to the standard
/// output) and the section "gcode" with the estimate, lengths in millimetres.
void RecordGcode(PhotoReport& report, const std::string& path, bool toStream,
                 const GcodeEstimate& e, Console& console) {
    if (!toStream) {
        WrittenFile file = DescribeWrittenFile("gcode", path, false);
        file.format = "gcode";
        file.seconds = EndStep(report, console, "save", path);
        report.outputs.push_back(std::move(file));
    }
    report.AddSection("gcode", [e](JsonWriter& json) {
        json.BeginObject();
        json.Key("seconds");
        json.Float(static_cast<float>(e.seconds));
        json.Key("feedMm");
        json.Float(static_cast<float>(e.feedMm));
        json.Key("burnMm");
        json.Float(static_cast<float>(e.burnMm));
        json.Key("rapidMm");
        json.Float(static_cast<float>(e.rapidMm));
        json.Key("burnMoves");
        json.Int(static_cast<std::int64_t>(e.burnMoves));
        json.Key("head");
        WriteExtentJson(json, e.head);
        json.Key("burn");
        WriteExtentJson(json, e.burn);
        json.Key("bytes");
        json.Int(static_cast<std::int64_t>(e.bytes));
        json.Key("bytesPerMegapixel");
        json.Float(static_cast<float>(e.BytesPerMegapixel()));
        json.EndObject();
    });
}

}  // namespace

bool WriteGcodeOutput(const Session& session, const std::string& path, const CliOptions& o,
                      bool flipHorizontal, bool flipVertical, RunState& state, Console& console) {
    const AppSettings& working = session.WorkingSettings();
    GcodeSettings settings = MachineSettings(working, console);
    for (const auto& [key, value] : o.gcodeSettings)
        SetGcodeValue(settings, *FindGcodeField(key), value);  // each checked when read
    if (const std::string why = CheckGcodeSettings(settings); !why.empty()) {
        console.Error("--gcode-set", why);
        return false;
    }
    EngravedFile engraved;
    if (!engraved.Load(session.TempFilePath())) {
        console.Error(path,
                      SessionText(GcodeResult{GcodeError::NoImage, {}, {}, {}}.MessageText()));
        return false;
    }
    const GcodeJob job =
        MakeGcodeJob(working, settings, engraved.View(flipHorizontal, flipVertical),
                     session.ImagePath(), LocalTimeText());
    const bool toStream = path == "-";
    const GcodeResult result =
        toStream ? WriteGcode(job, console.Out()) : WriteGcodeFile(job, path);
    if (!result) {
        const std::string reason = result.reason.empty()
                                       ? std::string()
                                       : SessionText(texts::kReasonLabel) + result.reason;
        console.Error(toStream ? "-" : path,
                      SessionText(result.MessageText()) + result.detail + reason);
        return false;
    }
    if (!toStream)
        state.written.insert(CanonicalPath(path));
    if (state.report)
        RecordGcode(*state.report, path, toStream, result.estimate, console);
    console.Info(
        (toStream ? std::string("wrote the G-code to the standard output") : "wrote " + path) +
        " (" + EstimateText(result.estimate) + ")");
    return true;
}

}  // namespace halvorn::cli
