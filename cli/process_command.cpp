#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <vector>

#include "cli/advice_output.h"
#include "cli/commands.h"
#include "cli/image_type.h"
#include "cli/machine_choice.h"
#include "cli/number_text.h"
#include "cli/photo_report.h"
#include "cli/program_start.h"
#include "cli/result_writer.h"
#include "documents/machine_library.h"
#include "documents/material_library.h"
#include "documents/message_value.h"
#include "documents/parameter_file.h"
#include "session/core/background_removal.h"
#include "session/core/parameter_panel_logic.h"
#include "session/core/session_text.h"

namespace halvorn::cli {

namespace {

/// `text` cut for a message, in single quotes. Appended to a string rather than added to a
/// literal: GCC 12 at -O3 warns (wrongly) of an overlapping copy in "'" + std::string&&.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    quoted.append(CutForMessage(text)).append("'");
    return quoted;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

std::size_t EditDistance(const std::string& a, const std::string& b) {
    // Levenshtein distance on the lower-cased bytes, one row at a time.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> ClosestNames(const std::string& wanted, std::vector<std::string> names,
                                      std::size_t count) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::stable_sort(names.begin(), names.end(), [&](const std::string& x, const std::string& y) {
        return EditDistance(wanted, x) < EditDistance(wanted, y);
    });
    if (names.size() > count)
        names.resize(count);
    return names;
}

bool ChooseMaterial(const CliOptions& o, const StartedProgram& program, AppSettings& settings,
                    Console& console) {
    if (!o.material)
        return true;
    const std::vector<MaterialRecord> materials =
        ListMaterials(program.MaterialLibrary(), MaterialFilter::Working);
    // An exact match first, else one that differs only in letter case.
    for (const bool exact : {true, false}) {
        for (const MaterialRecord& m : materials) {
            const bool named =
                exact ? m.name == *o.material : SameIgnoringCase(m.name, *o.material);
            const bool typed =
                !o.materialType ||
                (exact ? m.type == *o.materialType : SameIgnoringCase(m.type, *o.materialType));
            if (named && typed) {
                settings.material = m;
                MaterialParameters(m, settings.params);
                settings.params.machineDpi = static_cast<float>(settings.model.dpi);
                return true;
            }
        }
    }
    std::string what = Quoted(*o.material);
    if (o.materialType)
        what += " of type " + Quoted(*o.materialType);
    std::vector<std::string> names;
    for (const MaterialRecord& m : materials)
        names.push_back(m.name);
    std::string closest;
    for (const std::string& name : ClosestNames(*o.material, names, 3))
        closest += (closest.empty() ? "" : ", ") + Quoted(name);
    console.Error("--material", what + " is no material of " + program.MaterialLibrary() +
                                    (closest.empty() ? "" : "; the closest: " + closest) +
                                    " (halvorn-cli materials lists them)");
    return false;
}

bool ChooseMachine(const CliOptions& o, const StartedProgram& program, AppSettings& settings,
                   Console& console) {
    if (!o.machineMake)
        return true;
    MachineModel model;
    const std::string library = program.MachineLibrary();
    if (FindMachineModel(library, *o.machineMake, false, *o.machineModel, model) ||
        FindMachineModel(library, *o.machineMake, true, *o.machineModel, model)) {
        settings.machineName = *o.machineMake;
        settings.model = model;
        settings.params.machineDpi = static_cast<float>(model.dpi);
        return true;
    }
    console.Error("--machine", "'" + *o.machineMake + "' with the model '" + *o.machineModel +
                                   "' is not in " + library + " (halvorn-cli machines lists them)");
    return false;
}

namespace {

/// The steps after opening, in order: --resize, --params, --dpi, --set, --size.
bool AdjustSession(Session& session, const std::string& subject, const CliOptions& o,
                   Console& console) {
    if (o.resize) {
        const float dpi = o.dpi.value_or(session.WorkingSettings().params.imageDpiX);
        const ImageSize size = o.resize->For(session.ImageWidth(), session.ImageHeight());
        const SessionResult resampled = session.Resample(size.width, size.height, dpi);
        if (!resampled) {
            console.Error(subject, ResultText(resampled, "could not be resampled"));
            return false;
        }
    }
    if (o.paramsFile) {
        const SessionResult imported = session.ImportParameters(*o.paramsFile);
        if (!imported) {
            console.Error(*o.paramsFile, ResultText(imported, "could not be read"));
            return false;
        }
        ReloadThroughPanel(session);
    }
    ProcessParameters& params = session.MutableWorkingSettings().params;
    const int polarity = params.polarity;
    if (o.dpi) {
        params.imageDpiX = *o.dpi;
        params.imageDpiY = *o.dpi;
    }
    for (const FieldAssignment& assignment : o.assignments) {
        // Checked when the options were read; a failure here would be a programmer error.
        if (const FieldResult set = ApplyAssignment(assignment, params); !set.ok) {
            console.Error("--set", set.error);
            return false;
        }
    }
    if (params.polarity != polarity)
        session.RebuildBaseGray(params.polarity);
    if (o.size)
        return ResampleToSize(session, subject, o, console);
    if (o.dpi || !o.assignments.empty())
        session.RegeneratePreviews();
    return true;
}

/// The most the standard input may hold: as much as the largest pixel buffer the program
/// takes (2 GB), which no photo's file reaches.
constexpr std::uint64_t kMaxStandardInputBytes = std::uint64_t{1} << 31;
/// The bytes ImageTypeOf looks at.
constexpr std::size_t kTypeBytes = 64;

/// Copies the standard input into `fd` a piece at a time, never more than the limit. Empty
/// on success, else what went wrong; `head` gets the first bytes.
std::string CopyStandardInput(int fd, std::vector<std::uint8_t>& head, std::uint64_t& total) {
    std::vector<char> piece(std::size_t{1} << 20);
    total = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::string("the standard input cannot be read: ") + std::strerror(errno);
        if (got == 0)
            return {};
        total += static_cast<std::uint64_t>(got);
        if (total >= kMaxStandardInputBytes)
            return "the standard input reaches 2 GB, more than any photo the program can hold";
        const std::size_t wanted =
            std::min(kTypeBytes - std::min(kTypeBytes, head.size()), static_cast<std::size_t>(got));
        head.insert(head.end(), piece.data(), piece.data() + wanted);
        for (ssize_t done = 0; done < got;) {
            const ssize_t written =
                ::write(fd, piece.data() + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return std::string("cannot be kept: ") + std::strerror(written < 0 ? errno : EIO);
            done += written;
        }
    }
}

/// The photo on the standard input, kept as a file "stdin.<type>" in the private temporary
/// folder (the type from its first bytes, for the decoder and the output names), read a piece
/// at a time up to the limit. Empty when nothing could be read or kept.
std::string ReadStandardInput(const StartedProgram& program, Console& console) {
    const std::string kept = program.tempFolder.Path() + "stdin";
    const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        console.Error("-",
                      "the standard input cannot be kept in " + kept + ": " + std::strerror(errno));
        return {};
    }
    std::vector<std::uint8_t> head;
    std::uint64_t total = 0;
    std::string problem = CopyStandardInput(fd, head, total);
    if (::close(fd) != 0 && problem.empty())
        problem = std::string("cannot be kept: ") + std::strerror(errno);
    if (problem.empty() && total == 0)
        problem = "the standard input is empty";
    std::error_code error;
    if (!problem.empty()) {
        std::filesystem::remove(kept, error);
        console.Error("-", problem.rfind("cannot be kept", 0) == 0
                               ? "the standard input " + problem + " (" + kept + ")"
                               : problem);
        return {};
    }
    const ImageType type = ImageTypeOf(head);
    const std::string path = kept + "." + std::string(type.extension);
    std::filesystem::rename(kept, path, error);
    if (error) {
        console.Error("-", "the standard input cannot be kept in " + path + ": " + error.message());
        return {};
    }
    return path;
}

/// Why a photo path cannot be processed: "no such file", or that it is no regular file (a
/// pipe or a device is never opened as a photo); empty when it names a regular file.
std::string PhotoPathProblem(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        return {};
    if (std::filesystem::exists(path, error))
        return "cannot be read as an image: it is not a regular file";
    return "no such file";
}

/// The photo as read, for --verbose: "600 x 400 pixels, 24 bits per pixel, 96 x 96 dpi".
std::string InputText(const InputFacts& input) {
    if (!input.read)
        return {};
    return std::to_string(input.width) + " x " + std::to_string(input.height) + " pixels, " +
           std::to_string(input.bitsPerPixel) + " bits per pixel, " +
           FormatFloat(static_cast<float>(input.dpiX)) + " x " +
           FormatFloat(static_cast<float>(input.dpiY)) + " dpi" +
           (input.resolutionRead ? "" : ", none stored in the file");
}

bool ProcessPhotoOrThrow(const std::string& photo, const AppSettings& settings,
                         const StartedProgram& program, const CliOptions& o, RunState& state,
                         Console& console, const std::string& shown) {
    std::error_code error;
    const std::string path = std::filesystem::absolute(photo, error).lexically_normal().string();
    if (const std::string problem = PhotoPathProblem(path); !problem.empty()) {
        console.Error(shown, problem);
        return false;
    }
    PhotoReport* report = state.report;
    if (report) {
        report->path = shown == "-" ? std::string() : path;
        report->input = ReadInputFacts(path);
    }
    const OutputPlan plan = PlanOutputs(o, path, settings);
    if (!AcceptOutputs(plan, o.force, state, console))
        return false;

    Session session(settings, program.folders.applicationFolder);
    session.SetSurfaceSeed(o.seed);
    session.SetPreviewDemand(DemandOf(o));
    ShowProgress(session, console);
    const std::string name = std::filesystem::path(path).filename().string();
    console.Progress().Start(name + ": opening");
    console.Progress().Phase(0, 20);
    OpenOptions open;
    open.materialDefaults = o.materialDefaults;
    open.autoLevels = o.autoLevels;
    auto endStep = [&](const char* step, const std::string& detail = {}) {
        if (report)
            EndStep(*report, console, step, detail);
    };
    const SessionResult opened = session.OpenImage(path, OpenMode::Fresh, open);
    endStep("open", report ? InputText(report->input) : std::string());
    if (!opened) {
        // The line names the photo already; the session's texts name it again.
        const bool gone = opened.message.text == texts::kNoSuchFile;
        const bool unreadable =
            opened.message.Empty() || gone || opened.message.text == texts::kCannotReadImage;
        console.Error(shown, unreadable ? (gone ? "no such file" : "cannot be read as an image")
                                        : ResultText(opened, {}));
        return false;
    }
    ReloadThroughPanel(session);
    if (o.removeBackground) {
        console.Progress().Phase(20, 25, name + ": removing the background");
        const BackgroundRemovalFiles files = DefaultBackgroundRemovalFiles(session.AppFolder());
        const SessionResult removed = session.RemoveBackground(files.model, files.runtime);
        endStep("backgroundRemoval");
        if (!removed) {
            console.Error(shown, ResultText(removed, "the background could not be removed"));
            return false;
        }
    }
    console.Progress().Phase(25, 30, name + ": adjusting");
    const bool adjusted = AdjustSession(session, shown, o, console);
    endStep("adjust");
    if (!adjusted)
        return false;
    ReportAdvice(session, shown, o, console, report);
    WarnAboutMaterialPicture(session.WorkingSettings(), program.folders.applicationFolder, console);
    return FinishAndWrite(session, plan, o, shown, state, console);
}

/// One photo from opening to its written files. Memory that runs out anywhere on the way
/// ends this photo with the Out of Memory message; the files it would write are not made
/// (every writer replaces its file only when complete).
bool ProcessPhoto(const std::string& photo, const AppSettings& settings,
                  const StartedProgram& program, const CliOptions& o, RunState& state,
                  Console& console, const std::string& shown) {
    try {
        return ProcessPhotoOrThrow(photo, settings, program, o, state, console, shown);
    } catch (const std::bad_alloc&) {
        console.Error(shown, SessionText(texts::kOutOfMemory));
        return false;
    }
}

/// The photos of the command line as the run goes through them, each with its account when
/// the run prints one (--json).
struct PhotoRun {
    std::string photo;
    bool skipped = false;  ///< refused before processing (missing, or its outputs collide)
    std::optional<PhotoReport> report;
};

/// Messages of `run`'s photo go into its account while the guard lives.
class LogFor {
  public:
    LogFor(Console& console, PhotoRun& run) : console_(console) {
        console_.LogInto(run.report ? &run.report->messages : nullptr);
    }
    ~LogFor() { console_.LogInto(nullptr); }
    LogFor(const LogFor&) = delete;
    LogFor& operator=(const LogFor&) = delete;

  private:
    Console& console_;
};

/// Each photo that does not exist reported ("no such file") and skipped, before any other rule.
void SkipMissingPhotos(std::vector<PhotoRun>& runs, Console& console) {
    for (PhotoRun& run : runs) {
        const std::string problem = run.photo == "-" ? std::string() : PhotoPathProblem(run.photo);
        if (problem.empty())
            continue;
        const LogFor log(console, run);
        console.Error(run.photo, problem);
        run.skipped = true;
    }
}

/// Photos whose planned outputs collide with those of an earlier photo: each reported with
/// both photos named, and skipped.
void SkipCollisions(std::vector<PhotoRun>& runs, const CliOptions& o, const AppSettings& settings,
                    Console& console) {
    std::map<std::string, std::string> writer;  // canonical output -> the photo that writes it
    for (PhotoRun& run : runs) {
        if (run.skipped)
            continue;
        const std::string& photo = run.photo;
        std::error_code error;
        // The standard input is kept as "stdin.<type>": its outputs are named after "stdin".
        const std::string path = std::filesystem::absolute(photo == "-" ? "stdin" : photo, error)
                                     .lexically_normal()
                                     .string();
        const OutputPlan plan = PlanOutputs(o, path, settings);
        std::vector<std::string> outputs;
        for (const PlannedImage& image : plan.images)
            outputs.push_back(image.path);
        const LogFor log(console, run);
        for (const std::string& output : outputs) {
            const auto found = writer.find(CanonicalPath(output));
            if (found != writer.end() && CanonicalPath(found->second) != CanonicalPath(photo)) {
                console.Error(output, "both " + found->second + " and " + photo +
                                          " would write it; only the first is processed");
                run.skipped = true;
            }
        }
        if (run.skipped)
            continue;
        for (const std::string& output : outputs)
            writer.emplace(CanonicalPath(output), photo);
    }
}

/// The photo's account as one line of JSON on the output stream.
void PrintReport(PhotoReport& report, bool ok, Console& console) {
    report.ok = ok;
    JsonWriter json(JsonWriter::Layout::OneLine);
    WritePhotoJson(json, report);
    console.Out() << json.Text();
    console.Out().flush();
}

}  // namespace

int RunProcess(const CliOptions& o, Console& console) {
    std::vector<PhotoRun> runs;
    for (const std::string& photo : o.inputs) {
        PhotoRun& run = runs.emplace_back();
        run.photo = photo;
        if (o.json || o.verbose)
            run.report.emplace(photo);
    }
    if (o.json)
        console.DropResultLines();
    SkipMissingPhotos(runs, console);
    // What stops the whole run before a photo is processed has no account of its own.
    if (o.paramsFile && !std::filesystem::exists(*o.paramsFile)) {
        console.Error(*o.paramsFile, "no such file");
        return 1;
    }
    if (std::all_of(runs.begin(), runs.end(), [](const PhotoRun& r) { return r.skipped; })) {
        for (PhotoRun& run : runs) {
            if (o.json)
                PrintReport(*run.report, false, console);
        }
        return 1;
    }
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;

    AppSettings settings = program.settings;
    if (!ChooseMaterial(o, program, settings, console) ||
        !ChooseMachine(o, program, settings, console)) {
        return 2;
    }
    RunState state;
    for (const std::string& photo : o.inputs)
        state.inputs.insert(CanonicalPath(photo));
    if (o.paramsFile) {
        state.inputs.insert(CanonicalPath(*o.paramsFile));
        ProcessParameters check;
        if (!ReadParameterFile(*o.paramsFile, check)) {
            console.Error(*o.paramsFile, SessionText(texts::kParameterReadFailed));
            return 1;
        }
    }
    if (!PrepareOutFolder(o, console))
        return 1;

    SkipCollisions(runs, o, settings, console);
    bool ok = true;
    for (PhotoRun& run : runs) {
        bool done = !run.skipped;
        if (done) {
            const LogFor log(console, run);
            state.report = run.report ? &*run.report : nullptr;
            if (state.report)
                state.report->Start();
            std::string path = run.photo;
            if (run.photo == "-")
                path = ReadStandardInput(program, console);
            done = !path.empty() &&
                   ProcessPhoto(path, settings, program, o, state, console, run.photo);
            state.report = nullptr;
        }
        ok = ok && done;
        if (o.json)
            PrintReport(*run.report, done, console);
    }
    return ok ? 0 : 1;
}

}  // namespace halvorn::cli
