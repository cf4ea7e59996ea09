// The real session window on a 24-megapixel photo, offscreen, with the engine's whole preview
// of the same settings measured in the same run beside it:
//   - a gesture (slider release, marker release, value + Enter, check box) until the views
//     show its previews, painted, and the longest the event loop stood still meanwhile;
//   - view updates per second while a slider is dragged;
//   - opening the photo (a 6000 x 4000 JPEG) until the first views are painted, beside the
//     time decoding alone takes;
//   - resident memory: the empty window, one session of the photo while it works and settled,
//     two and four sessions, and after closing them (BM_Memory, best run first in a process of
//     its own).
// HALVORN_BENCH_THREADS=N sets the engine's threads; run under `taskset -c 0,1` for two cores.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_image.h"
#include "documents/base64.h"
#include "engine/imaging/imaging.h"
#include "engine/memory_pipeline.h"
#include "engine/memory_reuse.h"
#include "engine/surface_picture.h"
#include "engine/tone.h"
#include "session/window/histogram_control.h"
#include "session/window/parameter_panel.h"
#include "session/window/session_canvas.h"
#include "session/window/session_window.h"

namespace halvorn {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

/// Resident memory of this process in MiB.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

/// The 24-megapixel photo-like picture in colour, written once as a JPEG.
const std::string& PhotoPath() {
    static const std::string path = [] {
        const std::vector<std::uint8_t> gray = bench::PhotoLikeGray();
        std::vector<std::uint8_t> bgr(gray.size() * 3);
        for (std::size_t i = 0; i < gray.size(); ++i) {
            bgr[3 * i] = static_cast<std::uint8_t>(gray[i] / 2 + 40);
            bgr[3 * i + 1] = static_cast<std::uint8_t>(gray[i] * 3 / 4 + 30);
            bgr[3 * i + 2] = gray[i];
        }
        const std::string file = Folder().filePath(QStringLiteral("photo.jpg")).toStdString();
        SaveOptions options;
        options.dpiX = options.dpiY = 300;
        const PixelView view{bgr.data(), bench::kBenchWidth, bench::kBenchHeight,
                             bench::kBenchWidth * 3, PixelLayout::Bgr24};
        if (!SaveImageFile(file, view, options).Ok())
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return file;
    }();
    return path;
}

/// The whole preview of the engine's own benchmark: edges n = 127, the screen with noise, mix
/// and threshold, the 5 × 5 simulation, on a material picture.
MaterialRecord WholePreviewMaterial() {
    ProcessParameters p = bench::VisibleDots();
    p.edgesEnabled = 1;
    p.edgeExtent = 100;
    p.edgeStrength = 30;
    p.screenEnabled = 1;
    p.noiseGain = 40;
    p.edDensity = 20;
    p.screenWeight = 80;
    p.thresholdEnabled = 1;
    p.simulationEnabled = 1;
    MaterialRecord m;
    m.type = "Wood";
    m.name = "Cherry";
    m.image = "cherry.bmp";
    m.data = EncodeBase64(p.ToBytes());
    return m;
}

AppSettings WindowSettings() {
    AppSettings s;
    s.dataFolder = Folder().filePath(QStringLiteral("data/")).toStdString();
    s.material = WholePreviewMaterial();
    s.machineName = "Bench";
    s.model.name = "Laser";
    s.model.power = 40;
    s.model.maxSpeed = 20;
    s.model.spotSize = 0.004f;
    s.model.dpi = 300;
    s.params.machineDpi = 300;
    s.showInteractive = true;
    s.showDpiMismatch = false;
    return s;
}

std::unique_ptr<SessionWindow> NewWindow() {
    auto window = std::make_unique<SessionWindow>(WindowSettings(), HALVORN_STAGE_DIR "/", 1);
    window->resize(1500, 950);
    window->show();
    return window;
}

/// Runs the event loop until `done`, as the program's own loop would: it sleeps until events
/// come. A timer due every millisecond measures how late it comes: the longest the interface
/// could not answer.
struct Spin {
    double longestMs = 0.0;
    bool Until(const std::function<bool()>& done, double timeoutMs = 60000.0) {
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        Clock::time_point last = Clock::now();
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longestMs = std::max(longestMs, Ms(now - last) - 1.0);
            last = now;
        });
        probe.start(1);
        const Clock::time_point end =
            Clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutMs));
        while (!done()) {
            if (Clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
};

/// The window the gestures run in; closed before the application ends.
std::unique_ptr<SessionWindow>& Opened() {
    static std::unique_ptr<SessionWindow> window;
    return window;
}

/// The window with the photo open and every preview painted, made once.
SessionWindow& OpenedWindow() {
    std::unique_ptr<SessionWindow>& window = Opened();
    if (!window) {
        auto w = NewWindow();
        w->OpenImage(QString::fromStdString(PhotoPath()));
        Spin spin;
        spin.Until([&] { return w->Idle(); });
        // Engraved on the left, simulated on the right.
        emit w->Canvas()->slotClicked(false, 5);
        emit w->Canvas()->slotClicked(true, 3);
        spin.Until([&] { return w->Idle(); });
        window = std::move(w);
    }
    return *window;
}

/// Best and median of the times of a benchmark's iterations, as counters.
void Summarise(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["best_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
}

/// Until the previews of a new record are in the window's images and painted.
bool UntilPainted(SessionWindow& window, const std::optional<PreviewKey>& before, Spin& spin) {
    int paintsAtChange = -1;
    return spin.Until([&] {
        if (paintsAtChange < 0 && window.GetSession().PreviewsMadeFrom() != before)
            paintsAtChange = window.Canvas()->PaintCount();
        return paintsAtChange >= 0 && window.Canvas()->PaintCount() > paintsAtChange &&
               window.Idle();
    });
}

template <typename T>
T* Named(SessionWindow& window, const char* name) {
    return window.Panel()->findChild<T*>(QLatin1String(name));
}

/// One gesture of each kind: it changes a value, the views follow.
enum class Gesture { SliderRelease, MarkerRelease, ValueEnter, CheckBox };

void Send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(widget, &event);
}

/// Performs the gesture; `released`, when given, is set to when its end was sent.
void Perform(SessionWindow& window, Gesture gesture, int round,
             Clock::time_point* released = nullptr) {
    const auto release = [released] {
        if (released)
            *released = Clock::now();
    };
    switch (gesture) {
        case Gesture::SliderRelease: {
            auto* slider = Named<QSlider>(window, "strengthSlider");
            slider->setSliderDown(true);
            slider->setSliderPosition(round % 2 ? 31 : 30);
            // A person holds the slider still a moment: its draft is done by then.
            Spin settle;
            settle.Until([&] { return window.Idle(); });
            release();
            Send(slider, QEvent::MouseButtonRelease, slider->rect().center(), Qt::NoButton);
            break;
        }
        case Gesture::MarkerRelease: {
            auto* control = window.Panel()->findChild<HistogramControl*>();
            const HistogramPicture picture =
                window.Panel()->Logic().Picture(control->width(), control->height());
            for (int i = 0; i < 4; ++i) {
                if (picture.order[static_cast<std::size_t>(i)] != HistogramMarker::Black)
                    continue;
                const auto& t = picture.triangles[static_cast<std::size_t>(i)];
                const QPoint at((t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3);
                const QPoint to = at + QPoint(round % 2 ? 6 : -6, 0);
                Send(control, QEvent::MouseButtonPress, at, Qt::LeftButton);
                Send(control, QEvent::MouseMove, to, Qt::LeftButton);
                Spin settle;
                settle.Until([&] { return window.Idle(); });
                release();
                Send(control, QEvent::MouseButtonRelease, to, Qt::NoButton);
            }
            break;
        }
        case Gesture::ValueEnter: {
            auto* edit = Named<QLineEdit>(window, "thresholdEdit");
            edit->setText(QString::number(round % 2 ? 120 : 136));
            release();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, {});
            QApplication::sendEvent(edit, &press);
            break;
        }
        case Gesture::CheckBox:
            release();
            Named<QToolButton>(window, "edgesCheck")->click();
            break;
    }
}

/// The engine's whole preview of the window's working settings and grey, its buffers kept
/// from one run to the next as a session keeps its previews; milliseconds.
double EngineWholePreview(const Session& session, MemoryPipelineOutput& output) {
    PipelineSettings settings = session.ProcessingSettings();
    const AdjustedPictureFile adjusted = PrepareAdjustedMaterialPicture(settings);
    ApplyGeneratedSurfaceAdjustment(settings);
    const std::vector<std::uint8_t> gray = session.GrayPixels();
    const ResolutionSource source{session.ImageWidth(), session.ImageHeight(),
                                  settings.params.imageDpiX};
    const Clock::time_point start = Clock::now();
    RunMemoryPipeline(settings, source, gray, output, {});
    return Ms(Clock::now() - start);
}

/// Each round: the gesture until its previews are painted, then the engine's whole preview of
/// the settings it ended with, at once, so that both meet the same load of the machine.
void GestureToPaintedViews(benchmark::State& state, Gesture gesture) {
    SessionWindow& window = OpenedWindow();
    MemoryPipelineOutput output;
    EngineWholePreview(window.GetSession(), output);  // its buffers exist from now on
    double longest = 0.0;
    int round = 0;
    std::vector<double> times, engine, excess;
    for (auto _ : state) {
        const std::optional<PreviewKey> before = window.GetSession().PreviewsMadeFrom();
        Spin spin;
        Clock::time_point start = Clock::now();
        Perform(window, gesture, ++round, &start);
        spin.longestMs = Ms(Clock::now() - start);
        if (!UntilPainted(window, before, spin)) {
            state.SkipWithError("the views did not follow");
            break;
        }
        times.push_back(Ms(Clock::now() - start));
        state.SetIterationTime(times.back() / 1000.0);
        longest = std::max(longest, spin.longestMs);
        engine.push_back(EngineWholePreview(window.GetSession(), output));
        excess.push_back(times.back() - engine.back());
    }
    state.counters["longest_stall_ms"] = longest;
    std::vector<double> sortedEngine = engine;
    std::sort(sortedEngine.begin(), sortedEngine.end());
    std::sort(excess.begin(), excess.end());
    if (!excess.empty()) {
        state.counters["engine_best_ms"] = sortedEngine.front();
        state.counters["engine_median_ms"] = sortedEngine[sortedEngine.size() / 2];
        state.counters["over_engine_best_ms"] = excess.front();
        state.counters["over_engine_median_ms"] = excess[excess.size() / 2];
    }
    Summarise(state, std::move(times));
}

void BM_GestureSliderRelease(benchmark::State& state) {
    GestureToPaintedViews(state, Gesture::SliderRelease);
}
void BM_GestureMarkerRelease(benchmark::State& state) {
    GestureToPaintedViews(state, Gesture::MarkerRelease);
}
void BM_GestureValueEnter(benchmark::State& state) {
    GestureToPaintedViews(state, Gesture::ValueEnter);
}
void BM_GestureCheckBox(benchmark::State& state) {
    GestureToPaintedViews(state, Gesture::CheckBox);
}

/// The engine's whole preview alone, as a reference for the rounds above.
void BM_EngineWholePreview(benchmark::State& state) {
    SessionWindow& window = OpenedWindow();
    MemoryPipelineOutput output;
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(EngineWholePreview(window.GetSession(), output));
        state.SetIterationTime(times.back() / 1000.0);
        if (output.simulated.empty())
            state.SkipWithError("no simulated image");
    }
    Summarise(state, std::move(times));
}

/// The display forms a regeneration makes of its engraved and simulated images (all their
/// reduced levels, on the engine's threads).
void BM_DisplayForms(benchmark::State& state) {
    const std::vector<std::uint8_t> gray = bench::PhotoLikeGray();
    const int w = bench::kBenchWidth;
    const int h = bench::kBenchHeight;
    std::vector<std::uint8_t> bgr(gray.size() * 3);
    for (std::size_t i = 0; i < gray.size(); ++i)
        bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = gray[i];
    const ImagePlane engraved{ShareBytes(gray), w, h, w, PixelLayout::Gray8};
    const ImagePlane simulated{ShareBytes(bgr), w, h, 3 * w, PixelLayout::Bgr24};
    // As a session makes them: over the level buffers of the images they replace.
    LevelBuffers engravedLevels, simulatedLevels;
    for (auto _ : state) {
        if (state.range(0) != 2) {
            SharedShownImage made =
                MakeShownImage(engraved, ShownLevels::FromHalf, &engravedLevels);
            std::vector<std::uint8_t> pixels{1};
            TakeBuffers(made, pixels, engravedLevels);
        }
        if (state.range(0) != 1) {
            SharedShownImage made =
                MakeShownImage(simulated, ShownLevels::FromHalf, &simulatedLevels);
            std::vector<std::uint8_t> pixels{1};
            TakeBuffers(made, pixels, simulatedLevels);
        }
    }
    state.SetLabel(state.range(0) == 0   ? "engraved and simulated"
                   : state.range(0) == 1 ? "engraved (grey)"
                                         : "simulated (24-bit)");
}

/// The tone a change of the levels makes anew before the pipeline runs (24 megapixels, into
/// the buffer of the grey it replaces).
void BM_Tone(benchmark::State& state) {
    const std::vector<std::uint8_t> gray = bench::PhotoLikeGray();
    ProcessParameters params;
    params.black = 12;
    params.white = 230;
    params.gamma = 1.4f;
    std::vector<std::uint8_t> adjusted;
    for (auto _ : state) {
        ApplyTone(gray, params, adjusted);
        benchmark::DoNotOptimize(adjusted.data());
    }
}

/// A slider dragged to and fro for two seconds, a step every 10 ms: how often the views show
/// a new draft, painted.
void BM_DragViewUpdates(benchmark::State& state) {
    SessionWindow& window = OpenedWindow();
    auto* slider = Named<QSlider>(window, "thresholdSlider");
    for (auto _ : state) {
        slider->setSliderDown(true);
        int updates = 0;
        int counted = window.Canvas()->DraftCount();
        int paintsAtDraft = -1;
        Spin spin;
        const Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        int step = 0;
        spin.Until([&] {
            const Clock::time_point now = Clock::now();
            if (now >= next) {
                slider->setSliderPosition(100 + (step % 40 < 20 ? step % 20 : 20 - step % 20) * 3);
                ++step;
                next += std::chrono::milliseconds(10);
            }
            SessionCanvas* canvas = window.Canvas();
            if (canvas->DraftCount() != counted) {
                counted = canvas->DraftCount();
                paintsAtDraft = canvas->PaintCount();
            }
            if (paintsAtDraft >= 0 && canvas->PaintCount() > paintsAtDraft) {
                ++updates;
                paintsAtDraft = -1;
            }
            return now - start > std::chrono::seconds(2);
        });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["view_updates_per_s"] = updates / seconds;
        state.counters["longest_stall_ms"] = spin.longestMs;
        Send(slider, QEvent::MouseButtonRelease, slider->rect().center(), Qt::NoButton);
        spin.Until([&] { return window.Idle(); });
    }
}

/// Decoding the JPEG alone, and opening it in a new window until its first views (the original
/// and the grey) are painted.
void BM_OpenToFirstPaintedViews(benchmark::State& state) {
    double decodeMs = 1e9;
    for (int i = 0; i < 3; ++i) {
        DecodedImage decoded;
        const Clock::time_point start = Clock::now();
        if (!DecodeImageFile(PhotoPath(), PixelLayout::Bgra32, decoded).Ok())
            state.SkipWithError("cannot decode the photo");
        decodeMs = std::min(decodeMs, Ms(Clock::now() - start));
    }
    double longest = 0.0;
    std::vector<double> times;
    for (auto _ : state) {
        auto window = NewWindow();
        Spin spin;
        spin.Until([&] { return window->Canvas()->PaintCount() > 0; });
        const Clock::time_point start = Clock::now();
        window->OpenImage(QString::fromStdString(PhotoPath()));
        int paintsAtImages = -1;
        spin.longestMs = 0.0;
        const bool shown = spin.Until([&] {
            SessionCanvas* canvas = window->Canvas();
            if (paintsAtImages < 0 && !canvas->Image(ImageKind::Original).IsNull() &&
                !canvas->Image(ImageKind::Grayscale).IsNull()) {
                paintsAtImages = canvas->PaintCount();
            }
            return paintsAtImages >= 0 && canvas->PaintCount() > paintsAtImages;
        });
        times.push_back(Ms(Clock::now() - start));
        state.SetIterationTime(times.back() / 1000.0);
        longest = std::max(longest, spin.longestMs);
        if (!shown)
            state.SkipWithError("the views were not painted");
        spin.Until([&] { return window->Idle(); });
    }
    state.counters["decode_ms"] = decodeMs;
    state.counters["longest_stall_ms"] = longest;
    Summarise(state, std::move(times));
}

/// A new window with the photo open, settled and its spare buffers let go (as after a few
/// idle seconds).
std::unique_ptr<SessionWindow> SettledSession(Spin& spin) {
    auto window = NewWindow();
    window->OpenImage(QString::fromStdString(PhotoPath()));
    spin.Until([&] { return window->Idle(); });
    window->Controller().ReleaseSpareMemory();
    spin.Until([&] { return window->Idle(); });
    return window;
}

/// Resident memory (MiB): the empty window; one session of the photo while it works (spares
/// kept) and once settled (its spare buffers let go, as after a few idle seconds); two and four
/// sessions; and after closing them all, the freed memory given back as the frame does.
void BM_Memory(benchmark::State& state) {
    for (auto _ : state) {
        Spin spin;
        std::vector<std::unique_ptr<SessionWindow>> windows;
        windows.push_back(NewWindow());
        SessionWindow& first = *windows.front();
        spin.Until([&] { return first.Canvas()->PaintCount() > 0; });
        const double empty = ResidentMiB();
        first.OpenImage(QString::fromStdString(PhotoPath()));
        spin.Until([&] { return first.Idle(); });
        Perform(first, Gesture::ValueEnter, 1);
        spin.Until([&] { return first.Idle(); });
        Perform(first, Gesture::ValueEnter, 2);
        spin.Until([&] { return first.Idle(); });
        const double working = ResidentMiB();
        first.Controller().ReleaseSpareMemory();
        spin.Until([&] { return first.Idle(); });
        const double one = ResidentMiB();
        windows.push_back(SettledSession(spin));
        const double two = ResidentMiB();
        windows.push_back(SettledSession(spin));
        windows.push_back(SettledSession(spin));
        const double four = ResidentMiB();
        windows.clear();
        QCoreApplication::processEvents();
        ReturnFreedBuffers();
        const double closed = ResidentMiB();
        state.counters["empty_MiB"] = empty;
        state.counters["one_session_above_empty_MiB"] = one - empty;
        state.counters["one_working_above_empty_MiB"] = working - empty;
        state.counters["two_sessions_above_empty_MiB"] = two - empty;
        state.counters["four_sessions_above_empty_MiB"] = four - empty;
        state.counters["closed_above_empty_MiB"] = closed - empty;
    }
}

BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineWholePreview)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GestureSliderRelease)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GestureMarkerRelease)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GestureValueEnter)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GestureCheckBox)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayForms)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DragViewUpdates)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstPaintedViews)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halvorn

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does.
    halvorn::KeepLargeBuffersForReuse();
    QApplication app(argc, argv);
    benchmark::AddCustomContext("engine threads",
                                std::to_string(halvorn::bench::UseBenchThreads()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    halvorn::Opened().reset();
    return 0;
}
