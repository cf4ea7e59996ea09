// The controller's test cards, calibration of materials from photographs of them, and the
// quality readout after Final Process.
#include "calibration/calibration_text.h"
#include "calibration/card_files.h"
#include "documents/app_folders.h"
#include "documents/localisation/text_by_number.h"
#include "documents/material_library.h"
#include "gcode/gcode_settings_file.h"
#include "session/core/calibration_dialog_logic.h"
#include "session/core/controller_work.h"
#include "session/core/session_advice.h"
#include "session/core/session_controller.h"
#include "session/core/session_readout.h"
#include "session/core/session_text.h"
#include "session/core/test_card.h"

namespace halvorn {

namespace {

constexpr int kTextCardName = 41646;
constexpr int kTextMaterialNotSaved = 41689;
constexpr int kTextCardNotMade = 41690;
constexpr int kTextCardNotWritten = 41691;

/// "Test Card (material name)", with nothing in it a file name cannot hold.
std::string CardFileName(const AppSettings& working) {
    std::string name = SessionText(kTextCardName);
    if (!working.material.name.empty())
        name += " (" + working.material.name + ")";
    for (char& c : name) {
        if (c == '/' || c == '\0')
            c = '-';
    }
    return name;
}

std::string CardFailureText(CardFailure failure, float dpi) {
    if (failure == CardFailure::NoEngraving)
        return CalibrationText(texts::kCardEngravesNothing);
    return CalibrationText(texts::kCardPartsTooSmall,
                           {std::to_string(static_cast<int>(dpi > 0.0f ? dpi : 300.0f))});
}

/// The G-code settings of the working machine, as the G-code export reads them.
GcodeSettings MachineGcodeSettings(const AppSettings& working) {
    return ReadGcodeSettings(working.dataFolder + std::string(kGcodeSettingsFileName),
                             working.machineName, working.model.name,
                             DefaultGcodeSettings(working.model))
        .settings;
}

}  // namespace

void SessionController::MakeTestCard() {
    // After the operations asked for before, with the settings they leave.
    Queue(StepKind::Instant, [this] {
        MakeTestCardNow();
        Finished();
    });
}

void SessionController::MakeTestCardNow() {
    const AppSettings& working = session_.WorkingSettings();
    TestCardStart start;
    start.powerPercent = working.params.powerPercent;
    start.dpi = working.params.machineDpi;
    start.unit = EngravingUnit(working.units);
    start.materialType = working.material.type;
    start.materialName = working.material.name;
    const std::optional<TestCardOptions> options = prompts_.TestCardChoices(start);
    if (!options)
        return;
    CardRequest request;
    CardSizeMm least;
    if (!CardRequestFor(session_.ProcessingSettings(), working, *options, request, &least)) {
        const std::string why = CalibrationText(
            texts::kCardDoesNotFit,
            {CardSizeText(*options->size, start.unit), CardSizeText(least, start.unit)});
        prompts_.Tell({kTextCardNotMade, texts::kError, why, false});
        return;
    }
    std::optional<TestCard> card;
    CardFailure failure = CardFailure::None;
    {
        ControllerWork work(observer_, WaitKind::WithProgress);
        card = halvorn::MakeTestCard(request, &failure);
    }
    if (!card) {
        prompts_.Tell({kTextCardNotMade, texts::kError,
                       CardFailureText(failure, request.settings.params.machineDpi), false});
        return;
    }
    const std::optional<std::string> path =
        prompts_.TestCardSavePath(DocumentFolder(), CardFileName(working));
    if (!path)
        return;
    ControllerWork work(observer_, WaitKind::Cursor);
    const std::string layoutPath = CardLayoutPathFor(*path);
    switch (WriteCardFiles(*card, *path, layoutPath)) {
        case CardFileFailure::Image:
            prompts_.Tell({kTextCardNotWritten, texts::kError, *path, false});
            return;
        case CardFileFailure::Layout:
            prompts_.Tell({kTextCardNotWritten, texts::kError, layoutPath, false});
            return;
        case CardFileFailure::None:
            break;
    }
    if (!options->gcode)
        return;
    const PixelBuffer pixels = CardPixels(card->engraved, card->layout.params.polarity);
    const GcodeJob job = CardGcodeJob(*card, pixels, working, MachineGcodeSettings(working), *path);
    const GcodeResult written = WriteGcodeFile(job, CardGcodePathFor(*path));
    if (!written)
        prompts_.Tell({written.MessageText(), texts::kError, written.detail, false});
}

CalibrationStart SessionController::CalibrationStartNow() const {
    const AppSettings& working = session_.WorkingSettings();
    CalibrationStart start;
    start.current.record = working.material;
    start.current.settings = session_.ProcessingSettings();
    MaterialParameters(working.material, start.current.settings.params);
    start.current.settings.surfaceSeed = 0;
    const std::string baseName = ProcessLocalisation().BaseName(false);
    start.to.userLibrary = LibraryPath(working.dataFolder, baseName, kMaterialLibraryExtension);
    start.to.shippedLibrary =
        LibraryPath(session_.AppFolder(), baseName, kMaterialLibraryExtension);
    start.to.dataFolder = working.dataFolder;
    start.to.materialFolder = working.materialFolder;
    start.folder = DocumentFolder();
    return start;
}

void SessionController::CalibrateMaterial() {
    Queue(StepKind::Instant, [this] {
        CalibrateMaterialNow();
        Finished();
    });
}

void SessionController::CalibrateMaterialNow() {
    const CalibrationStart start = CalibrationStartNow();
    const std::optional<CalibrationResult> result = prompts_.CalibrateMaterial(start);
    if (!result)
        return;
    MaterialDestination to = start.to;
    const auto save = [&] {
        ControllerWork work(observer_, WaitKind::Cursor);
        return SaveCalibratedMaterial(to, result->base, result->outcome, result->layout,
                                      result->name, result->type);
    };
    MaterialSaved saved = save();
    if (saved.exists) {
        if (!prompts_.ReplaceOwnMaterial(result->name))
            return;
        to.replace = true;
        saved = save();
    }
    if (!saved.Ok()) {
        prompts_.Tell({kTextMaterialNotSaved, texts::kError,
                       MaterialSaveFailureText(saved, result->name), false});
        return;
    }
    if (prompts_.UseSavedMaterial(result->name))
        SelectMaterial(saved.material);
}

void SessionController::RunSideWorkWith(SideWork::Post post) {
    readoutPending_ = 0;
    sideWork_ = std::make_unique<SideWork>(std::move(post));
}

bool SessionController::ReadoutPending() const {
    return readoutPending_ != 0 && readoutPending_ == session_.PreviewSerial();
}

bool SessionController::StartReadout() {
    std::optional<ReadoutInput> input = ReadoutInputOf(session_);
    if (!input)
        return false;
    const std::uint64_t serial = input->serial;
    if (sideWork_->Inline()) {
        if (const std::optional<QualityReadout> readout = ComputeReadout(*input))
            session_.SetReadout(serial, *readout);
        return session_.Readout().has_value();
    }
    readoutPending_ = serial;
    // The input holds the images themselves (shared, never changed): the readout describes
    // exactly them, whatever the session shows by the time it is made.
    auto shared = std::make_shared<const ReadoutInput>(std::move(*input));
    sideWork_->Start<std::optional<QualityReadout>>(
        [shared](std::stop_token, const SideWork::Progress&) { return ComputeReadout(*shared); },
        [this, serial](std::optional<QualityReadout> readout) {
            if (readoutPending_ == serial)
                readoutPending_ = 0;
            // Images made since (a change of the parameters, another image) have no readout.
            if (!readout || session_.PreviewSerial() != serial)
                return;
            session_.SetReadout(serial, *readout);
            SessionChanges changes;
            changes.readout = true;
            observer_.SessionChanged(changes);
        });
    return false;
}

}  // namespace halvorn
