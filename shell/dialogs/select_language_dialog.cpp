#include "shell/dialogs/select_language_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/window/dialogs/centre_dialog.h"
#include "session/window/ui_text.h"

namespace halvorn {

int InitialLanguageRow(const LanguageList& languages) {
    for (std::size_t i = 0; i < languages.size(); ++i)
        if (languages[i].isDefault)
            return static_cast<int>(i);
    return languages.empty() ? -1 : 0;
}

SelectLanguageDialog::SelectLanguageDialog(const LanguageList& languages, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(BuiltInUiText(40791));
    list_ = new QListWidget(this);
    for (const LanguageEntry& entry : languages) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.name), list_);
        item->setData(Qt::UserRole, entry.number);
    }
    list_->setCurrentRow(InitialLanguageRow(languages));
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(BuiltInUiText(40501), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(BuiltInUiText(40502), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 40, metrics.lineSpacing() * 16);
}

std::int32_t SelectLanguageDialog::SelectedNumber() const {
    const QListWidgetItem* item = list_->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

std::int32_t SelectLanguageDialog::Choose(const LanguageList& languages, QWidget* parent) {
    SelectLanguageDialog dialog(languages, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.SelectedNumber() : 0;
}

void SelectLanguageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreDialog(this);
}

}  // namespace halvorn
