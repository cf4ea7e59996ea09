#include "dialogs/library/select_material_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/library/dialog_buttons.h"
#include "dialogs/library/material_colour_dialog.h"
#include "documents/material_library.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

/// The material list: the cursor keys step over heading and spacing rows, upwards to the
/// material above, downwards to the one below.
class MaterialList : public QListWidget {
  public:
    MaterialList(const SelectMaterialLogic& logic, QWidget* parent)
        : QListWidget(parent), logic_(logic) {}

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex next = QListWidget::moveCursor(action, modifiers);
        if (!next.isValid())
            return next;
        const bool upwards = action == MoveUp || action == MovePageUp || action == MovePrevious;
        const int row =
            upwards ? logic_.SelectionUpwardsFor(next.row()) : logic_.SelectionFor(next.row());
        return model()->index(row, 0);
    }

  private:
    const SelectMaterialLogic& logic_;
};

QLineEdit* ReadOnlyField(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

}  // namespace

SelectMaterialDialog::SelectMaterialDialog(AppSettings& settings, LibraryFolders folders,
                                           QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      folders_(std::move(folders)),
      logic_(SelectMaterialLogic::FromLibrary(folders_.UserMaterialLibrary(), settings.material)) {
    setWindowTitle(UiText(40730));
    setObjectName(QStringLiteral("selectMaterialDialog"));

    list_ = new MaterialList(logic_, this);
    list_->setObjectName(QStringLiteral("materialList"));
    list_->setMinimumSize(420, 340);
    for (const MaterialListRow& row : logic_.Rows()) {
        auto* item = new QListWidgetItem(Text(row.text), list_);
        if (row.material < 0) {
            QFont bold = item->font();
            bold.setBold(!row.text.empty());
            item->setFont(bold);
        }
    }

    name_ = ReadOnlyField(this, "materialName");
    type_ = ReadOnlyField(this, "materialType");
    image_ = ReadOnlyField(this, "imageName");
    version_ = ReadOnlyField(this, "version");
    version_->setEnabled(false);

    auto* details = new QGridLayout;
    const std::pair<int, QLineEdit*> fields[] = {
        {40733, name_}, {40734, type_}, {40735, image_}, {40736, version_}};
    int r = 0;
    for (const auto& [text, edit] : fields) {
        auto* label = new QLabel(UiText(text), this);
        label->setBuddy(edit);
        details->addWidget(label, r, 0);
        details->addWidget(edit, r, 1);
        ++r;
    }

    auto* modify = new QPushButton(UiText(40737), this);
    modify->setObjectName(QStringLiteral("modifyMaterial"));
    auto* reset = new QPushButton(UiText(40738), this);
    reset->setObjectName(QStringLiteral("resetToCurrent"));
    LeaveReturnToDefault({modify, reset});
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(UiText(40731), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(UiText(40732), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(details);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(modify);
    bottom->addWidget(reset);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    connect(buttons, &QDialogButtonBox::accepted, this, &SelectMaterialDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SelectMaterialDialog::reject);
    connect(modify, &QPushButton::clicked, this, &SelectMaterialDialog::ModifyMaterial);
    connect(reset, &QPushButton::clicked, this, &SelectMaterialDialog::ResetToCurrent);
    connect(list_, &QListWidget::currentRowChanged, this, &SelectMaterialDialog::RowSelected);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    if (logic_.InitialRow() >= 0)
        SelectRow(logic_.InitialRow());
}

void SelectMaterialDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
    if (QListWidgetItem* current = list_->currentItem())
        list_->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

int SelectMaterialDialog::SelectedRow() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void SelectMaterialDialog::SelectRow(int row) {
    list_->setCurrentRow(logic_.SelectionFor(row));
}

void SelectMaterialDialog::RowSelected(int row) {
    if (const MaterialRecord* m = logic_.MaterialAt(row)) {
        ShowDetails(*m);
        return;
    }
    // A heading or spacing row: the selection moves on once the list has finished handling
    // the click (moving it from inside the click would leave the clicked row selected).
    const int target = logic_.SelectionFor(row);
    if (target == row)
        return;
    QTimer::singleShot(0, this, [this, row, target] {
        if (list_->currentRow() == row)
            list_->setCurrentRow(target);
    });
}

void SelectMaterialDialog::ShowDetails(const MaterialRecord& material) {
    const MaterialDetails d = SelectMaterialLogic::Details(material, settings_);
    name_->setText(Text(d.name));
    type_->setText(Text(d.type));
    image_->setText(Text(d.imageName));
    version_->setText(Text(d.version));
}

void SelectMaterialDialog::accept() {
    MaterialRecord chosen;
    if (!logic_.Accept(SelectedRow(), chosen)) {
        reject();
        return;
    }
    settings_.material = chosen;
    QDialog::accept();
}

void SelectMaterialDialog::ModifyMaterial() {
    const int row = SelectedRow();
    MaterialRecord* material = logic_.MutableMaterialAt(row);
    if (!material)
        return;
    MaterialRecord edited = *material;
    if (!RunMaterialColourDialog(this, settings_, edited, folders_))
        return;
    *material = edited;
    list_->setFocus();
    // A working entry is saved at once; a failed write (the entry is gone) is not reported.
    if (!material->isDefault)
        UpdateMaterial(folders_.UserMaterialLibrary(), *material);
}

void SelectMaterialDialog::ResetToCurrent() {
    if (logic_.InitialRow() < 0)
        return;
    SelectRow(logic_.InitialRow());
    if (const MaterialRecord* m = logic_.MaterialAt(logic_.InitialRow()))
        ShowDetails(*m);
}

bool RunSelectMaterialDialog(QWidget* parent, AppSettings& settings,
                             const LibraryFolders& folders) {
    SelectMaterialDialog dialog(settings, folders, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool RunSelectMaterialDialog(QWidget* parent, AppSettings& settings) {
    return RunSelectMaterialDialog(parent, settings, CurrentLibraryFolders(settings));
}

}  // namespace halvorn
