#pragma once

#include <QWidget>
#include <array>

class QLabel;
class QProgressBar;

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

    /// Shows the progress bar at `percent` and paints the bar at once (the work that reports
    /// it runs on this thread, so no event would paint it).
    void ShowProgress(int percent, const QString& busyText);
    void HideProgress(const QString& readyText);
    bool ProgressVisible() const;
    int ProgressValue() const;

    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::array<QLabel*, 3> parts_{};
    std::array<QString, 3> texts_;
    QProgressBar* progress_ = nullptr;
};

}  // namespace halvorn
