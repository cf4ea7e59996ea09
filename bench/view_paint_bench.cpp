// Paint time of a session's split view: a 6000 × 4000 engraved image on the left and its
// simulation on the right, at 5 %, 25 %, 100 % and 400 %, and the time to make the display
// forms once. Runs on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "bench_image.h"
#include "session/window/display_image.h"
#include "session/window/session_canvas.h"

namespace halvorn {
namespace {

constexpr int kWidth = bench::kBenchWidth;
constexpr int kHeight = bench::kBenchHeight;
constexpr int kCanvasWidth = 1400;
constexpr int kCanvasHeight = 700;

/// A 1-bit-like engraving (0 or 255, rows padded to 4 bytes) of the photo-like picture, by
/// an ordered 4 × 4 threshold, and a wood-coloured 24-bit simulation of it.
struct Images {
    std::vector<std::uint8_t> engraved;
    std::vector<std::uint8_t> simulated;
    PixelView Engraved() const {
        return {engraved.data(), kWidth, kHeight, kWidth, PixelLayout::Gray8};
    }
    PixelView Simulated() const {
        return {simulated.data(), kWidth, kHeight, kWidth * 3, PixelLayout::Bgr24};
    }
};

const Images& BenchImages() {
    static const Images images = [] {
        static constexpr int kOrder[4][4] = {
            {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const std::vector<std::uint8_t> gray = bench::PhotoLikeGray();
        Images out;
        out.engraved.resize(gray.size());
        out.simulated.resize(gray.size() * 3);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
                const bool white = gray[i] > kOrder[y % 4][x % 4] * 16 + 8;
                out.engraved[i] = white ? 255 : 0;
                out.simulated[i * 3 + 0] = white ? 96 : 20;
                out.simulated[i * 3 + 1] = white ? 150 : 40;
                out.simulated[i * 3 + 2] = white ? 214 : 70;
            }
        }
        return out;
    }();
    return images;
}

/// The canvas with both display forms, split, made once.
SessionCanvas& Canvas() {
    static SessionCanvas* canvas = [] {
        auto* c = new SessionCanvas;
        c->resize(kCanvasWidth, kCanvasHeight);
        c->Geometry().SetImageSize(kWidth, kHeight);
        c->Geometry().SetSplit(true);
        c->Geometry().SetSync(true);
        c->Relayout();
        c->SetImage(ImageKind::Engraved, DisplayImage(BenchImages().Engraved()));
        c->SetImage(ImageKind::Simulated, DisplayImage(BenchImages().Simulated()));
        c->SetShown(ImageKind::Engraved, ImageKind::Simulated);
        return c;
    }();
    return *canvas;
}

void PaintSplitView(benchmark::State& state) {
    SessionCanvas& canvas = Canvas();
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    ViewGeometry& g = canvas.Geometry();
    const ViewRect left = g.Rect(ViewSide::Left);
    // Zoom about the image centre, placed at the view's centre.
    ViewZoom z;
    z.zoom = zoom;
    z.offsetX = left.Width() / 2 - zoom * kWidth / 2;
    z.offsetY = left.Height() / 2 - zoom * kHeight / 2;
    g.SetZoom(ViewSide::Left, z);
    g.SyncFrom(ViewSide::Left);
    QImage target(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        canvas.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel("ms per paint, both views");
}
BENCHMARK(PaintSplitView)->Arg(5)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void MakeDisplayForm(benchmark::State& state) {
    const PixelView view = BenchImages().Engraved();
    for (auto _ : state) {
        DisplayImage image(view);
        benchmark::DoNotOptimize(image.LevelCount());
    }
    state.SetLabel("6000 x 4000 engraved, all levels");
}
BENCHMARK(MakeDisplayForm)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace halvorn

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
