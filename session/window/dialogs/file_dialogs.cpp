#include "session/window/dialogs/file_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "gcode/gcode_texts.h"
#include "session/window/ui_text.h"

namespace halvorn {

namespace {

bool useNative = true;

/// "Name (*.a *.b)" lines of a file dialog from a text and ";"-separated patterns.
QString FilterLine(const QString& text, const QString& patterns) {
    QString spaced = patterns;
    spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
    // A text that already names its patterns ("TIFF Image (*.tiff)") gets the full list.
    QString name = text;
    const qsizetype open = name.lastIndexOf(QLatin1String(" ("));
    if (open > 0 && name.endsWith(QLatin1Char(')')))
        name.truncate(open);
    return name + QStringLiteral(" (") + spaced + QLatin1Char(')');
}

std::optional<QString> Run(QFileDialog& dialog) {
    if (!useNative)
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> Open(QWidget* parent, const QString& folder, const QStringList& filters,
                            const QString& suffix) {
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffix);
    return Run(dialog);
}

std::optional<QString> Save(QWidget* parent, const QString& title, const QString& folder,
                            const QString& name, const QStringList& filters, int filterIndex,
                            const QString& suffix) {
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (filterIndex >= 0 && filterIndex < filters.size())
        dialog.selectNameFilter(filters[filterIndex]);
    dialog.setDefaultSuffix(suffix);
    if (!name.isEmpty())
        dialog.selectFile(name);
    return Run(dialog);
}

QString SessionFilter() {
    return FilterLine(UiText(40837), QStringLiteral("*.hvs"));
}
QString ParameterFilter() {
    return FilterLine(UiText(40838), QStringLiteral("*.hvp"));
}
QString AllFilesFilter() {
    return FilterLine(UiText(40836), QStringLiteral("*"));
}

}  // namespace

void UseNativeFileDialogs(bool on) {
    useNative = on;
}

std::optional<QString> AskImageToOpen(QWidget* parent, const QString& folder) {
    return Open(parent, folder,
                {FilterLine(UiText(40835), QStringLiteral("*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;"
                                                          "*.heic;*.heif;*.avif")),
                 AllFilesFilter()},
                QStringLiteral("jpg"));
}

std::optional<QString> AskImageSavePath(QWidget* parent, const SaveProposal& proposal) {
    QStringList filters;
    for (const SaveFilter& f : proposal.filters)
        filters << FilterLine(UiText(f.text), QString::fromStdString(f.patterns));
    return Save(parent, UiText(40228), QString::fromStdString(proposal.folder),
                QString::fromStdString(proposal.fileName), filters, proposal.filterIndex - 1,
                QString::fromStdString(proposal.defaultExtension));
}

std::optional<QString> AskGcodeSavePath(QWidget* parent, const SaveProposal& proposal) {
    QStringList filters;
    for (const SaveFilter& f : proposal.filters)
        filters << FilterLine(UiText(f.text), QString::fromStdString(f.patterns));
    return Save(parent, UiText(gcode_texts::kExportTitle), QString::fromStdString(proposal.folder),
                QString::fromStdString(proposal.fileName), filters, proposal.filterIndex - 1,
                QString::fromStdString(proposal.defaultExtension));
}

std::optional<QString> AskSessionSavePath(QWidget* parent, const QString& folder,
                                          const QString& initialName) {
    return Save(parent, QString(), folder, initialName, {SessionFilter()}, 0,
                QStringLiteral("hvs"));
}

std::optional<QString> AskSessionToOpen(QWidget* parent, const QString& folder) {
    return Open(parent, folder, {SessionFilter(), AllFilesFilter()}, QStringLiteral("hvs"));
}

std::optional<QString> AskParametersToImport(QWidget* parent, const QString& folder) {
    return Open(parent, folder, {ParameterFilter()}, QStringLiteral("hvp"));
}

std::optional<QString> AskParametersExportPath(QWidget* parent, const QString& folder) {
    return Save(parent, QString(), folder, QString(), {ParameterFilter()}, 0,
                QStringLiteral("hvp"));
}

// --- Test cards and their calibration -------------------------------------------------------

std::optional<QString> AskTestCardSavePath(QWidget* parent, const QString& folder,
                                           const QString& name) {
    // An engraved image: BMP, PNG or TIFF, PNG first.
    const QStringList filters = {FilterLine(UiText(40237), QStringLiteral("*.bmp")),
                                 FilterLine(UiText(40239), QStringLiteral("*.png")),
                                 FilterLine(UiText(40240), QStringLiteral("*.tiff;*.tif"))};
    return Save(parent, UiText(41644), folder, name, filters, 1, QStringLiteral("png"));
}

std::optional<QString> AskCardLayout(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, UiText(41686), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({FilterLine(UiText(41676), QStringLiteral("*.json")), AllFilesFilter()});
    return Run(dialog);
}

QStringList AskCardPhotos(QWidget* parent, const QString& folder) {
    QFileDialog dialog(parent, UiText(41694), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(
        {FilterLine(UiText(41677),
                    QStringLiteral("*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.bmp;*.heic;*.heif;*.avif")),
         AllFilesFilter()});
    if (!useNative)
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

CloseAnswer AskToSaveBeforeClosing(QWidget* parent, const QString& title) {
    QMessageBox box(QMessageBox::Warning, UiText(40840),
                    UiText(40839).replace(QStringLiteral("%s"), title), QMessageBox::NoButton,
                    parent);
    QPushButton* save = box.addButton(UiText(40841), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(UiText(40842), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(UiText(40662), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return CloseAnswer::Save;
    if (box.clickedButton() == discard)
        return CloseAnswer::Discard;
    return CloseAnswer::Cancel;
}

}  // namespace halvorn
