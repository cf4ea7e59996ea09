#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QProgressBar;
class QToolButton;

namespace halvorn {

/// The status bar of a session: three parts ending at 1/4 and 5/8 of the width and at the right
/// edge, and a progress bar over part 0 during long operations. A text that starts with a tab
/// is centred in its part.
class SessionStatusBar : public QWidget {
    Q_OBJECT

  public:
    explicit SessionStatusBar(QWidget* parent = nullptr);

    void SetPartText(int part, const QString& text);
    QString PartText(int part) const { return texts_[static_cast<std::size_t>(part)]; }
    /// Where each part ends for a bar `width` wide.
    static std::array<int, 3> PartEnds(int width);

    /// Shows the progress bar at `percent`, or where it is when that is higher: within one
    /// piece of work it only rises. Part 0 says `busyText`.
    void ShowProgress(int percent, const QString& busyText);
    /// The next ShowProgress starts the bar anew.
    void ResetProgress();
    /// Hides the progress bar and the Cancel button; part 0 is left to the caller.
    void HideProgress();
    bool ProgressVisible() const;
    int ProgressValue() const;
    /// Shows Cancel beside the progress while the work can be stopped.
    void SetStoppable(bool stoppable);
    bool Stoppable() const;

    QSize sizeHint() const override;

    /// The Cancel text and tip anew (a language change).
    void RetranslateUi();

  signals:
    /// Cancel was pressed.
    void stopRequested();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlaceProgress();

    std::array<QLabel*, 3> parts_{};
    std::array<QString, 3> texts_;
    QProgressBar* progress_ = nullptr;
    QToolButton* stop_ = nullptr;
};

}  // namespace halvorn
