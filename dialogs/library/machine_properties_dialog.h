#pragma once

#include <QDialog>

#include <optional>

#include "dialogs/library/library_folders.h"
#include "dialogs/library/machine_properties_logic.h"
#include "documents/app_settings.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace halvorn {

/// "Machine Properties": makes and models of the user's machine library in a tree, the chosen
/// model's values in the settings' units, and the model's lists of resolutions, spot sizes and
/// powers. In selection mode the result goes into the caller's settings only; in editing mode
/// the lists can be edited, a model reset to its shipped values, and OK also writes the model
/// into the user's library. In both modes "G-code Settings..." edits the selected model's
/// G-code settings, which OK stores in the user's G-code settings file.
class MachinePropertiesDialog : public QDialog {
    Q_OBJECT

  public:
    MachinePropertiesDialog(AppSettings& settings, MachineDialogMode mode, LibraryFolders folders,
                            QWidget* parent = nullptr);

    const MachinePropertiesLogic& Logic() const { return logic_; }
    QTreeWidget* Tree() const { return tree_; }
    /// The tree item of a make or model, nullptr when there is none.
    QTreeWidgetItem* ItemFor(MachineItem item) const;
    std::optional<MachineItem> SelectedItem() const;
    /// The fields as shown now.
    MachineFields ShownFields() const;

    void accept() override;

  public slots:
    void ResetToCurrent();
    void ResetToDefault();
    /// "G-code Settings...": the G-code settings of the selected model, kept until OK.
    void EditModelGcodeSettings();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct ListGroup {
        QListWidget* list = nullptr;
        QLineEdit* entry = nullptr;
        QLineEdit* target = nullptr;
    };
    QWidget* MakeListGroup(int title, ListGroup& group, QLineEdit* target, const char* name);
    void SelectionChanged();
    void ShowFields(const MachineFields& fields);
    MachineEdits Edits() const;
    MachineLists Lists() const;

    AppSettings& settings_;
    LibraryFolders folders_;
    MachinePropertiesLogic logic_;
    bool moving_ = false;
    QTreeWidget* tree_ = nullptr;
    QLineEdit* make_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* power_ = nullptr;
    QLineEdit* speed_ = nullptr;
    QLineEdit* turnTime_ = nullptr;
    QLineEdit* spotSize_ = nullptr;
    QLineEdit* dpi_ = nullptr;
    ListGroup resolutions_;
    ListGroup spotSizes_;
    ListGroup watts_;
    QPushButton* gcodeSettings_ = nullptr;
};

/// Runs "Machine Properties" on `settings`. True on OK, with settings.machineName and
/// settings.model the chosen make and model; in editing mode the model is also written into
/// the user's machine library (a failed write is not reported).
bool RunMachinePropertiesDialog(QWidget* parent, AppSettings& settings, MachineDialogMode mode,
                                const LibraryFolders& folders);
/// The same with the running program's folders (CurrentLibraryFolders).
bool RunMachinePropertiesDialog(QWidget* parent, AppSettings& settings, MachineDialogMode mode);

}  // namespace halvorn
