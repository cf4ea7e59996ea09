#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "session/core/save_naming.h"
#include "session/core/session_prompts.h"

class QWidget;

namespace halvorn {

/// The file dialogs of a session. Each returns the chosen path, or nothing when cancelled.
/// Tests switch to Qt's own dialogs (the desktop's may be out of process).
void UseNativeFileDialogs(bool on);

/// "Open Image...": supported images (jpg, jpeg, png, bmp, tif, tiff) or all files.
std::optional<QString> AskImageToOpen(QWidget* parent, const QString& folder);
/// "Save Images...": the proposal's folder, name, filters, initial filter and default
/// extension; asks before overwriting.
std::optional<QString> AskImageSavePath(QWidget* parent, const SaveProposal& proposal);
/// "Export G-code...": the proposal's folder and name (with its extension), the G-code
/// filter, the title 41519; asks before overwriting.
std::optional<QString> AskGcodeSavePath(QWidget* parent, const SaveProposal& proposal);
/// "Save Session As...": a ".hvs" file, `initialName` in `folder`; asks before overwriting.
std::optional<QString> AskSessionSavePath(QWidget* parent, const QString& folder,
                                          const QString& initialName);
/// "Open Session...": an existing ".hvs" file (or any file).
std::optional<QString> AskSessionToOpen(QWidget* parent, const QString& folder);
/// Import: an existing ".hvp" file.
std::optional<QString> AskParametersToImport(QWidget* parent, const QString& folder);
/// Export: a ".hvp" file; asks before overwriting.
std::optional<QString> AskParametersExportPath(QWidget* parent, const QString& folder);

/// "Make Test Card...": the engraved card's file (BMP, PNG or TIFF; PNG to begin with), named
/// `name` in `folder`; asks before overwriting.
std::optional<QString> AskTestCardSavePath(QWidget* parent, const QString& folder,
                                           const QString& name);
/// The calibration dialog: a card's layout file (".json"), and photos of the card (several at
/// once; none when cancelled).
std::optional<QString> AskCardLayout(QWidget* parent, const QString& folder);
QStringList AskCardPhotos(QWidget* parent, const QString& folder);

/// Asks whether to save the session titled `title` before it closes.
CloseAnswer AskToSaveBeforeClosing(QWidget* parent, const QString& title);

}  // namespace halvorn
