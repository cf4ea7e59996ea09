#include <filesystem>

#include "calibration/calibration_text.h"
#include "calibration/card_files.h"
#include "calibration/card_maker.h"
#include "cli/calibration_options.h"
#include "cli/calibration_setup.h"
#include "cli/commands.h"
#include "cli/machine_choice.h"
#include "cli/program_start.h"
#include "documents/parameter_file.h"
#include "engine/parallel.h"
#include "session/core/session_result.h"
#include "session/core/session_text.h"
#include "session/core/test_card.h"

namespace halvorn::cli {

namespace {

std::string Millimetres(double w, double h) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f x %.1f mm", w, h);
    return text;
}

/// The card's settings: the current ones, the material's and machine's as asked, then
/// --params and --set.
bool CardSettings(const CardOptions& o, const StartedProgram& program, AppSettings& settings,
                  Console& console) {
    if (!ChooseMaterial(o.common, program, settings, console) ||
        !ChooseMachine(o.common, program, settings, console)) {
        return false;
    }
    ApplyCurrentMaterial(settings);
    if (o.common.paramsFile && !ReadParameterFile(*o.common.paramsFile, settings.params)) {
        console.Error(*o.common.paramsFile, SessionText(texts::kParameterReadFailed));
        return false;
    }
    for (const FieldAssignment& assignment : o.common.assignments) {
        if (const FieldResult set = ApplyAssignment(assignment, settings.params); !set.ok) {
            console.Error("--set", set.error);
            return false;
        }
    }
    return true;
}

bool Writable(const std::string& path, bool force, Console& console) {
    std::error_code error;
    if (!force && std::filesystem::exists(path, error)) {
        console.Error(path, "exists; --force overwrites it");
        return false;
    }
    return true;
}

/// The request of the card: the settings, the names, the powers and the geometry (the one that
/// fills --size); false, reported, when the size is too small.
bool Request(const CardOptions& o, const AppSettings& settings, const StartedProgram& program,
             CardRequest& request, Console& console) {
    TestCardOptions options;
    options.size = o.size;
    options.powers = o.powers;
    CardSizeMm least;
    if (CardRequestFor(ProgramPipelineSettings(settings, program.folders.applicationFolder),
                       settings, options, request, &least))
        return true;
    console.Error("--size", CalibrationText(texts::kCardDoesNotFit,
                                            {o.sizeText, Millimetres(least.width, least.height)}));
    return false;
}

/// The card as burned into the current material, written to --simulated.
bool WriteSimulated(const std::string& path, const TestCard& card, const AppSettings& settings,
                    const StartedProgram& program) {
    const BaseMaterial base = CurrentBaseMaterial(settings, program.folders.applicationFolder);
    const CardSimulator simulator(card.engraved, BaseSurface(base));
    const BgrImage burned =
        SimulateCard(simulator, card.layout, FitStart(card.layout.params, base.settings.params));
    return WriteSimulatedCard(burned, card.layout.dpi, path);
}

/// The card, its layout and (asked for) its simulation, each reported.
int WriteCard(const CardOptions& o, const TestCard& card, const AppSettings& settings,
              const StartedProgram& program, Console& console) {
    for (const std::string& path : {o.out, o.layout}) {
        if (!Writable(path, o.common.force, console))
            return 1;
    }
    if (o.simulated && !Writable(*o.simulated, o.common.force, console))
        return 1;
    const CardLayout& layout = card.layout;
    switch (WriteCardFiles(card, o.out, o.layout)) {
        case CardFileFailure::Image:
            console.Error(o.out, CalibrationText(texts::kCardNotWritten));
            return 1;
        case CardFileFailure::Layout:
            console.Error(o.layout, CalibrationText(texts::kCardNotWritten));
            return 1;
        case CardFileFailure::None:
            break;
    }
    const std::string size =
        Millimetres(layout.width * 25.4 / layout.dpi, layout.height * 25.4 / layout.dpi);
    console.Info("wrote " + o.out + " (" + std::to_string(layout.width) + " x " +
                 std::to_string(layout.height) + " pixels at " +
                 std::to_string(static_cast<int>(layout.dpi)) + " dpi, " + size + ")");
    console.Info("wrote " + o.layout);
    if (o.simulated) {
        if (!WriteSimulated(*o.simulated, card, settings, program)) {
            console.Error(*o.simulated, CalibrationText(texts::kCardNotWritten));
            return 1;
        }
        console.Info("wrote " + *o.simulated);
    }
    return 0;
}

}  // namespace

int RunCardCommand(const std::vector<std::string>& arguments, Console& console) {
    const Parsed<CardOptions> parsed = ParseCardArguments(arguments);
    if (parsed.help) {
        console.Out() << CardHelpText();
        return 0;
    }
    if (!parsed.ok) {
        console.Error("card", parsed.error);
        return 2;
    }
    const CardOptions& o = parsed.options;
    SetEngineThreads(o.common.threads.value_or(0));
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;
    AppSettings settings = program.settings;
    CardRequest request;
    if (!CardSettings(o, program, settings, console) ||
        !Request(o, settings, program, request, console)) {
        return 2;
    }
    CardFailure failure = CardFailure::None;
    const std::optional<TestCard> card = MakeTestCard(request, &failure);
    if (!card) {
        const std::string dpi =
            std::to_string(static_cast<int>(request.settings.params.machineDpi));
        console.Error("card", failure == CardFailure::NoEngraving
                                  ? CalibrationText(texts::kCardEngravesNothing)
                                  : CalibrationText(texts::kCardPartsTooSmall, {dpi}));
        return 1;
    }
    return WriteCard(o, *card, settings, program, console);
}

}  // namespace halvorn::cli
