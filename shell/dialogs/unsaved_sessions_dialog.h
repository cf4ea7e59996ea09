#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace halvorn {

/// What to do with the sessions that have unsaved work when the program is to end.
enum class QuitAnswer {
    SaveAll,     ///< save each one (as "Save Session" does), then quit
    DiscardAll,  ///< quit without saving
    Cancel,      ///< keep the program open
};

/// The question before quitting with several sessions that have unsaved work: their names in
/// a list, and Save All, Discard All and Cancel (Return saves, Esc cancels). Deciding for each
/// session on its own is Cancel and closing them one by one.
class UnsavedSessionsDialog : public QDialog {
    Q_OBJECT

  public:
    /// `sessions`: one line per session with unsaved work, as the Window menu names it.
    explicit UnsavedSessionsDialog(const QStringList& sessions, QWidget* parent = nullptr);

    QuitAnswer Answer() const { return answer_; }
    QListWidget* List() const { return list_; }
    QPushButton* SaveAllButton() const { return saveAll_; }
    QPushButton* DiscardAllButton() const { return discardAll_; }
    QPushButton* CancelButton() const { return cancel_; }

    /// Runs the dialog modally on `parent`.
    static QuitAnswer Ask(const QStringList& sessions, QWidget* parent);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Finish(QuitAnswer answer);

    QuitAnswer answer_ = QuitAnswer::Cancel;
    QListWidget* list_ = nullptr;
    QPushButton* saveAll_ = nullptr;
    QPushButton* discardAll_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace halvorn
