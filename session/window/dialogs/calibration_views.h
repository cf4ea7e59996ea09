#pragma once

#include <QImage>
#include <QPolygonF>
#include <QWidget>

#include "session/core/calibration_plot.h"

namespace halvorn {

/// A photo of the card with the card's outline where it was found, fitted into the widget; a
/// line of text below it (what was found, or what went wrong).
class CalibrationPhotoView : public QWidget {
    Q_OBJECT

  public:
    explicit CalibrationPhotoView(QWidget* parent = nullptr);

    /// `outline` in the photo's pixels (empty: no card found); `text` under the photo.
    void Show(const QImage& photo, const QPolygonF& outline, const QString& text);
    void Clear();

    const QPolygonF& Outline() const { return outline_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage photo_;
    QPolygonF outline_;
    QString text_;
};

/// The lightness of the wedge steps as measured and as simulated before and after the fit, one
/// colour per power.
class CalibrationPlotView : public QWidget {
    Q_OBJECT

  public:
    explicit CalibrationPlotView(QWidget* parent = nullptr);

    void Show(CalibrationPlot plot);
    const CalibrationPlot& Plot() const { return plot_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CalibrationPlot plot_;
};

}  // namespace halvorn
