#include "dialogs/library/machine_properties_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/library/dialog_buttons.h"
#include "documents/machine_library.h"
#include "gcode/gcode_texts.h"
#include "session/core/gcode_settings_store.h"
#include "session/window/dialogs/centre_dialog.h"
#include "session/window/dialogs/gcode_settings_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

constexpr int kItemRole = Qt::UserRole;
/// Longest text "Add" takes from an entry edit.
constexpr int kEntryLength = 31;

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

QLineEdit* Field(QWidget* parent, const char* name, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

std::vector<std::string> Rows(const QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

void Fill(QListWidget* list, const std::vector<std::string>& rows) {
    list->clear();
    for (const std::string& row : rows)
        list->addItem(Text(row));
}

}  // namespace

MachinePropertiesDialog::MachinePropertiesDialog(AppSettings& settings, MachineDialogMode mode,
                                                 LibraryFolders folders, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      folders_(std::move(folders)),
      logic_(ListMachines(folders_.UserMachineLibrary()), settings, mode) {
    setWindowTitle(UiText(40700));
    setObjectName(QStringLiteral("machinePropertiesDialog"));
    const bool editing = mode == MachineDialogMode::Editing;

    // The makes and models.
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("machineTree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    tree_->setMinimumWidth(260);
    QPalette palette = tree_->palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(g, QPalette::Highlight, QColor(0, 120, 215));
        palette.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    tree_->setPalette(palette);
    const auto& makes = logic_.Makes();
    for (std::size_t m = 0; m < makes.size(); ++m) {
        auto* makeItem = new QTreeWidgetItem(tree_, QStringList{Text(makes[m].name)});
        makeItem->setData(0, kItemRole, QPoint(static_cast<int>(m), -1));
        for (std::size_t k = 0; k < makes[m].models.size(); ++k) {
            auto* modelItem =
                new QTreeWidgetItem(makeItem, QStringList{Text(makes[m].models[k].name)});
            modelItem->setData(0, kItemRole, QPoint(static_cast<int>(m), static_cast<int>(k)));
        }
    }
    tree_->expandAll();
    auto* treeGroup = new QGroupBox(UiText(40709), this);
    (new QVBoxLayout(treeGroup))->addWidget(tree_);

    // The model's values.
    make_ = Field(this, "make", true);
    model_ = Field(this, "model", true);
    power_ = Field(this, "power", false);
    speed_ = Field(this, "maxSpeed", false);
    turnTime_ = Field(this, "turnTime", false);
    spotSize_ = Field(this, "spotSize", true);
    dpi_ = Field(this, "dpi", true);
    auto* version = Field(this, "version", true);
    version->setEnabled(false);
    version->setText(Text(settings.appVersion));
    // Spot size and resolution are read-only: only their lists' "Use" fills them.

    auto* propertiesGroup = new QGroupBox(UiText(40710), this);
    auto* grid = new QGridLayout(propertiesGroup);
    struct Row {
        int label;
        QLineEdit* edit;
        QString unit;
    };
    const Row rows[] = {
        {40723, make_, {}},
        {40724, model_, {}},
        {40711, power_, UiText(40716)},
        {40712, speed_, UiText(SpeedUnitTextNumber(settings.units))},
        {40713, turnTime_, UiText(40718)},
        {40781, spotSize_, UiText(LengthUnitTextNumber(settings.units))},
        {40721, dpi_, UiText(40720)},
        {40725, version, {}},
    };
    int r = 0;
    for (const Row& row : rows) {
        auto* label = new QLabel(UiText(row.label), propertiesGroup);
        label->setBuddy(row.edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(row.edit, r, 1);
        if (!row.unit.isEmpty())
            grid->addWidget(new QLabel(row.unit, propertiesGroup), r, 2);
        ++r;
    }

    auto* lists = new QHBoxLayout;
    lists->addWidget(MakeListGroup(40715, resolutions_, dpi_, "resolutions"));
    lists->addWidget(MakeListGroup(40714, spotSizes_, spotSize_, "spotSizes"));
    lists->addWidget(MakeListGroup(40726, watts_, power_, "watts"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(UiText(40701), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    ok->setObjectName(QStringLiteral("okButton"));
    buttons->addButton(UiText(40702), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    auto* toDefault = new QPushButton(UiText(40704), this);
    toDefault->setObjectName(QStringLiteral("resetToDefault"));
    toDefault->setVisible(editing);
    auto* toCurrent = new QPushButton(UiText(40703), this);
    toCurrent->setObjectName(QStringLiteral("resetToCurrent"));
    toCurrent->setVisible(false);
    LeaveReturnToDefault({toDefault, toCurrent});
    connect(buttons, &QDialogButtonBox::accepted, this, &MachinePropertiesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MachinePropertiesDialog::reject);
    connect(toDefault, &QPushButton::clicked, this, &MachinePropertiesDialog::ResetToDefault);
    connect(toCurrent, &QPushButton::clicked, this, &MachinePropertiesDialog::ResetToCurrent);
    gcodeSettings_ = new QPushButton(UiText(gcode_texts::kSettingsButton), this);
    gcodeSettings_->setObjectName(QStringLiteral("gcodeSettings"));
    gcodeSettings_->setAutoDefault(false);
    gcodeSettings_->setEnabled(false);
    connect(gcodeSettings_, &QPushButton::clicked, this,
            &MachinePropertiesDialog::EditModelGcodeSettings);

    auto* right = new QVBoxLayout;
    right->addWidget(propertiesGroup);
    right->addLayout(lists, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(treeGroup, 1);
    top->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(toDefault);
    bottom->addWidget(toCurrent);
    bottom->addWidget(gcodeSettings_);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);

    connect(tree_, &QTreeWidget::currentItemChanged, this,
            &MachinePropertiesDialog::SelectionChanged);
    ResetToCurrent();
}

QWidget* MachinePropertiesDialog::MakeListGroup(int title, ListGroup& group, QLineEdit* target,
                                                const char* name) {
    const bool editing = logic_.Mode() == MachineDialogMode::Editing;
    auto* box = new QGroupBox(UiText(title), this);
    group.list = new QListWidget(box);
    group.list->setObjectName(QLatin1String(name) + QStringLiteral("List"));
    group.entry = new QLineEdit(box);
    group.entry->setObjectName(QLatin1String(name) + QStringLiteral("Entry"));
    group.entry->setMaxLength(kEntryLength);
    group.target = target;
    auto* use = new QPushButton(UiText(40706), box);
    use->setObjectName(QLatin1String(name) + QStringLiteral("Use"));
    auto* add = new QPushButton(UiText(40707), box);
    add->setObjectName(QLatin1String(name) + QStringLiteral("Add"));
    auto* del = new QPushButton(UiText(40708), box);
    del->setObjectName(QLatin1String(name) + QStringLiteral("Del"));
    LeaveReturnToDefault({use, add, del});
    group.entry->setVisible(editing);
    add->setVisible(editing);
    del->setVisible(editing);

    auto* grid = new QGridLayout(box);
    grid->addWidget(group.list, 0, 0, 1, 2);
    grid->addWidget(use, 1, 0, 1, 2);
    grid->addWidget(group.entry, 2, 0, 1, 2);
    grid->addWidget(add, 3, 0);
    grid->addWidget(del, 3, 1);

    QListWidget* list = group.list;
    QLineEdit* entry = group.entry;
    connect(use, &QPushButton::clicked, this, [list, target] {
        if (QListWidgetItem* item = list->currentItem())
            target->setText(item->text());
    });
    connect(add, &QPushButton::clicked, this, [list, entry] {
        if (entry->text().isEmpty())
            return;
        list->addItem(entry->text());
        entry->clear();
    });
    connect(del, &QPushButton::clicked, this, [list] {
        if (QListWidgetItem* item = list->currentItem())
            delete list->takeItem(list->row(item));
    });
    return box;
}

void MachinePropertiesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

QTreeWidgetItem* MachinePropertiesDialog::ItemFor(MachineItem item) const {
    QTreeWidgetItem* make = tree_->topLevelItem(item.make);
    if (!make || !item.IsModel())
        return make;
    return make->child(item.model);
}

std::optional<MachineItem> MachinePropertiesDialog::SelectedItem() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return std::nullopt;
    const QPoint p = item->data(0, kItemRole).toPoint();
    return MachineItem{p.x(), p.y()};
}

void MachinePropertiesDialog::SelectionChanged() {
    if (moving_)
        return;
    const std::optional<MachineItem> selected = SelectedItem();
    if (!selected)
        return;
    const MachineItem target = logic_.SelectionFor(*selected);
    if (!(target == *selected)) {
        moving_ = true;
        tree_->setCurrentItem(ItemFor(target));
        moving_ = false;
    }
    if (target.IsModel())
        ShowFields(logic_.Show(target));
    gcodeSettings_->setEnabled(target.IsModel());
}

void MachinePropertiesDialog::EditModelGcodeSettings() {
    const std::optional<MachineItem> selected = SelectedItem();
    if (!selected || !selected->IsModel())
        return;
    const MachineRecord& make = logic_.Makes().at(static_cast<std::size_t>(selected->make));
    // The defaults follow the model as edited here (its maximum speed is the rapid rate).
    MachineModel model = logic_.WorkingCopy(*selected);
    logic_.ReadEdits(Edits(), model);
    StoredGcodeSettings stored = LoadGcodeSettings(folders_.userDataFolder, make.name, model);
    if (stored.warning) {
        QMessageBox::warning(this, UiText(stored.warning->caption),
                             UiText(stored.warning->text) + Text(stored.warning->detail));
    }
    const GcodeSettings start = logic_.KeptGcodeSettingsOf(*selected).value_or(stored.settings);
    if (const std::optional<GcodeSettings> edited =
            halvorn::EditGcodeSettings(this, make.name, model.name, start, stored.defaults))
        logic_.KeepGcodeSettings(*selected, *edited);
}

void MachinePropertiesDialog::ShowFields(const MachineFields& f) {
    make_->setText(Text(f.make));
    model_->setText(Text(f.model));
    power_->setText(Text(f.power));
    speed_->setText(Text(f.maxSpeed));
    turnTime_->setText(Text(f.turnTime));
    spotSize_->setText(Text(f.spotSize));
    dpi_->setText(Text(f.dpi));
    Fill(resolutions_.list, f.resolutions);
    Fill(spotSizes_.list, f.spotSizes);
    Fill(watts_.list, f.watts);
}

MachineFields MachinePropertiesDialog::ShownFields() const {
    MachineFields f;
    f.make = make_->text().toStdString();
    f.model = model_->text().toStdString();
    const MachineEdits e = Edits();
    f.power = e.power;
    f.maxSpeed = e.maxSpeed;
    f.turnTime = e.turnTime;
    f.spotSize = e.spotSize;
    f.dpi = e.dpi;
    const MachineLists l = Lists();
    f.resolutions = l.resolutions;
    f.spotSizes = l.spotSizes;
    f.watts = l.watts;
    return f;
}

MachineEdits MachinePropertiesDialog::Edits() const {
    return {power_->text().toStdString(), speed_->text().toStdString(),
            turnTime_->text().toStdString(), spotSize_->text().toStdString(),
            dpi_->text().toStdString()};
}

MachineLists MachinePropertiesDialog::Lists() const {
    return {Rows(resolutions_.list), Rows(spotSizes_.list), Rows(watts_.list)};
}

void MachinePropertiesDialog::ResetToCurrent() {
    if (const std::optional<MachineItem> current = logic_.CurrentItem()) {
        tree_->setCurrentItem(ItemFor(*current));
        tree_->setFocus();
    }
}

void MachinePropertiesDialog::ResetToDefault() {
    const std::optional<MachineItem> selected = SelectedItem();
    if (!selected || !selected->IsModel())
        return;
    const MachineRecord& make = logic_.Makes().at(static_cast<std::size_t>(selected->make));
    MachineModel shipped;
    if (!FindMachineModel(folders_.UserMachineLibrary(), make.name, true,
                          make.models.at(static_cast<std::size_t>(selected->model)).name, shipped))
        return;
    ShowFields(logic_.ResetToDefault(*selected, shipped));
    QApplication::beep();
}

void MachinePropertiesDialog::accept() {
    const MachinePropertiesLogic::OkResult result =
        logic_.Ok(SelectedItem(), Edits(), Lists(), settings_);
    switch (result.outcome) {
        case MachinePropertiesLogic::OkOutcome::Cancel:
            reject();
            return;
        case MachinePropertiesLogic::OkOutcome::SelectModel:
            QMessageBox::warning(this, UiText(40728), UiText(40727));
            return;
        case MachinePropertiesLogic::OkOutcome::Accept:
            break;
    }
    // A failed write is not reported: the settings take the model all the same.
    if (result.libraryMake && result.libraryModel)
        UpdateMachineModel(folders_.UserMachineLibrary(), *result.libraryMake,
                           *result.libraryModel);
    for (const KeptGcodeSettings& kept : result.gcodeSettings) {
        const SessionResult stored =
            StoreGcodeSettings(folders_.userDataFolder, kept.make, kept.model, kept.settings);
        if (!stored) {
            QMessageBox::warning(this, UiText(stored.message.caption),
                                 UiText(stored.message.text) + Text(stored.message.detail));
        }
    }
    QDialog::accept();
}

bool RunMachinePropertiesDialog(QWidget* parent, AppSettings& settings, MachineDialogMode mode,
                                const LibraryFolders& folders) {
    MachinePropertiesDialog dialog(settings, mode, folders, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool RunMachinePropertiesDialog(QWidget* parent, AppSettings& settings, MachineDialogMode mode) {
    return RunMachinePropertiesDialog(parent, settings, mode, CurrentLibraryFolders(settings));
}

}  // namespace halvorn
