#include "cli/result_writer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "cli/gcode_output.h"
#include "cli/number_text.h"
#include "cli/readout_line.h"
#include "cli/report_output.h"
#include "engine/imaging/imaging.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

namespace {

bool ImageExists(const Session& session, ImageKind kind) {
    if (kind != ImageKind::Engraved)
        return session.HasImageOf(kind);
    std::error_code error;
    return std::filesystem::is_regular_file(session.TempFilePath(), error);
}

Flips FlipsFor(const Session& session, const CliOptions& options) {
    if (const auto chosen = ChosenFlips(options))
        return *chosen;
    const AppSettings& s = session.WorkingSettings();
    return Flips{s.params.mirrorEnabled != 0 && !s.neverMirror, false};
}

/// The image saved as a file of the --type (PNG without it) in the private temporary folder,
/// then copied to the standard output.
bool WriteToStandardOutput(Session& session, ImageKind kind, const Flips& flips,
                           const CliOptions& options, Console& console) {
    const std::string temp =
        TempFolderPath(session.WorkingSettings()) + "stdout." + options.streamType.value_or("png");
    const SessionResult saved = session.SaveImage(kind, temp, flips.horizontal, flips.vertical);
    bool ok = saved.ok;
    if (!ok) {
        console.Error("-", ResultText(saved, "could not be written"));
    } else {
        std::ifstream in(temp, std::ios::binary);
        console.Out() << in.rdbuf();
        console.Out().flush();
        ok = in.good() || in.eof();
        ok = ok && console.Out().good();
        if (!ok)
            console.Error("-", "the standard output could not be written");
        else
            console.Info(std::string("wrote the ") + ImageKindName(kind) +
                         " image to the standard output");
    }
    std::error_code error;
    std::filesystem::remove(temp, error);
    return ok;
}

/// A BMP whose headers read: "BM", a positive width, a height and a known depth.
bool ReadableBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 30> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size()))
        return false;
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(head[at]) |
               static_cast<std::uint32_t>(head[at + 1]) << 8 |
               static_cast<std::uint32_t>(head[at + 2]) << 16 |
               static_cast<std::uint32_t>(head[at + 3]) << 24;
    };
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto height = static_cast<std::int32_t>(u32(22));
    const int bits = head[28] | head[29] << 8;
    return head[0] == 'B' && head[1] == 'M' && width > 0 && height != 0 &&
           (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32);
}

/// The settings of the final process, for --verbose.
std::string ProcessedText(const ProcessedFacts& p) {
    return p.materialType + " / " + p.material + ", " + p.machineMake + " / " + p.machineModel +
           " at " + std::to_string(p.machineDpi) + " dpi, image " + FormatFloat(p.imageDpi) +
           " dpi, " + std::to_string(p.width) + " x " + std::to_string(p.height) + " pixels";
}

/// A file of the run is complete: kept as written, reported, and recorded in the photo's
/// account with the time since the previous step.
void Wrote(const std::string& kind, const std::string& path, bool isImage, RunState& state,
           Console& console) {
    state.written.insert(CanonicalPath(path));
    console.Info("wrote " + path);
    if (state.report) {
        WrittenFile file = DescribeWrittenFile(kind, path, isImage);
        file.seconds = EndStep(*state.report, console, "save",
                               path + ", " + std::to_string(file.bytes) + " bytes");
        state.report->outputs.push_back(std::move(file));
    }
}

}  // namespace

void WarnAboutMaterialPicture(const AppSettings& settings, const std::string& applicationFolder,
                              Console& console) {
    const MaterialRecord& m = settings.material;
    if (settings.params.simulationEnabled == 0 || settings.params.surfaceSource == 1 ||
        m.imageType != 0 || m.image.empty()) {
        return;
    }
    std::error_code error;
    const std::string path = MaterialPicturePath(applicationFolder, settings, m.image);
    if (!std::filesystem::is_regular_file(path, error)) {
        console.Warning(path,
                        "the material picture is missing; the simulation uses a neutral "
                        "surface");
    } else if (!ReadableBmp(path)) {
        console.Warning(path,
                        "the material picture is damaged; the simulation uses a neutral "
                        "surface");
    }
}

std::string ResultText(const SessionResult& result, const std::string& fallback) {
    if (result.message.Empty())
        return fallback;
    return SessionText(result.message.text) + result.message.detail;
}

std::string ResolutionWarningText(const ResolutionCheck& check, bool storedInFile) {
    return "image " + std::to_string(check.imageDpi) + " dpi" +
           (storedInFile ? "" : " (none stored in the file)") + " vs machine " +
           std::to_string(check.machineDpi) + " dpi; use --size, --dpi or --resize";
}

bool AcceptOutputs(const OutputPlan& plan, bool force, const RunState& state, Console& console) {
    const std::vector<std::string> problems =
        CheckOutputs(plan, state.inputs, state.written, force);
    for (const std::string& problem : problems)
        console.Error({}, problem);
    return problems.empty();
}

bool PrepareOutFolder(const CliOptions& o, Console& console) {
    if (!o.outFolder)
        return true;
    std::error_code error;
    std::filesystem::create_directories(*o.outFolder, error);
    if (!std::filesystem::is_directory(*o.outFolder, error)) {
        console.Error(*o.outFolder, "the output folder cannot be made");
        return false;
    }
    return true;
}

PreviewDemand DemandOf(const CliOptions& options) {
    auto wanted = [&](ImageKind kind) {
        bool asked = options.imagePaths[static_cast<std::size_t>(kind)].has_value();
        if (options.outFolder) {
            for (const FormatRequest& format : options.formats)
                asked = asked || format.kind == kind;
        }
        return asked;
    };
    return PreviewDemand{false, wanted(ImageKind::Simulated) || options.readout,
                         wanted(ImageKind::Original)};
}

void ShowProgress(Session& session, Console& console) {
    session.SetProgressCallback([&console](int percent) { console.Progress().Update(percent); });
}

bool FinishAndWrite(Session& session, const OutputPlan& plan, const CliOptions& options,
                    const std::string& subject, RunState& state, Console& console) {
    const std::string name = std::filesystem::path(subject).filename().string();
    const ResolutionCheck check = session.CheckResolution();
    if (check.mismatch && session.WorkingSettings().showDpiMismatch) {
        ImageInfo info;
        const bool stored =
            options.dpi || (ReadImageInfo(session.ImagePath(), info).Ok() && info.resolutionRead);
        console.Warning(subject, ResolutionWarningText(check, stored));
    }

    console.Progress().Phase(30, 70, name + ": final process");
    const SessionResult processed = session.FinalProcess();
    if (state.report) {
        state.report->processed = DescribeSession(session);
        EndStep(*state.report, console, "finalProcess",
                processed ? ProcessedText(state.report->processed) : std::string());
    }
    if (!processed) {
        console.Error(subject, ResultText(processed, "the final process failed"));
        return false;
    }

    if (options.readout && session.HasImageOf(ImageKind::Simulated)) {
        console.Progress().Clear();
        if (const std::optional<QualityReadout> readout = SessionReadout(session)) {
            // Kept with the images it describes, so that the report page shows it too.
            session.SetReadout(session.PreviewSerial(), *readout);
            console.Info(ReadoutText(*readout, subject));
            if (state.report) {
                state.report->AddSection(
                    "quality", [r = *readout](JsonWriter& json) { WriteReadoutJson(json, r); });
            }
        }
    }

    bool ok = true;
    const Flips flips = FlipsFor(session, options);
    // The saving of the images (their encoding the longest part) fills the rest of the bar.
    const int count = static_cast<int>(plan.images.size()) + (plan.parameters ? 1 : 0) +
                      (plan.session ? 1 : 0) + (plan.report ? 1 : 0) + (plan.gcode ? 1 : 0);
    int done = 0;
    auto nextPart = [&](const std::string& label) {
        console.Progress().Phase(70 + 30 * done / count, 70 + 30 * (done + 1) / count, label);
        ++done;
    };
    for (const PlannedImage& image : plan.images) {
        if (!ImageExists(session, image.kind)) {
            console.Warning(image.path, std::string("not written: this run made no ") +
                                            ImageKindName(image.kind) + " image");
            continue;
        }
        nextPart(name + ": saving " + ImageKindName(image.kind));
        if (image.path == "-") {
            ok = WriteToStandardOutput(session, image.kind, flips, options, console) && ok;
            continue;
        }
        const SessionResult saved =
            session.SaveImage(image.kind, image.path, flips.horizontal, flips.vertical);
        if (!saved) {
            console.Error(image.path, ResultText(saved, "could not be written"));
            ok = false;
            continue;
        }
        Wrote(ImageKindName(image.kind), image.path, true, state, console);
    }
    if (plan.gcode) {
        if (!ImageExists(session, ImageKind::Engraved)) {
            console.Warning(*plan.gcode, "not written: this run made no engraved image");
        } else {
            nextPart(name + ": writing the G-code");
            ok = WriteGcodeOutput(session, *plan.gcode, options, flips.horizontal, flips.vertical,
                                  state, console) &&
                 ok;
        }
    }
    if (plan.parameters) {
        nextPart(name + ": saving parameters");
        const SessionResult exported = session.ExportParameters(*plan.parameters);
        if (!exported) {
            console.Error(*plan.parameters, ResultText(exported, "could not be written"));
            ok = false;
        } else {
            Wrote("parameters", *plan.parameters, false, state, console);
        }
    }
    if (plan.session) {
        nextPart(name + ": saving session");
        const SessionResult saved = session.SaveSession(*plan.session);
        if (!saved) {
            console.Error(*plan.session, ResultText(saved, "could not be written"));
            ok = false;
        } else {
            Wrote("session", *plan.session, false, state, console);
        }
    }
    if (plan.report) {
        nextPart(name + ": writing the report");
        if (const std::string error = WriteReport(session, *plan.report); !error.empty()) {
            console.Error(*plan.report, "could not be written: " + error);
            ok = false;
        } else {
            Wrote("report", *plan.report, false, state, console);
        }
    }
    console.Progress().Done();
    console.Progress().Clear();
    return ok;
}

}  // namespace halvorn::cli
