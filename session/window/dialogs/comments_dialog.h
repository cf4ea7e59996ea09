#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace halvorn {

/// The engraver's comments of a session: a multi-line edit (Return starts a new line), OK at
/// the lower right and Cancel at the lower left. Comments() holds the edit's text.
class CommentsDialog : public QDialog {
    Q_OBJECT

  public:
    CommentsDialog(const QString& comments, QWidget* parent);

    QString Comments() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QPlainTextEdit* edit_ = nullptr;
};

}  // namespace halvorn
