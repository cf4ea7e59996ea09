#include <cmath>
#include <filesystem>

#include "cli/advice_output.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/machine_choice.h"
#include "cli/program_start.h"
#include "engine/imaging/imaging.h"
#include "session/core/session_result.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

namespace {

/// The photo's header as opening reads it: its pixels, and its resolution rounded to whole dots
/// per inch, 96 when the file gives none. False, reported, when it is no image.
bool ReadPhoto(const std::string& photo, ImageInfo& info, Console& console) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(photo, error)) {
        console.Error(photo,
                      std::filesystem::exists(photo, error) ? "is not a file" : "no such file");
        return false;
    }
    const ImagingResult read = ReadImageInfo(photo, info);
    if (read.error == ImagingError::TooLarge) {
        console.Error(photo, SessionText(texts::kOutOfMemory));
        return false;
    }
    if (!read.Ok()) {
        console.Error(photo, "cannot be read as an image");
        return false;
    }
    info.dpiX = std::round(info.dpiX);
    if (info.dpiX == 0.0)
        info.dpiX = 96.0;
    return true;
}

void WriteJson(const std::string& photo, const AppSettings& settings, const EngravingAdvice& advice,
               SizeUnit unit, Console& console) {
    const AdviceInput& in = advice.Input();
    JsonWriter json;
    json.BeginObject();
    json.Key("photo");
    json.String(photo);
    json.Key("width");
    json.Int(in.width);
    json.Key("height");
    json.Int(in.height);
    json.Key("imageDpi");
    json.Float(static_cast<float>(in.imageDpi));
    json.Key("machine");
    json.BeginObject();
    json.Key("make");
    json.String(settings.machineName);
    json.Key("model");
    json.String(settings.model.name);
    json.Key("dpi");
    json.Float(static_cast<float>(in.machineDpi));
    json.Key("spotSize");
    json.Float(static_cast<float>(in.spotSize));
    json.Key("resolutions");
    json.BeginArray(true);
    for (const int dpi : in.resolutions)
        json.Int(dpi);
    json.EndArray();
    json.EndObject();
    WriteAdviceJson(json, advice, unit);
    json.EndObject();
    console.Out() << json.Text();
}

}  // namespace

int RunAdvise(const CliOptions& o, Console& console) {
    const std::string& photo = o.inputs.front();
    ImageInfo info;
    if (!ReadPhoto(photo, info, console))
        return 1;
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;
    AppSettings settings = program.settings;
    if (!ChooseMachine(o, program, settings, console))
        return 2;
    // As process would engrave it: --dpi is the image's resolution and the one to resample to.
    settings.params.imageDpiX = static_cast<float>(o.dpi ? *o.dpi : info.dpiX);
    AdviceInput in = AdviceInputFor(settings, info.width, info.height);
    if (o.size)
        in.target = o.size->size;
    in.resampleDpi = o.dpi.value_or(0.0f);
    const EngravingAdvice advice(in);
    const SizeUnit unit = ShownUnit(o.size, settings.units);
    if (o.json) {
        WriteJson(photo, settings, advice, unit, console);
        return 0;
    }
    char machine[64];
    std::snprintf(machine, sizeof machine, "%.0f dpi", in.machineDpi);
    console.Out() << photo << ": " << in.width << " x " << in.height << " pixels at "
                  << static_cast<long long>(std::llround(in.imageDpi)) << " dpi; "
                  << settings.machineName << ": " << settings.model.name << " at " << machine
                  << "\n"
                  << AdviceLines(advice, unit, o);
    return 0;
}

}  // namespace halvorn::cli
