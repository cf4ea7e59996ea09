#pragma once

#include <QWidget>

namespace halvorn {

/// The strip under the views that holds the shown lower panel: as high as the panel, which
/// keeps its own size and is centred (at x = 0 when the strip is narrower). The strip never
/// makes the window wider than the user wants it.
class LowerPanelArea : public QWidget {
  public:
    explicit LowerPanelArea(QWidget* parent);

    /// Shows `panel` (a child of the strip) and hides its other children; none: no panel.
    void SetShown(QWidget* panel);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void resizeEvent(QResizeEvent*) override { Place(); }

  private:
    /// The panel keeps its natural size where the window is wide enough; in a narrower window
    /// it gives up what its layout can spare (down to its minimum), centred either way.
    void Place();

    QWidget* shown_ = nullptr;
};

}  // namespace halvorn
