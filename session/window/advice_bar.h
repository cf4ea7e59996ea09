#pragma once

#include <QFrame>

#include <optional>

#include "session/window/advice_bar_content.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace halvorn {

/// The slim bar above the views that shows the engraving advice while an item of it matters:
/// the sentences, "Resize for Engraving..." and a button that hides the bar until the advice
/// changes. Only shows what it is given.
class AdviceBar : public QFrame {
    Q_OBJECT

  public:
    explicit AdviceBar(QWidget* parent = nullptr);

    /// The advice as it stands; the bar shows or hides itself.
    void Show(const AdviceBarContent& content);
    /// Whether the window lets the image be resized now (not while the report page is shown,
    /// as the frame's Resize Image... command): "Resize for Engraving..." needs this too.
    void AllowResize(bool allowed);
    /// Reloads the button texts (a language change); the sentences come with the next Show.
    void RetranslateUi();

    const AdviceBarState& State() const { return state_; }
    QLabel* TextLabel() const { return text_; }
    QPushButton* ResizeButton() const { return resize_; }
    QToolButton* HideButton() const { return hide_; }

  signals:
    /// "Resize for Engraving..." was clicked.
    void resizeRequested();

  private:
    void Follow();

    AdviceBarState state_;
    /// What the widgets show now; nothing while hidden.
    std::optional<AdviceBarContent> shown_;
    bool resizeAllowed_ = true;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* resize_ = nullptr;
    QToolButton* hide_ = nullptr;
};

}  // namespace halvorn
