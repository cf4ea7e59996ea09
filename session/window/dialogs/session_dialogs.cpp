#include "session/window/dialogs/session_dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "session/window/dialogs/calibration_dialog.h"
#include "session/window/dialogs/comments_dialog.h"
#include "session/window/dialogs/dpi_mismatch_dialog.h"
#include "session/window/dialogs/file_dialogs.h"
#include "session/window/dialogs/gcode_settings_dialog.h"
#include "session/window/dialogs/resize_dialog.h"
#include "session/window/dialogs/save_options_dialog.h"
#include "session/window/dialogs/test_card_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::optional<std::string> Path(const std::optional<QString>& chosen) {
    if (!chosen)
        return std::nullopt;
    return chosen->toStdString();
}

}  // namespace

std::optional<std::string> SessionDialogs::ImageToOpen(const std::string& folder) {
    return Path(AskImageToOpen(parent_, Text(folder)));
}

std::optional<SaveOptionsChoice> SessionDialogs::SaveOptions(bool mirrorEnabled, bool neverMirror) {
    SaveOptionsDialog dialog(mirrorEnabled, neverMirror, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

std::optional<std::string> SessionDialogs::ImageSavePath(const SaveProposal& proposal) {
    return Path(AskImageSavePath(parent_, proposal));
}

std::optional<GcodeDialogValues> SessionDialogs::GcodeExportOptions(
    const GcodeExportRequest& request) {
    GcodeSettingsDialog dialog(request.make, request.model,
                               {request.settings, request.flipHorizontal, false}, request.defaults,
                               GcodeDialogMode::Export, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Values();
}

std::optional<std::string> SessionDialogs::GcodeSavePath(const SaveProposal& proposal) {
    return Path(AskGcodeSavePath(parent_, proposal));
}

std::optional<std::string> SessionDialogs::SessionSavePath(const std::string& folder,
                                                           const std::string& initialName) {
    return Path(AskSessionSavePath(parent_, Text(folder), Text(initialName)));
}

std::optional<std::string> SessionDialogs::ParametersToImport(const std::string& folder) {
    return Path(AskParametersToImport(parent_, Text(folder)));
}

std::optional<std::string> SessionDialogs::ParametersExportPath(const std::string& folder) {
    return Path(AskParametersExportPath(parent_, Text(folder)));
}

std::optional<ResizeSizes> SessionDialogs::ResizeSizesFor(std::uint32_t width, std::uint32_t height,
                                                          double dpi, SizeUnit unit) {
    ResizeDialog dialog(width, height, dpi, unit, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Sizes();
}

std::optional<ResizeSizes> SessionDialogs::EngravingSizesFor(const ResizeSizes& start,
                                                             SizeUnit unit) {
    ResizeDialog dialog(start.originalWidth, start.originalHeight, start.originalDpiX, unit,
                        parent_);
    dialog.StartForEngraving(start.newWidth, start.newHeight, start.newDpiX);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Sizes();
}

ResolutionAnswer SessionDialogs::ConfirmResolution(int imageDpi, int machineDpi) {
    DpiMismatchDialog dialog({imageDpi, machineDpi, false}, parent_);
    const int answer = dialog.exec();
    return {answer == DpiMismatchDialog::kYes, dialog.DoNotShowAgain(),
            answer == DpiMismatchDialog::kResize};
}

std::optional<std::string> SessionDialogs::EditComments(const std::string& comments) {
    CommentsDialog dialog(Text(comments), parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Comments().toStdString();
}

CloseAnswer SessionDialogs::SaveBeforeClosing(const std::string& title) {
    return AskToSaveBeforeClosing(parent_, Text(title));
}

void SessionDialogs::Tell(const SessionMessage& message) {
    // A failed image save is the one message whose caption has no number.
    const QString caption =
        message.caption ? UiText(message.caption) : QString::fromLatin1(texts::kSaveErrorCaption);
    const QString text = UiText(message.text) + Text(message.detail);
    if (message.warning)
        QMessageBox::warning(parent_, caption, text);
    else
        QMessageBox::critical(parent_, caption, text);
}

// --- Test cards and the calibration of materials -------------------------------------------

namespace {

constexpr int kCalibrateCaption = 41685;
constexpr int kReplaceQuestion = 41680;  ///< %s: the name
constexpr int kUseQuestion = 41681;      ///< %s: the name
constexpr int kUseNow = 41682;
constexpr int kNotNow = 41683;
constexpr int kReplace = 41684;
constexpr int kCancel = 40691;

/// A question with two buttons; true for the first.
bool Ask(QWidget* parent, const QString& text, int yes, int no) {
    QMessageBox box(QMessageBox::Question, UiText(kCalibrateCaption), text, QMessageBox::NoButton,
                    parent);
    QPushButton* first = box.addButton(UiText(yes), QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(UiText(no), QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    box.exec();
    return box.clickedButton() == first;
}

}  // namespace

std::optional<TestCardOptions> SessionDialogs::TestCardChoices(const TestCardStart& start) {
    TestCardDialog dialog(start, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Options();
}

std::optional<std::string> SessionDialogs::TestCardSavePath(const std::string& folder,
                                                            const std::string& name) {
    return Path(AskTestCardSavePath(parent_, Text(folder), Text(name)));
}

std::optional<CalibrationResult> SessionDialogs::CalibrateMaterial(const CalibrationStart& start) {
    CalibrationDialog dialog(start, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Result();
}

bool SessionDialogs::ReplaceOwnMaterial(const std::string& name) {
    return Ask(parent_, FillText(UiText(kReplaceQuestion), {Text(name)}), kReplace, kCancel);
}

bool SessionDialogs::UseSavedMaterial(const std::string& name) {
    return Ask(parent_, FillText(UiText(kUseQuestion), {Text(name)}), kUseNow, kNotNow);
}

}  // namespace halvorn
