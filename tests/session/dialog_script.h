#pragma once

// Modal dialogs answered by a script in the window tests on the offscreen platform: message
// boxes, Qt's own file dialogs, and any dialog a step knows.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

namespace halvorn::testing {

/// What a message box said.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

/// Answers the modal dialogs that open while it lives, one step each in order. A dialog that
/// opens after the last step is rejected and counted, and after 10 s without a dialog it gives
/// up, so that no dialog can hang the test.
class DialogScript {
  public:
    using Step = std::function<void(QWidget*)>;
    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    bool AllRan() const { return next_ == steps_.size(); }
    int Unexpected() const { return unexpected_; }

  private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (!last_.isNull() && modal == last_.data())) {
            if (++idle_ > 500)
                timer_.stop();
            return;
        }
        idle_ = 0;
        last_ = modal;
        if (next_ < steps_.size()) {
            steps_[next_++](modal);
        } else {
            ++unexpected_;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int unexpected_ = 0;
    int idle_ = 0;
    QPointer<QWidget> last_;
    QTimer timer_;
};

/// A step that records a message box and presses its button with `role` (its escape
/// button when none has that role).
inline DialogScript::Step Box(SeenBox* seen,
                              QMessageBox::ButtonRole role = QMessageBox::AcceptRole) {
    return [seen, role](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            static_cast<QDialog*>(w)->reject();
            return;
        }
        if (seen)
            *seen = {box->windowTitle(), box->text(), box->icon()};
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == role) {
                b->click();
                return;
            }
        }
        if (box->escapeButton())
            box->escapeButton()->click();
        else
            box->reject();
    };
}

/// What a file dialog proposed.
struct SeenFileDialog {
    QString folder;
    QString name;
    QString filter;
    QStringList filters;
    QString suffix;
};

/// A step that answers a file dialog with `name` in `folder` (cancels with an empty name).
inline DialogScript::Step File(const QString& folder, const QString& name,
                               SeenFileDialog* seen = nullptr, std::function<void()> before = {}) {
    return [=](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) {
            static_cast<QDialog*>(w)->reject();
            return;
        }
        if (seen) {
            seen->folder = dialog->directory().absolutePath();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            seen->name = edit ? edit->text() : QString();
            seen->filter = dialog->selectedNameFilter();
            seen->filters = dialog->nameFilters();
            seen->suffix = dialog->defaultSuffix();
        }
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(name);
        if (before) {
            // Accepted at once, before the dialog can notice what `before` did.
            before();
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            return;
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

}  // namespace halvorn::testing
