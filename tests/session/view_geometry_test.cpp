#include "session/window/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "session/window/session_bars.h"

namespace halvorn {
namespace {

/// A split canvas of 1006 × 632: views of 500 × 600 below the 32-pixel bar, the right one
/// from x = 506, showing a 2000 × 1000 image.
ViewGeometry SplitCanvas(bool split = true, bool sync = true) {
    ViewGeometry g;
    g.SetImageSize(2000, 1000);
    g.SetSplit(split);
    g.SetSync(sync);
    g.Layout(1006, 632);
    g.ZoomToFit();
    return g;
}

void ExpectImagePointAt(const ViewGeometry& g, ViewSide side, double x, double y, double u,
                        double v) {
    const ViewPoint p = g.CanvasToImage(side, x, y);
    EXPECT_NEAR(p.x, u, 1e-9);
    EXPECT_NEAR(p.y, v, 1e-9);
}

TEST(ViewGeometryTest, LayoutPlacesViewsAndSplitter) {
    const ViewGeometry g = SplitCanvas();
    EXPECT_DOUBLE_EQ(g.Rect(ViewSide::Left).right, 500);
    EXPECT_DOUBLE_EQ(g.SplitterRect().left, 500);
    EXPECT_DOUBLE_EQ(g.SplitterRect().right, 506);
    EXPECT_DOUBLE_EQ(g.Rect(ViewSide::Right).left, 506);
    EXPECT_DOUBLE_EQ(g.Rect(ViewSide::Right).top, 32);
    EXPECT_DOUBLE_EQ(g.Rect(ViewSide::Right).bottom, 632);
    const ViewGeometry single = SplitCanvas(false);
    EXPECT_DOUBLE_EQ(single.Rect(ViewSide::Left).right, 1006);
    EXPECT_FALSE(single.Rect(ViewSide::Right).HasArea());
}

TEST(ViewGeometryTest, FitCentresTheImage) {
    const ViewGeometry g = SplitCanvas();
    for (ViewSide side : {ViewSide::Left, ViewSide::Right}) {
        SCOPED_TRACE(static_cast<int>(side));
        const ViewZoom& z = g.Zoom(side);
        EXPECT_DOUBLE_EQ(z.zoom, 0.25);  // min(600 / 1000, 500 / 2000)
        EXPECT_DOUBLE_EQ(z.relativeZoom, 1.0);
        const ViewRect& r = g.Rect(side);
        ExpectImagePointAt(g, side, r.left + r.Width() / 2, r.top + r.Height() / 2, 1000, 500);
        EXPECT_DOUBLE_EQ(z.offsetX, 0);
        EXPECT_DOUBLE_EQ(z.offsetY, (600 - 250) / 2.0);
    }
}

TEST(ViewGeometryTest, ZoomIsClampedAndKeepsThePointUnderThePointer) {
    struct Case {
        const char* name;
        double requested;
        double expected;
    };
    for (const Case& c :
         {Case{"below", 0.001, 0.01}, Case{"low edge", 0.01, 0.01}, Case{"inside", 3.0, 3.0},
          Case{"high edge", 50, 50}, Case{"above", 400, 50}}) {
        SCOPED_TRACE(c.name);
        ViewGeometry g = SplitCanvas(false);
        const ViewPoint before = g.CanvasToImage(ViewSide::Left, 300, 200);
        g.ZoomAt(ViewSide::Left, c.requested, 300, 200);
        EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).zoom, c.expected);
        ExpectImagePointAt(g, ViewSide::Left, 300, 200, before.x, before.y);
        EXPECT_NEAR(g.Zoom(ViewSide::Left).relativeZoom, c.expected / g.FitZoom(ViewSide::Left),
                    1e-12);
    }
}

TEST(ViewGeometryTest, ZoomEditText) {
    struct Case {
        const char* text;
        bool applies;
        double zoom;
    };
    for (const Case& c :
         {Case{"250", true, 2.5}, Case{"250%", true, 2.5}, Case{" 250 %", true, 2.5},
          Case{"0.5", true, 0.01}, Case{"12.5%", true, 0.125}, Case{"9999", true, 50},
          Case{"abc", false, 0.25}, Case{"", false, 0.25}, Case{"%", false, 0.25},
          Case{"inf", false, 0.25}, Case{"nan", false, 0.25}, Case{"+-5", false, 0.25},
          Case{"2e2", true, 2.0}}) {
        SCOPED_TRACE(c.text);
        ViewGeometry g = SplitCanvas();
        const ViewRect r = g.Rect(ViewSide::Right);
        const ViewPoint centre =
            g.CanvasToImage(ViewSide::Right, r.left + r.Width() / 2, r.top + r.Height() / 2);
        EXPECT_EQ(g.ApplyZoomText(ViewSide::Right, c.text), c.applies);
        EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Right).zoom, c.zoom);
        ExpectImagePointAt(g, ViewSide::Right, r.left + r.Width() / 2, r.top + r.Height() / 2,
                           centre.x, centre.y);
        // Synced: the left view follows.
        EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).zoom, c.zoom);
    }
    ViewGeometry g = SplitCanvas();
    g.ZoomAt(ViewSide::Left, 2.504, 10, 100);
    EXPECT_EQ(g.ZoomText(ViewSide::Left), "250%");
    g.ZoomAt(ViewSide::Left, 2.505, 10, 100);
    EXPECT_EQ(g.ZoomText(ViewSide::Left), "251%");
}

TEST(ViewGeometryTest, ClicksZoomAboutThePointer) {
    struct Case {
        const char* name;
        bool left;  ///< left button (rectangle gesture) or right button (pan gesture)
        double dx, dy;
        double factor;
    };
    for (const Case& c :
         {Case{"left click", true, 0, 0, 1.5}, Case{"left click, 2 px slip", true, 2, -2, 1.5},
          Case{"right click", false, 0, 0, 1 / 1.5},
          Case{"right click, 2 px slip", false, -2, 2, 1 / 1.5},
          Case{"rectangle 10 wide", true, 10, 40, 1.0},
          Case{"rectangle 10 high", true, 40, -10, 1.0}, Case{"pan by 3", false, 3, 0, 1.0}}) {
        SCOPED_TRACE(c.name);
        ViewGeometry g = SplitCanvas(false);
        const double fit = g.Zoom(ViewSide::Left).zoom;
        const double x = 400, y = 300;
        ViewPoint under;
        if (c.left) {
            ASSERT_TRUE(g.BeginRectangle(x, y));
            g.DragTo(x + c.dx, y + c.dy);
            under = g.CanvasToImage(ViewSide::Left, x + c.dx, y + c.dy);
            g.EndRectangle(x + c.dx, y + c.dy);
        } else {
            ASSERT_TRUE(g.BeginPan(x, y));
            g.PanTo(x + c.dx, y + c.dy);
            under = g.CanvasToImage(ViewSide::Left, x + c.dx, y + c.dy);
            g.EndPan(x + c.dx, y + c.dy);
        }
        EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).zoom, fit * c.factor);
        if (c.factor != 1.0) {
            ExpectImagePointAt(g, ViewSide::Left, x + c.dx, y + c.dy, under.x, under.y);
        }
    }
}

TEST(ViewGeometryTest, KeyboardZoomStepsTheActiveViewAboutItsCentre) {
    struct Case {
        const char* name;
        bool split, sync;
        double wheelX;  ///< where a wheel step went before (0: no gesture)
        ViewSide active;
        bool in;
        int steps;
        double factor;  ///< of the active view's zoom
        double other;   ///< of the other view's zoom
    };
    const Case cases[] = {
        {"in, left by default", true, false, 0, ViewSide::Left, true, 1, 1.5, 1.0},
        {"out twice", true, false, 0, ViewSide::Left, false, 2, 1 / 2.25, 1.0},
        {"the right view after a wheel step on it", true, false, 700, ViewSide::Right, true, 1, 1.5,
         1.0},
        {"synced: the other follows", true, true, 700, ViewSide::Right, true, 1, 1.5, 1.5},
        {"not split: always the left", false, false, 0, ViewSide::Left, true, 1, 1.5, 1.0},
        {"clamped at 50", true, false, 0, ViewSide::Left, true, 20, 50 / 0.25, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewGeometry g = SplitCanvas(c.split, c.sync);
        if (c.wheelX > 0)
            g.Wheel(c.wheelX, 300, true);
        const double before = g.Zoom(c.active).zoom;
        EXPECT_EQ(g.ActiveView(), c.active);
        const ViewSide other = c.active == ViewSide::Left ? ViewSide::Right : ViewSide::Left;
        const double otherBefore = g.Zoom(other).zoom;
        const ViewRect r = g.ReferenceRect(c.active);
        const ViewPoint centre =
            g.CanvasToImage(c.active, r.left + r.Width() / 2, r.top + r.Height() / 2);
        for (int i = 0; i < c.steps; ++i)
            g.ZoomStep(c.in);
        EXPECT_NEAR(g.Zoom(c.active).zoom, std::min(before * c.factor, 50.0), 1e-12);
        ExpectImagePointAt(g, c.active, r.left + r.Width() / 2, r.top + r.Height() / 2, centre.x,
                           centre.y);
        if (c.split) {
            EXPECT_NEAR(g.Zoom(other).zoom, c.sync ? g.Zoom(c.active).zoom : otherBefore, 1e-12);
        }
    }
    // Display Info: the page, whatever view was active.
    ViewGeometry page = SplitCanvas(true, false);
    page.Wheel(700, 300, true);
    page.SetDisplayInfo(true);
    EXPECT_EQ(page.ActiveView(), ViewSide::Left);
}

TEST(ViewGeometryTest, RectangleZoomFillsTheViewAndCentresTheRectangle) {
    ViewGeometry g = SplitCanvas(false);  // left view 1006 × 600
    const double fit = g.Zoom(ViewSide::Left).zoom;
    const ViewPoint corner = g.CanvasToImage(ViewSide::Left, 100, 100);
    ASSERT_TRUE(g.BeginRectangle(100, 100));
    g.EndRectangle(200, 200);  // 100 × 100: limited by the height, 600 / 100
    EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).zoom, fit * 6);
    const ViewPoint centre = {corner.x + 50 / fit, corner.y + 50 / fit};
    ExpectImagePointAt(g, ViewSide::Left, 503, 332, centre.x, centre.y);
}

TEST(ViewGeometryTest, SyncPansTheOtherViewOnlyWhenSplit) {
    struct Case {
        const char* name;
        bool split, sync, follows;
    };
    for (const Case& c :
         {Case{"split, synced", true, true, true}, Case{"split, not synced", true, false, false},
          Case{"not split", false, true, false}}) {
        SCOPED_TRACE(c.name);
        ViewGeometry g = SplitCanvas(c.split, c.sync);
        const ViewZoom leftBefore = g.Zoom(ViewSide::Left);
        const ViewZoom rightBefore = g.Zoom(ViewSide::Right);
        const ViewSide panned = c.split ? ViewSide::Right : ViewSide::Left;
        const ViewRect r = g.Rect(panned);
        ASSERT_TRUE(g.BeginPan(r.left + 50, 100));
        g.PanTo(r.left + 90, 130);
        g.EndPan(r.left + 90, 130);
        const ViewSide other = panned == ViewSide::Left ? ViewSide::Right : ViewSide::Left;
        const ViewZoom& moved = g.Zoom(panned);
        EXPECT_DOUBLE_EQ(
            moved.offsetX - (panned == ViewSide::Left ? leftBefore : rightBefore).offsetX, 40);
        const ViewZoom& o = g.Zoom(other);
        const ViewZoom& oBefore = other == ViewSide::Left ? leftBefore : rightBefore;
        if (c.follows) {
            EXPECT_DOUBLE_EQ(o.offsetX - oBefore.offsetX, 40);
            EXPECT_DOUBLE_EQ(o.offsetY - oBefore.offsetY, 30);
        } else {
            EXPECT_DOUBLE_EQ(o.offsetX, oBefore.offsetX);
            EXPECT_DOUBLE_EQ(o.offsetY, oBefore.offsetY);
        }
    }
}

TEST(ViewGeometryTest, SplittingShowsTheLeftViewsPointAndZoomOnTheRight) {
    ViewGeometry g = SplitCanvas(false, false);
    g.ZoomAt(ViewSide::Left, 1.7, 123, 456);
    const ViewRect before = g.Rect(ViewSide::Left);
    const ViewPoint centre = g.CanvasToImage(ViewSide::Left, before.left + before.Width() / 2,
                                             before.top + before.Height() / 2);
    g.SetSplit(true);
    g.Layout(1006, 632);
    EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Right).zoom, 1.7);
    for (ViewSide side : {ViewSide::Left, ViewSide::Right}) {
        SCOPED_TRACE(static_cast<int>(side));
        const ViewRect r = g.Rect(side);
        ExpectImagePointAt(g, side, r.left + r.Width() / 2, r.top + r.Height() / 2, centre.x,
                           centre.y);
    }
}

TEST(ViewGeometryTest, ResizingKeepsTheCentres) {
    ViewGeometry g = SplitCanvas();
    g.ZoomAt(ViewSide::Left, 2.0, 200, 300);
    const ViewPoint centre = g.CanvasToImage(ViewSide::Left, 250, 332);
    g.Layout(806, 432);
    const ViewRect r = g.Rect(ViewSide::Left);
    ExpectImagePointAt(g, ViewSide::Left, r.left + r.Width() / 2, r.top + r.Height() / 2, centre.x,
                       centre.y);
}

TEST(ViewGeometryTest, DisplayInfoFitsThePage) {
    ViewGeometry g = SplitCanvas();
    g.SetDisplayInfo(true);
    g.ZoomToFit();
    const ViewZoom& z = g.Zoom(ViewSide::Left);
    EXPECT_DOUBLE_EQ(z.zoom, 0.95 * 600 / 1056.0);
    EXPECT_DOUBLE_EQ(z.offsetX, (1006 - z.zoom * 816) / 2);
    EXPECT_DOUBLE_EQ(z.offsetY, (600 - z.zoom * 1056) / 2);
    EXPECT_EQ(g.TargetAt(900, 300), ViewSide::Left);  // the whole area is the page's
    EXPECT_FALSE(g.TargetAt(900, 20).has_value());    // the bar
}

TEST(ViewGeometryTest, DisplayInfoGesturesActOnTheWholePage) {
    // The page takes the whole area below the bar, split or not: a pointer where the right view
    // would be acts on the page, and the page point under it stays there.
    struct Case {
        const char* name;
        std::function<void(ViewGeometry&, double x, double y)> act;
        double factor;  ///< of the fitted zoom
    };
    const double x = 800, y = 300;
    const std::vector<Case> cases = {
        {"wheel forward", [](ViewGeometry& g, double px, double py) { g.Wheel(px, py, true); },
         1.15},
        {"wheel back", [](ViewGeometry& g, double px, double py) { g.Wheel(px, py, false); },
         0.86956525},
        {"left click",
         [](ViewGeometry& g, double px, double py) {
             ASSERT_TRUE(g.BeginRectangle(px, py));
             g.EndRectangle(px, py);
         },
         1.5},
        {"right click",
         [](ViewGeometry& g, double px, double py) {
             ASSERT_TRUE(g.BeginPan(px, py));
             g.EndPan(px, py);
         },
         1 / 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewGeometry g = SplitCanvas();
        g.SetDisplayInfo(true);
        g.ZoomToFit();
        const double fit = g.Zoom(ViewSide::Left).zoom;
        const ViewPoint under = g.CanvasToImage(ViewSide::Left, x, y);
        c.act(g, x, y);
        EXPECT_NEAR(g.Zoom(ViewSide::Left).zoom, fit * c.factor, 1e-12);
        ExpectImagePointAt(g, ViewSide::Left, x, y, under.x, under.y);
    }
}

TEST(ViewGeometryTest, DisplayInfoRectanglePanClampAndEmptyArea) {
    ViewGeometry g = SplitCanvas();
    g.SetDisplayInfo(true);
    g.ZoomToFit();
    const double fit = g.Zoom(ViewSide::Left).zoom;
    // A right drag moves the page by the drag.
    const ViewZoom before = g.Zoom(ViewSide::Left);
    ASSERT_TRUE(g.BeginPan(700, 200));
    g.PanTo(760, 230);
    g.EndPan(760, 230);
    EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).offsetX, before.offsetX + 60);
    EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).offsetY, before.offsetY + 30);
    EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).zoom, fit);
    // A rectangle of 200 x 100 dragged up and left on the right half fills the whole area
    // (1006 x 600: limited by the width, 1006 / 200) and its centre lands in the middle.
    const ViewPoint centre = g.CanvasToImage(ViewSide::Left, 700, 150);
    ASSERT_TRUE(g.BeginRectangle(800, 200));
    g.EndRectangle(600, 100);
    EXPECT_NEAR(g.Zoom(ViewSide::Left).zoom, fit * 1006 / 200, 1e-12);
    ExpectImagePointAt(g, ViewSide::Left, 503, 32 + 300, centre.x, centre.y);
    // Zooms are clamped; a zoom that is no number changes nothing.
    g.ZoomAt(ViewSide::Left, 1000, 300, 200);
    EXPECT_EQ(g.Zoom(ViewSide::Left).zoom, 50.0);
    g.ZoomAt(ViewSide::Left, 0.0001, 10, 40);
    EXPECT_EQ(g.Zoom(ViewSide::Left).zoom, 0.01);
    g.ZoomAt(ViewSide::Left, std::nan(""), 10, 40);
    EXPECT_EQ(g.Zoom(ViewSide::Left).zoom, 0.01);
    // Fitting into an area without size keeps the zoom.
    g.ZoomToFit();
    g.Layout(0, 20);
    g.ZoomToFit();
    EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).zoom, fit);
}

TEST(ViewGeometryTest, ShowAtPutsThePointAtTheCentreWithTheRelativeZoom) {
    // A source zoomed in about a point and geometries of other sizes that take it over.
    ViewGeometry source = SplitCanvas(true, false);
    source.ZoomAt(ViewSide::Left, source.Zoom(ViewSide::Left).zoom * 3, 120, 200);
    source.ZoomAt(ViewSide::Right, source.Zoom(ViewSide::Right).zoom * 0.5, 700, 400);
    struct Case {
        double width, height;
        bool split;
    };
    for (const Case c : {Case{1006, 632, true}, Case{1606, 932, true}, Case{640, 400, true},
                         Case{900, 900, false}}) {
        SCOPED_TRACE(c.width);
        ViewGeometry g;
        g.SetImageSize(2000, 1000);
        g.SetSplit(c.split);
        g.SetSync(false);
        g.Layout(c.width, c.height);
        g.ZoomToFit();
        for (ViewSide side : {ViewSide::Left, ViewSide::Right}) {
            if (!g.Rect(side).HasArea())
                continue;
            const ViewPoint centre = source.CentrePoint(side);
            g.ShowAt(side, source.Zoom(side).relativeZoom, centre);
            EXPECT_DOUBLE_EQ(g.Zoom(side).relativeZoom, source.Zoom(side).relativeZoom);
            EXPECT_DOUBLE_EQ(g.Zoom(side).zoom, source.Zoom(side).relativeZoom * g.FitZoom(side));
            const ViewRect& r = g.Rect(side);
            ExpectImagePointAt(g, side, r.left + r.Width() / 2, r.top + r.Height() / 2, centre.x,
                               centre.y);
        }
    }
    // The source's centres really moved away from the image's centre.
    EXPECT_GT(std::abs(source.CentrePoint(ViewSide::Left).x - 1000), 50);
    // Nothing without an image or with a zero zoom.
    ViewGeometry empty;
    empty.Layout(800, 600);
    const ViewZoom before = empty.Zoom(ViewSide::Left);
    empty.ShowAt(ViewSide::Left, 2.0, {10, 10});
    EXPECT_DOUBLE_EQ(empty.Zoom(ViewSide::Left).zoom, before.zoom);
    ViewGeometry g = SplitCanvas();
    const ViewZoom fitted = g.Zoom(ViewSide::Left);
    g.ShowAt(ViewSide::Left, 0.0, {10, 10});
    EXPECT_DOUBLE_EQ(g.Zoom(ViewSide::Left).offsetX, fitted.offsetX);
}

TEST(SessionBarsTest, SlotRectanglesAndHits) {
    EXPECT_DOUBLE_EQ(SessionBars::LeftSlotRect(0).left, 2);
    EXPECT_DOUBLE_EQ(SessionBars::LeftSlotRect(1).left, 28);
    EXPECT_FALSE(SessionBars::LeftSlotRect(2).HasArea());
    EXPECT_DOUBLE_EQ(SessionBars::LeftSlotRect(3).left, 66);
    EXPECT_DOUBLE_EQ(SessionBars::LeftSlotRect(7).left, 170);
    EXPECT_DOUBLE_EQ(SessionBars::LeftSeparatorX(0), 60);
    EXPECT_DOUBLE_EQ(SessionBars::RightSlotRect(4, 506).left, 506 + 2 + 4 * 26);
    struct Case {
        double x, y;
        bool split;
        bool hit, right;
        int slot;
    };
    for (const Case& c :
         {Case{2, 0, false, true, false, 0}, Case{26, 31, false, true, false, 0},
          Case{27, 10, false, false, false, 0}, Case{60, 10, false, false, false, 0},
          Case{170, 10, false, true, false, 7}, Case{520, 10, true, true, true, 0},
          Case{520, 10, false, false, false, 0}, Case{100, 33, false, false, false, 0}}) {
        SCOPED_TRACE(c.x);
        const auto hit = SessionBars::HitTest(c.x, c.y, c.split, 506);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (hit) {
            EXPECT_EQ(hit->rightBar, c.right);
            EXPECT_EQ(hit->slot, c.slot);
        }
    }
}

TEST(SessionBarsTest, SlotsFollowTheImages) {
    SessionBars bars;
    EXPECT_TRUE(bars.left[0].enabled && bars.left[1].enabled);
    for (int i = 3; i < SessionBars::kLeftSlots; ++i)
        EXPECT_FALSE(bars.left[static_cast<std::size_t>(i)].enabled);
    bars.EnableForOpenedImage();
    for (int i : {3, 4, 5, 7})
        EXPECT_TRUE(bars.left[static_cast<std::size_t>(i)].enabled) << i;
    EXPECT_FALSE(bars.left[6].enabled);
    for (int i : {0, 1, 2, 4})
        EXPECT_TRUE(bars.right[static_cast<std::size_t>(i)].enabled) << i;
    bars.FollowPreviews(false, true, false);
    EXPECT_FALSE(bars.left[5].enabled);
    EXPECT_FALSE(bars.right[2].enabled);
    EXPECT_TRUE(bars.left[6].enabled);
    EXPECT_FALSE(bars.right[3].enabled);  // not split: the right bar waits
    bars.FollowPreviews(true, true, true);
    EXPECT_TRUE(bars.right[2].enabled && bars.right[3].enabled);
    bars.MarkImages(ImageKind::Simulated, ImageKind::Grayscale);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bars.left[static_cast<std::size_t>(3 + i)].marked, i == 3);
        EXPECT_EQ(bars.right[static_cast<std::size_t>(i)].marked, i == 1);
    }
    EXPECT_EQ(SessionBars::CycleFrom(ImageKind::Grayscale), ImageKind::Engraved);
    EXPECT_EQ(SessionBars::CycleFrom(ImageKind::Engraved), ImageKind::Grayscale);
    EXPECT_EQ(SessionBars::CycleFrom(ImageKind::Original), ImageKind::Grayscale);
}

}  // namespace
}  // namespace halvorn
