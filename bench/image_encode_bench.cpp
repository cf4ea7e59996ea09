// Speed and size of saving a 24-megapixel (6000 × 4000) simulated image.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_image.h"
#include "engine/bitmap_record.h"
#include "engine/imaging/imaging.h"
#include "engine/simulation.h"
#include "engine/threshold.h"

namespace halvorn {
namespace {

constexpr int kWidth = bench::kBenchWidth;
constexpr int kHeight = bench::kBenchHeight;

/// A wood-like 8-bit material picture in the system's temporary folder.
std::string PicturePath() {
    const auto p = std::filesystem::temp_directory_path() / "halvorn-bench-encode-surface.bmp";
    BitmapRecord picture;
    picture.Init(512, 512, 8, 250, 250);
    picture.AllocatePixels();
    for (int i = 0; i < 256; ++i) {
        picture.palette[static_cast<std::size_t>(i)] = PaletteEntry{
            static_cast<std::uint8_t>(i / 2 + 40), static_cast<std::uint8_t>(i / 2 + 70),
            static_cast<std::uint8_t>(i / 2 + 100), 0};
    }
    std::uint32_t state = 0x1234567u;
    for (int r = 0; r < 512; ++r) {
        for (int x = 0; x < 512; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            picture.Row(r)[x] =
                static_cast<std::uint8_t>(((x * 5 + (r * x) / 64) & 255) / 2 + state % 24);
        }
    }
    picture.SaveFile(p.string());
    return p.string();
}

/// The simulation of the bench photo engraved by a threshold on a textured material.
const BitmapRecord& SimulatedImage() {
    static const BitmapRecord simulated = [] {
        const std::vector<std::uint8_t> gray = bench::PhotoLikeGray();
        BitmapRecord grayRecord;
        grayRecord.Init(kWidth, kHeight, 8, 300, 300);
        grayRecord.AllocatePixels();
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(gray.begin() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth,
                        grayRecord.Row(kHeight - 1 - y));
        }
        BitmapRecord engraved;
        Threshold(grayRecord, {.level = 127}, engraved);
        const ProcessParameters p = bench::VisibleDots();
        SurfaceSources sources;
        sources.materialImagePath = PicturePath();
        BitmapRecord out;
        Simulate(engraved, p, sources, out);
        return out;
    }();
    return simulated;
}

void BM_SaveSimulatedPng(benchmark::State& state) {
    const BitmapRecord& image = SimulatedImage();
    if (image.Width() != kWidth || image.pixels.empty()) {
        state.SkipWithError("no simulated image");
        return;
    }
    // Rows as stored (bottom-up): the cost of encoding is the same either way up.
    PixelView view;
    view.width = image.Width();
    view.height = image.Height();
    view.layout = PixelLayout::Bgr24;
    view.stride = static_cast<std::ptrdiff_t>(image.stride);
    view.data = image.pixels.data();
    const std::string path =
        (std::filesystem::temp_directory_path() / "halvorn-bench-simulated.png").string();
    for (auto _ : state) {
        if (!SaveImageFile(path, view, SaveOptions{}).Ok())
            state.SkipWithError("save failed");
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_SaveSimulatedPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace halvorn

BENCHMARK_MAIN();
