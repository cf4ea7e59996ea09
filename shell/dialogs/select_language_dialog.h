#pragma once

#include <QDialog>

#include <cstdint>

#include "documents/localisation/language_list.h"

class QListWidget;

namespace halvorn {

/// The row selected when the language list opens: the first entry marked default, else the
/// first entry; -1 for an empty list.
int InitialLanguageRow(const LanguageList& languages);

/// The language selection list: every language in list order, the default one selected.
/// Its texts are the program's own, whatever language is loaded.
class SelectLanguageDialog : public QDialog {
    Q_OBJECT

  public:
    explicit SelectLanguageDialog(const LanguageList& languages, QWidget* parent = nullptr);

    /// The language number of the selected entry; 0 when none is selected.
    std::int32_t SelectedNumber() const;

    /// Runs the dialog: the chosen language number, or 0 for Cancel or no selection.
    static std::int32_t Choose(const LanguageList& languages, QWidget* parent);

    QListWidget* List() const { return list_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QListWidget* list_ = nullptr;
};

}  // namespace halvorn
