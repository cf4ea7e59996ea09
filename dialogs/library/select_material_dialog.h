#pragma once

#include <QDialog>

#include "dialogs/library/library_folders.h"
#include "dialogs/library/select_material_logic.h"
#include "documents/app_settings.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace halvorn {

/// "Select Material": the working materials of the user's library grouped by type. On OK the
/// caller's settings take the chosen material (with any colour change made here); "Modify
/// Material" runs the colour dialog and writes a changed working entry into the user's library
/// at once, even when this dialog is cancelled later.
class SelectMaterialDialog : public QDialog {
    Q_OBJECT

  public:
    SelectMaterialDialog(AppSettings& settings, LibraryFolders folders, QWidget* parent = nullptr);

    /// The list row that is selected, -1 when none.
    int SelectedRow() const;
    /// Selects `row`, or the first material below a heading or spacing row.
    void SelectRow(int row);
    const SelectMaterialLogic& Logic() const { return logic_; }

    void accept() override;

  public slots:
    void ModifyMaterial();
    void ResetToCurrent();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void RowSelected(int row);
    void ShowDetails(const MaterialRecord& material);

    AppSettings& settings_;
    LibraryFolders folders_;
    SelectMaterialLogic logic_;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* type_ = nullptr;
    QLineEdit* image_ = nullptr;
    QLineEdit* version_ = nullptr;
};

/// Runs "Select Material" on `settings` (a session's working copy, or the preferences'
/// working record). True on OK, with settings.material the chosen material; the caller then
/// takes its parameters.
bool RunSelectMaterialDialog(QWidget* parent, AppSettings& settings, const LibraryFolders& folders);
/// The same with the running program's folders (CurrentLibraryFolders).
bool RunSelectMaterialDialog(QWidget* parent, AppSettings& settings);

}  // namespace halvorn
