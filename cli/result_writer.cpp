#include "cli/result_writer.h"

#include <filesystem>

#include "cli/report_output.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

namespace {

constexpr int kMismatchText = 40774;
constexpr int kMismatchAdvice = 40775;

/// `format` with its first two "%d" replaced by the numbers; nothing else is interpreted.
std::string FillTwoNumbers(std::string format, int first, int second) {
    for (const int value : {first, second}) {
        const auto at = format.find("%d");
        if (at == std::string::npos)
            break;
        format.replace(at, 2, std::to_string(value));
    }
    return format;
}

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

}  // namespace

std::string ResultText(const SessionResult& result, const std::string& fallback) {
    if (result.message.Empty())
        return fallback;
    return SessionText(result.message.text) + result.message.detail;
}

std::string ResolutionWarningText(const ResolutionCheck& check) {
    return FillTwoNumbers(SessionText(kMismatchText), check.imageDpi, check.machineDpi) + " " +
           SessionText(kMismatchAdvice);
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
    return PreviewDemand{false, wanted(ImageKind::Simulated), wanted(ImageKind::Original)};
}

void ShowProgress(Session& session, Console& console) {
    session.SetProgressCallback([&console](int percent) { console.Progress().Update(percent); });
}

bool FinishAndWrite(Session& session, const OutputPlan& plan, const CliOptions& options,
                    const std::string& subject, RunState& state, Console& console) {
    const std::string name = std::filesystem::path(subject).filename().string();
    const ResolutionCheck check = session.CheckResolution();
    if (check.mismatch && session.WorkingSettings().showDpiMismatch)
        console.Warning(subject, ResolutionWarningText(check));

    console.Progress().Start(name + ": final process");
    if (const SessionResult processed = session.FinalProcess(); !processed) {
        console.Error(subject, ResultText(processed, "the final process failed"));
        return false;
    }

    bool ok = true;
    const Flips flips = FlipsFor(session, options);
    for (const PlannedImage& image : plan.images) {
        if (!ImageExists(session, image.kind)) {
            console.Warning(image.path, std::string("not written: this run made no ") +
                                            ImageKindName(image.kind) + " image");
            continue;
        }
        console.Progress().Start(name + ": saving the " + ImageKindName(image.kind) + " image");
        const SessionResult saved =
            session.SaveImage(image.kind, image.path, flips.horizontal, flips.vertical);
        if (!saved) {
            console.Error(image.path, ResultText(saved, "could not be written"));
            ok = false;
            continue;
        }
        state.written.insert(CanonicalPath(image.path));
        console.Info("wrote " + image.path);
    }
    if (plan.parameters) {
        const SessionResult exported = session.ExportParameters(*plan.parameters);
        if (!exported) {
            console.Error(*plan.parameters, ResultText(exported, "could not be written"));
            ok = false;
        } else {
            state.written.insert(CanonicalPath(*plan.parameters));
            console.Info("wrote " + *plan.parameters);
        }
    }
    if (plan.report) {
        console.Progress().Start(name + ": writing the report");
        if (const std::string error = WriteReport(session, *plan.report); !error.empty()) {
            console.Error(*plan.report, "could not be written: " + error);
            ok = false;
        } else {
            state.written.insert(CanonicalPath(*plan.report));
            console.Info("wrote " + *plan.report);
        }
    }
    console.Progress().Clear();
    return ok;
}

}  // namespace halvorn::cli
