#include <cstdio>
#include <filesystem>

#include "calibration/calibrated_material.h"
#include "calibration/calibration_text.h"
#include "calibration/card_files.h"
#include "calibration/card_layout_json.h"
#include "cli/calibration_options.h"
#include "cli/calibration_report.h"
#include "cli/calibration_setup.h"
#include "cli/commands.h"
#include "cli/program_start.h"
#include "documents/app_folders.h"
#include "documents/material_library.h"
#include "engine/imaging/imaging.h"
#include "engine/parallel.h"

namespace halvorn::cli {

namespace {

/// The base material: --material, else the card's own material when the user library holds
/// it, else the current one.
bool ChooseBase(const CalibrateOptions& o, const CardLayout& layout, const StartedProgram& program,
                AppSettings& settings, Console& console) {
    if (o.common.material)
        return ChooseMaterial(o.common, program, settings, console);
    for (const MaterialRecord& m :
         ListMaterials(program.MaterialLibrary(), MaterialFilter::Working)) {
        if (m.name == layout.materialName && m.type == layout.materialType) {
            settings.material = m;
            MaterialParameters(m, settings.params);
            return true;
        }
    }
    return true;
}

/// Every photo read, found and measured; each that fails is reported. False when one failed.
bool AddPhotos(const CalibrateOptions& o, Calibration& calibration, CalibrationReport& report,
               Console& console) {
    bool allMeasured = true;
    for (const CalibrationSettings::Photo& photo : o.calibration.photos) {
        CardPhotoReport entry{photo.path, {}};
        const std::optional<BgrImage> image = ReadPhoto(photo.path);
        if (!image)
            entry.outcome.failure = PhotoFailure::NotAnImage;
        else
            entry.outcome = calibration.AddPhoto(*image, photo.power);
        if (entry.outcome.failure != PhotoFailure::None) {
            console.Error(photo.path, PhotoFailureText(entry.outcome.failure));
            allMeasured = false;
        } else if (!o.json) {
            console.Info(PhotoLine(entry));
        }
        report.photos.push_back(std::move(entry));
    }
    return allMeasured;
}

/// Saves the material (unless a dry run); false, reported, when it could not be.
bool Save(const CalibrateOptions& o, const StartedProgram& program, const AppSettings& settings,
          const BaseMaterial& base, const CalibrationOutcome& outcome, CalibrationReport& report,
          Console& console) {
    if (o.dryRun)
        return true;
    const CalibrationSettings& c = o.calibration;
    MaterialDestination to;
    to.userLibrary = program.MaterialLibrary();
    to.shippedLibrary =
        LibraryPath(program.folders.applicationFolder, program.baseName, kMaterialLibraryExtension);
    to.dataFolder = settings.dataFolder;
    to.materialFolder = settings.materialFolder;
    to.replace = o.common.force;
    report.saved = SaveCalibratedMaterial(to, base, outcome, report.layout, c.name, c.type);
    report.library = to.userLibrary;
    if (report.saved->Ok())
        return true;
    console.Error(c.name, MaterialSaveFailureText(*report.saved, c.name));
    return false;
}

}  // namespace

int RunCalibrateCommand(const std::vector<std::string>& arguments, Console& console) {
    const Parsed<CalibrateOptions> parsed = ParseCalibrateArguments(arguments);
    if (parsed.help) {
        console.Out() << CalibrateHelpText();
        return 0;
    }
    if (!parsed.ok) {
        console.Error("calibrate", parsed.error);
        return 2;
    }
    const CalibrateOptions& o = parsed.options;
    const CalibrationSettings& c = o.calibration;
    SetEngineThreads(o.common.threads.value_or(0));
    std::string why;
    const std::optional<CardLayout> layout = ReadLayoutFile(c.layoutPath, &why);
    if (!layout) {
        console.Error(c.layoutPath, CalibrationText(texts::kLayoutUnreadable, {why}));
        return 1;
    }
    StartedProgram program;
    if (!StartProgram(program, console))
        return 1;
    AppSettings settings = program.settings;
    if (!ChooseBase(o, *layout, program, settings, console))
        return 2;
    const BaseMaterial base = CurrentBaseMaterial(settings, program.folders.applicationFolder);

    Calibration calibration(*layout, base, c.surfaceFromCard);
    if (!calibration.Prepare()) {
        console.Error(c.layoutPath, CalibrationText(texts::kCardEngravesNothing));
        return 1;
    }
    if (!calibration.ChecksumMatches())
        console.Warning(c.layoutPath, CalibrationText(texts::kCardDiffers));
    CalibrationReport report;
    report.base = base.record;
    report.layout = *layout;
    const bool allMeasured = AddPhotos(o, calibration, report, console);
    const std::optional<CalibrationOutcome> outcome = calibration.Run();
    if (!outcome) {
        console.Error("calibrate", CalibrationText(texts::kNoPhotoMeasured));
        return 1;
    }
    report.outcome = &*outcome;
    report.name = c.name;
    report.type = c.type.empty() ? base.record.type : c.type;
    const bool saved = Save(o, program, settings, base, *outcome, report, console);
    if (o.json) {
        console.Out() << CalibrationJson(report);
    } else {
        for (const std::string& line : ResultLines(report))
            console.Info(line);
    }
    return saved && allMeasured ? 0 : 1;
}

}  // namespace halvorn::cli
