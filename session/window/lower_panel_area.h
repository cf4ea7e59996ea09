#pragma once

#include <QScrollArea>

namespace halvorn {

/// The strip under the views that holds the shown lower panel: as high as the panel, which
/// keeps its own size and is centred. Where the strip is narrower than the panel's natural
/// width the panel first gives up what its layout can spare (down to its minimum); narrower
/// still, the panel keeps its minimum and the strip scrolls it sideways, so that no control is
/// ever cut off. The strip never makes the window wider than the user wants it.
class LowerPanelArea : public QScrollArea {
  public:
    explicit LowerPanelArea(QWidget* parent);

    /// The widget the panels are made in (their parent).
    QWidget* Holder() const { return holder_; }
    /// Shows `panel` (a child of Holder()) and hides the other panels; none: no panel.
    void SetShown(QWidget* panel);
    /// Lays the shown panel out again for its size now (its texts changed).
    void Refit();
    /// Whether the shown panel is wider than the strip and scrolls.
    bool Scrolls() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place();

    QWidget* holder_ = nullptr;
    QWidget* shown_ = nullptr;
    int panelHeight_ = 0;
    bool refitting_ = false;
};

}  // namespace halvorn
