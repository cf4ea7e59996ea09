#pragma once

#include "session/core/session_prompts.h"

class QWidget;

namespace halvorn {

/// The session window's answers to its operations' questions: the file dialogs, the
/// save-options, G-code, resize, resolution-warning and comments dialogs and the message
/// boxes, all owned by `parent`.
class SessionDialogs final : public SessionPrompts {
  public:
    explicit SessionDialogs(QWidget* parent) : parent_(parent) {}

    std::optional<std::string> ImageToOpen(const std::string& folder) override;
    std::optional<SaveOptionsChoice> SaveOptions(bool mirrorEnabled, bool neverMirror) override;
    std::optional<std::string> ImageSavePath(const SaveProposal& proposal) override;
    std::optional<std::string> SessionSavePath(const std::string& folder,
                                               const std::string& initialName) override;
    std::optional<std::string> ParametersToImport(const std::string& folder) override;
    std::optional<std::string> ParametersExportPath(const std::string& folder) override;
    /// The G-code settings dialog in export mode, then the G-code file dialog.
    std::optional<GcodeDialogValues> GcodeExportOptions(const GcodeExportRequest& request) override;
    std::optional<std::string> GcodeSavePath(const SaveProposal& proposal) override;
    std::optional<ResizeSizes> ResizeSizesFor(std::uint32_t width, std::uint32_t height, double dpi,
                                              SizeUnit unit) override;
    std::optional<ResizeSizes> EngravingSizesFor(const ResizeSizes& start, SizeUnit unit) override;
    ResolutionAnswer ConfirmResolution(int imageDpi, int machineDpi) override;
    std::optional<std::string> EditComments(const std::string& comments) override;
    CloseAnswer SaveBeforeClosing(const std::string& title) override;
    /// A message box: the caption and text by number (a failed image save has the caption
    /// "Save Error"), the detail after the text, a warning or an error icon.
    void Tell(const SessionMessage& message) override;

    std::optional<TestCardOptions> TestCardChoices(const TestCardStart& start) override;
    std::optional<std::string> TestCardSavePath(const std::string& folder,
                                                const std::string& name) override;
    std::optional<CalibrationResult> CalibrateMaterial(const CalibrationStart& start) override;
    bool ReplaceOwnMaterial(const std::string& name) override;
    bool UseSavedMaterial(const std::string& name) override;

  private:
    QWidget* parent_;
};

}  // namespace halvorn
