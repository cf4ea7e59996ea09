#pragma once

// The session's operations without a window: every question answered from a script, the
// clipboard a plain buffer, and what the controller reports to its view recorded.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/imaging/imaging.h"
#include "session/core/calibration_dialog_logic.h"
#include "session/core/session_controller.h"
#include "session/core/test_card.h"
#include "tests/engine/test_files.h"
#include "tests/session/plain_test_material.h"

namespace halvorn::testing {

/// Answers from queues, one per question; a question asked with its queue empty is counted
/// and cancelled. Records what each question was asked with.
class ScriptedPrompts final : public SessionPrompts {
  public:
    std::deque<std::optional<std::string>> paths;  ///< every file question, in order
    std::deque<std::optional<SaveOptionsChoice>> saveOptions;
    std::deque<std::optional<ResizeSizes>> sizes;
    std::deque<ResolutionAnswer> resolutions;
    std::deque<std::optional<std::string>> comments;
    std::deque<CloseAnswer> closing;
    std::deque<std::optional<GcodeDialogValues>> gcodeOptions;
    GcodeExportRequest gcodeRequest;

    std::vector<std::string> asked;  ///< "question(argument)" in order
    std::vector<SessionMessage> told;
    int unexpected = 0;
    SaveProposal proposal;
    std::string initialName;

    std::optional<std::string> ImageToOpen(const std::string& folder) override {
        return Path("image(" + folder + ")");
    }
    std::optional<SaveOptionsChoice> SaveOptions(bool mirror, bool never) override {
        asked.push_back(std::string("options(") + (mirror ? "mirror" : "-") +
                        (never ? ",never" : "") + ")");
        return Next(saveOptions, std::optional<SaveOptionsChoice>());
    }
    std::optional<std::string> ImageSavePath(const SaveProposal& p) override {
        proposal = p;
        return Path("save image(" + p.fileName + ")");
    }
    std::optional<std::string> SessionSavePath(const std::string& folder,
                                               const std::string& name) override {
        initialName = name;
        return Path("session(" + folder + ")");
    }
    std::optional<std::string> ParametersToImport(const std::string& folder) override {
        return Path("import(" + folder + ")");
    }
    std::optional<std::string> ParametersExportPath(const std::string& folder) override {
        return Path("export(" + folder + ")");
    }
    std::optional<GcodeDialogValues> GcodeExportOptions(const GcodeExportRequest& r) override {
        gcodeRequest = r;
        asked.push_back("gcode options(" + r.make + ", " + r.model +
                        (r.flipHorizontal ? ", mirror)" : ")"));
        return Next(gcodeOptions, std::optional<GcodeDialogValues>());
    }
    std::optional<std::string> GcodeSavePath(const SaveProposal& p) override {
        proposal = p;
        return Path("save gcode(" + p.fileName + ")");
    }
    std::optional<ResizeSizes> ResizeSizesFor(std::uint32_t width, std::uint32_t height, double dpi,
                                              SizeUnit unit) override {
        asked.push_back("resize(" + std::to_string(width) + "x" + std::to_string(height) + "@" +
                        std::to_string(static_cast<int>(dpi)) + "," +
                        std::to_string(static_cast<int>(unit)) + ")");
        return Next(sizes, std::optional<ResizeSizes>());
    }
    /// The start of the last resize for engraving; answered from `sizes`.
    std::optional<ResizeSizes> engravingStart;
    std::optional<ResizeSizes> EngravingSizesFor(const ResizeSizes& start, SizeUnit unit) override {
        engravingStart = start;
        asked.push_back("engraving(" + std::to_string(start.originalWidth) + "x" +
                        std::to_string(start.originalHeight) + "@" +
                        std::to_string(static_cast<int>(start.originalDpiX)) + " -> " +
                        std::to_string(start.newWidth) + "x" + std::to_string(start.newHeight) +
                        "@" + std::to_string(static_cast<int>(start.newDpiX)) + "," +
                        std::to_string(static_cast<int>(unit)) + ")");
        return Next(sizes, std::optional<ResizeSizes>());
    }
    ResolutionAnswer ConfirmResolution(int imageDpi, int machineDpi) override {
        asked.push_back("resolution(" + std::to_string(imageDpi) + "," +
                        std::to_string(machineDpi) + ")");
        return Next(resolutions, ResolutionAnswer{});
    }
    std::optional<std::string> EditComments(const std::string& text) override {
        asked.push_back("comments(" + text + ")");
        return Next(comments, std::optional<std::string>());
    }
    CloseAnswer SaveBeforeClosing(const std::string& title) override {
        asked.push_back("close(" + title + ")");
        return Next(closing, CloseAnswer::Cancel);
    }
    void Tell(const SessionMessage& message) override { told.push_back(message); }

    // Test cards and calibration.
    std::deque<std::optional<TestCardOptions>> cardChoices;
    std::deque<std::optional<CalibrationResult>> calibrations;
    std::deque<bool> replaceAnswers;
    std::deque<bool> useAnswers;
    std::optional<TestCardStart> cardStart;
    std::optional<CalibrationStart> calibrationStart;

    std::optional<TestCardOptions> TestCardChoices(const TestCardStart& start) override {
        cardStart = start;
        asked.push_back("card choices");
        return Next(cardChoices, std::optional<TestCardOptions>());
    }
    std::optional<std::string> TestCardSavePath(const std::string& folder,
                                                const std::string& name) override {
        return Path("save card(" + folder + ", " + name + ")");
    }
    std::optional<CalibrationResult> CalibrateMaterial(const CalibrationStart& start) override {
        calibrationStart = start;
        asked.push_back("calibrate");
        return Next(calibrations, std::optional<CalibrationResult>());
    }
    bool ReplaceOwnMaterial(const std::string& name) override {
        asked.push_back("replace(" + name + ")");
        return Next(replaceAnswers, false);
    }
    bool UseSavedMaterial(const std::string& name) override {
        asked.push_back("use(" + name + ")");
        return Next(useAnswers, false);
    }

  private:
    std::optional<std::string> Path(std::string question) {
        asked.push_back(std::move(question));
        return Next(paths, std::optional<std::string>());
    }
    template <typename T>
    T Next(std::deque<T>& queue, T cancelled) {
        if (queue.empty()) {
            ++unexpected;
            return cancelled;
        }
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

/// A clipboard holding one buffer; what is put on it is copied out.
class BufferClipboard final : public SessionClipboard {
  public:
    std::optional<PixelBuffer> held;
    bool tooLarge = false;  ///< holds an image too large to hold instead
    std::optional<ImageKind> putKind;
    PixelBuffer put;

    HeldPixels Image() override {
        if (tooLarge)
            return {{}, nullptr, true};
        if (!held)
            return {};
        return {held->View(), nullptr};
    }
    void PutImage(ImageKind kind, const PixelView& pixels) override {
        putKind = kind;
        put = CopyPixels(pixels);
    }

    static PixelBuffer CopyPixels(const PixelView& v) {
        PixelBuffer b;
        b.width = v.width;
        b.height = v.height;
        b.layout = v.layout;
        b.stride = TightStride(v.layout, v.width);
        b.pixels.resize(b.stride * static_cast<std::size_t>(v.height));
        for (int y = 0; y < v.height; ++y)
            std::copy_n(v.data + y * v.stride, b.stride, b.pixels.data() + y * b.stride);
        return b;
    }
};

/// What the view was told, with a hook that acts as the view's reload would.
class RecordingObserver final : public SessionObserver {
  public:
    std::vector<SessionChanges> changes;
    std::vector<std::string> opened;
    std::vector<std::string> gone;
    int closeRequests = 0;
    int warningsOff = 0;
    int gcodeStored = 0;
    int begun = 0;
    int ended = 0;
    int depth = 0;
    int progressReports = 0;
    std::vector<WaitKind> kinds;
    std::function<void(const SessionChanges&)> onChange;

    void WorkBegins(WaitKind kind) override {
        ++begun;
        ++depth;
        kinds.push_back(kind);
    }
    void WorkProgress(int) override { ++progressReports; }
    void WorkEnds(WaitKind) override {
        ++ended;
        --depth;
    }
    void SessionChanged(const SessionChanges& c) override {
        EXPECT_EQ(depth, 0) << "changes are reported after the work";
        changes.push_back(c);
        if (onChange)
            onChange(c);
    }
    void ImageOpened(const std::string& path) override { opened.push_back(path); }
    void PhotographGone(const std::string& path) override { gone.push_back(path); }
    void CloseRequested() override { ++closeRequests; }
    void ResolutionWarningTurnedOff() override { ++warningsOff; }
    void PartShown(const SessionChanges& c) override {
        parts.push_back(c);
        if (onPart)
            onPart(c);
    }
    void Notice(const SessionNotice& notice) override { notices.push_back(notice); }
    void DraftShown(const DraftImages& draft) override {
        drafts.push_back(draft);
        draftsAt.push_back(changes.size());
    }

    std::vector<SessionChanges> parts;
    std::function<void(const SessionChanges&)> onPart;
    std::vector<SessionNotice> notices;
    std::vector<DraftImages> drafts;
    /// How many changes had been reported when each draft was shown.
    std::vector<std::size_t> draftsAt;
    void GcodeSettingsStored() override { ++gcodeStored; }

    SessionChanges Last() const { return changes.empty() ? SessionChanges{} : changes.back(); }
};

/// The steps as an undo stack keeps them: a step done drops the steps undone after it.
class RecordingSteps final : public SessionSteps {
  public:
    std::vector<SessionStep> steps;
    std::size_t index = 0;  ///< steps[0, index) are done
    int forgotten = 0;

    void StepDone(SessionStep step) override {
        steps.resize(index);
        steps.push_back(std::move(step));
        index = steps.size();
    }
    void StepsForgotten() override {
        steps.clear();
        index = 0;
        ++forgotten;
    }
    bool Undo(SessionController& controller) {
        return index > 0 && controller.Restore(steps[--index].before);
    }
    bool Redo(SessionController& controller) {
        return index < steps.size() && controller.Restore(steps[index++].after);
    }
    std::vector<int> Names() const {
        std::vector<int> names;
        for (const SessionStep& step : steps)
            names.push_back(step.name);
        return names;
    }
};

class SessionControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.dataFolder = dir.Path().string() + "/data/";
        settings.material = PlainTestMaterial("Wood", "Test board");
        settings.machineName = "Test Make";
        settings.model.name = "Test Model";
        settings.model.power = 40;
        settings.model.dpi = 300;
        settings.params.machineDpi = 300;
        settings.units = "mm";
        Remake(HALVORN_STAGE_DIR "/");
    }

    void Remake(const std::string& appFolder) {
        controller.reset();
        session = std::make_unique<Session>(settings, appFolder);
        session->SetSurfaceSeed(1);
        controller = std::make_unique<SessionController>(*session, prompts, clipboard, observer);
        controller->SetUntitledName("HV Session 1");
    }

    /// A photo-like PNG of w × h at `dpi`.
    std::string Photo(const std::string& name, int w = 60, int h = 40, double dpi = 300) {
        PixelBuffer px;
        px.width = w;
        px.height = h;
        px.layout = PixelLayout::Bgra32;
        px.stride = static_cast<std::size_t>(w) * 4;
        px.pixels.resize(px.stride * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = px.pixels.data() + y * px.stride + x * 4;
                p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
                p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
                p[2] = static_cast<std::uint8_t>((x + y) * 3);
                p[3] = 255;
            }
        }
        SaveOptions o;
        o.dpiX = o.dpiY = dpi;
        const std::string path = dir.File(name);
        EXPECT_TRUE(SaveImageFile(path, px.View(), o).Ok());
        return path;
    }

    void Open(const std::string& name = "photo.png", int w = 60, int h = 40, double dpi = 300) {
        controller->OpenImage(Photo(name, w, h, dpi));
        ASSERT_TRUE(session->HasImage());
    }

    TempDir dir;
    AppSettings settings;
    ScriptedPrompts prompts;
    BufferClipboard clipboard;
    RecordingObserver observer;
    std::unique_ptr<Session> session;
    std::unique_ptr<SessionController> controller;
};

}  // namespace halvorn::testing
