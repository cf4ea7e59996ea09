#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "dialogs/library/library_folders.h"
#include "dialogs/library/system_preferences_logic.h"
#include "documents/app_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace halvorn {

/// "System Preferences": the default machine and material, the default file type of each
/// image, the units and four switches. Works on a copy of the frame's settings; OK copies it
/// back. The machine dialog (editing mode) and the material dialog run on the copy.
class SystemPreferencesDialog : public QDialog {
    Q_OBJECT

  public:
    SystemPreferencesDialog(AppSettings& settings, LibraryFolders folders,
                            QWidget* parent = nullptr);

    const AppSettings& Working() const { return working_; }

    void accept() override;

  public slots:
    void SelectDefaultMachine();
    void SelectDefaultMaterial();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowDescriptions();

    AppSettings& settings_;
    AppSettings working_;
    LibraryFolders folders_;
    std::vector<std::string> unitTexts_;
    QLineEdit* machine_ = nullptr;
    QLineEdit* material_ = nullptr;
    QComboBox* engraved_ = nullptr;
    QComboBox* gray_ = nullptr;
    QComboBox* simulated_ = nullptr;
    QComboBox* original_ = nullptr;
    QComboBox* units_ = nullptr;
    QCheckBox* dpiMismatch_ = nullptr;
    QCheckBox* neverMirror_ = nullptr;
    QCheckBox* showSplit_ = nullptr;
    QCheckBox* showInteractive_ = nullptr;
};

/// Runs "System Preferences" on the frame's `settings`. True on OK with the settings updated;
/// the caller then writes the preferences (WritePreferences to PreferencesPath) and hands the
/// settings to every open session (SessionWindow::ApplySettingsChange).
bool RunSystemPreferencesDialog(QWidget* parent, AppSettings& settings,
                                const LibraryFolders& folders);
/// The same with the running program's folders (CurrentLibraryFolders).
bool RunSystemPreferencesDialog(QWidget* parent, AppSettings& settings);

}  // namespace halvorn
