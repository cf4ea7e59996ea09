#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <optional>

#include "session/core/image_kind.h"
#include "session/core/session_draft.h"
#include "session/report/report_painter.h"
#include "session/window/display_image.h"
#include "session/window/session_bars.h"
#include "session/window/view_geometry.h"

namespace halvorn {

/// The upper part of a session window: the button bar and the image views (or, in Display
/// Info mode, the page area). It paints what its geometry, bars and display images say and
/// turns mouse input into gestures on the geometry; the window decides what a bar click does.
class SessionCanvas : public QWidget {
    Q_OBJECT

  public:
    explicit SessionCanvas(QWidget* parent = nullptr);

    ViewGeometry& Geometry() { return geometry_; }
    const ViewGeometry& Geometry() const { return geometry_; }
    SessionBars& Bars() { return bars_; }
    const SessionBars& Bars() const { return bars_; }

    /// The display form of one image (a null image when the session has none).
    void SetImage(ImageKind kind, DisplayImage image);
    const DisplayImage& Image(ImageKind kind) const {
        return images_[static_cast<std::size_t>(kind)];
    }
    /// The images the two views show.
    void SetShown(ImageKind left, ImageKind right);

    /// A draft of the previews, drawn over their images in its area until cleared.
    void SetDraft(const DraftImages& draft);
    /// Clears the draft of one image, or of all.
    void ClearDraft(std::optional<ImageKind> kind = std::nullopt);
    bool HasDraft() const;
    /// Paints and drafts taken so far (for measurements).
    int PaintCount() const { return paintCount_; }
    int DraftCount() const { return draftCount_; }

    /// The report page shown in Display Info mode, at the left view's zoom and position.
    void SetReportPage(ReportPage page);
    const ReportPage& Page() const { return reportPage_; }

    /// Places the views for the current size (also done on every resize).
    void Relayout();

    /// The bar icons: enabled and disabled.
    const QPixmap& Icon(int index, bool enabled) const;

    /// The tooltip text number of a bar slot.
    static int SlotTipText(bool rightBar, int slot) {
        return rightBar ? kFirstImageTip + slot : kFirstLeftTip + slot;
    }
    /// The tooltip of the views (and the page): the mouse gestures and the zoom keys.
    static constexpr int kGesturesTip = 41214;

  signals:
    /// An enabled bar slot was clicked.
    void slotClicked(bool rightBar, int slot);
    /// A view's zoom or position changed through the mouse.
    void zoomChanged();
    /// The canvas was laid out anew (the window places its child controls).
    void laidOut();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    static constexpr int kFirstLeftTip = 40302;   ///< "Clone this Session" ... "Cycle Images"
    static constexpr int kFirstImageTip = 40305;  ///< "Original" ... "Cycle Images"

    void LoadArtwork();
    void PaintViews(QPainter& painter) const;
    void PaintDraggedRectangle(QPainter& painter) const;
    void PaintBar(QPainter& painter) const;
    void PaintSlot(QPainter& painter, const ViewRect& rect, const BarSlot& slot, int icon) const;
    bool AnyImage() const;

    ViewGeometry geometry_;
    SessionBars bars_;
    std::array<DisplayImage, kImageKindCount> images_;
    ImageKind leftImage_ = ImageKind::Original;
    ImageKind rightImage_ = ImageKind::Grayscale;
    std::array<QPixmap, SessionBars::kLeftSlots> enabledIcons_;
    std::array<QPixmap, SessionBars::kLeftSlots> disabledIcons_;
    QPixmap pattern_;
    ReportPage reportPage_;
    std::vector<ReportItem> reportItems_;  ///< the page laid out for the screen
    DraftArea draftArea_;
    std::array<DisplayImage, kImageKindCount> drafts_;
    int paintCount_ = 0;
    int draftCount_ = 0;
};

}  // namespace halvorn
