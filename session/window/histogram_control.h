#pragma once

#include <QPixmap>
#include <QWidget>

#include "session/core/parameter_panel_logic.h"

namespace halvorn {

/// The histogram of the parameter panel with its four draggable markers: black, middle and
/// white below the base line, the vertical maximum at the left. A thin view over the panel's
/// `ParameterPanelLogic`, which holds the bins, the markers and every rule; the control only
/// paints and forwards the mouse. The axes and the histogram are cached in a pixmap until the
/// size, the bins or the vertical maximum change.
class HistogramControl : public QWidget {
    Q_OBJECT

  public:
    /// `logic` belongs to the panel and outlives the control.
    explicit HistogramControl(ParameterPanelLogic& logic, QWidget* parent = nullptr);

    /// The bins or the vertical maximum changed: the cached background is dropped; repaints.
    void InvalidateBackground();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    /// A level marker is being dragged: the texts follow, nothing is sent.
    void levelsDragged();
    /// A level marker was released: one update is sent.
    void levelsReleased();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void PaintBackground();

    ParameterPanelLogic& logic_;
    QPixmap background_;
};

}  // namespace halvorn
