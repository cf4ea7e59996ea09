#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace halvorn {

/// Shows a preview picture (4 bytes per pixel, blue, green, red, alpha; rows top-down)
/// stretched over the whole (square) widget with smooth scaling. Without a picture the widget shows
/// only its background.
class ColourPreviewWidget : public QWidget {
    Q_OBJECT

  public:
    explicit ColourPreviewWidget(QWidget* parent = nullptr);

    void SetPicture(const std::vector<std::uint8_t>& bgra, int width, int height);
    const QImage& Picture() const { return image_; }
    QSize sizeHint() const override { return {384, 384}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};

}  // namespace halvorn
