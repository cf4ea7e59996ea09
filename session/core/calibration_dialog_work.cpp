#include "session/core/calibration_dialog_work.h"

#include <cmath>

#include "calibration/calibration_text.h"
#include "calibration/card_files.h"
#include "calibration/card_layout_json.h"
#include "documents/material_library.h"

namespace halvorn {

using Worker = CalibrationDialogLogic::Worker;
using SyncResult = CalibrationDialogLogic::SyncResult;

namespace {

/// Longer side of a photo as the dialog shows it.
constexpr int kPreviewSide = 1000;
/// Share of the progress that reading the photos takes when a fit follows.
constexpr int kReadingShareOfFit = 30;

/// The base material for a card: its own when the user's library holds it (by type and name),
/// else the session's.
BaseMaterial BaseFor(const CardLayout& layout, const SyncRequest& r) {
    for (const MaterialRecord& m : ListMaterials(r.userLibrary, MaterialFilter::Working)) {
        if (m.name != layout.materialName || m.type != layout.materialType)
            continue;
        BaseMaterial base = r.current;
        base.record = m;
        base.settings.materialPicture = m.image;
        base.settings.materialColour = m.colour;
        base.settings.materialImageType = m.imageType;
        MaterialParameters(m, base.settings.params);
        return base;
    }
    return r.current;
}

void ReadLayout(Worker& w, const SyncRequest& r) {
    w.read = true;
    w.layoutPath = r.layoutPath;
    w.layout.reset();
    w.layoutProblem.clear();
    w.differs = false;
    w.base = r.current;
    if (r.layoutPath.empty())
        return;
    std::string why;
    w.layout = ReadLayoutFile(r.layoutPath, &why);
    if (!w.layout) {
        w.layoutProblem = CalibrationText(texts::kLayoutUnreadable, {why});
        return;
    }
    w.base = BaseFor(*w.layout, r);
}

/// A new calibration of the layout, when it engraves a card.
void StartOver(Worker& w) {
    w.calibration.reset();
    w.applied.clear();
    if (!w.layout)
        return;
    auto calibration = std::make_unique<Calibration>(*w.layout, w.base, w.surface);
    if (!calibration->Prepare()) {
        w.layoutProblem = CalibrationText(texts::kCardEngravesNothing);
        return;
    }
    w.differs = !calibration->ChecksumMatches();
    w.calibration = std::move(calibration);
}

/// Reads one photo: its preview when asked, its measurement when it belongs to the calibration.
SyncResult::Photo ReadOne(Worker& w, const PhotoKey& key, bool measure, bool preview) {
    SyncResult::Photo out;
    out.key = key;
    const std::optional<BgrImage> image = ReadPhoto(key.path);
    if (!image) {
        out.outcome = PhotoOutcome{};
        out.outcome->failure = PhotoFailure::NotAnImage;
        return out;
    }
    if (preview)
        out.preview = ReducedPhoto(*image, kPreviewSide, &out.scale);
    if (measure && w.calibration) {
        out.outcome = w.calibration->AddPhoto(*image, key.power);
        if (out.outcome->failure == PhotoFailure::None)
            w.applied.push_back(key);
    }
    return out;
}

/// The layout and the calibration as the request needs them.
void UpToDate(Worker& w, const SyncRequest& r) {
    bool again = false;
    if (!w.read || w.layoutPath != r.layoutPath) {
        ReadLayout(w, r);
        again = true;
    }
    if (w.surface != r.surface) {
        w.surface = r.surface;
        again = true;
    }
    // A photo measured before that is no longer wanted (removed, or its power changed): the
    // calibration starts over, since photos cannot be taken out of it.
    for (const PhotoKey& key : w.applied)
        again = again || !Holds(r.accepted, key);
    if (again)
        StartOver(w);
}

}  // namespace

SyncResult RunSync(Worker& w, const SyncRequest& r, std::stop_token stop,
                   const SideWork::Progress& progress) {
    SyncResult out;
    out.inputs = r.inputs;
    out.layoutPath = r.layoutPath;
    out.surface = r.surface;
    out.fitAsked = r.fit;
    const auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    UpToDate(w, r);
    std::vector<PhotoKey> todo;
    for (const PhotoKey& key : r.measure) {
        if (!Holds(w.applied, key) && !Holds(todo, key))
            todo.push_back(key);
    }
    for (const PhotoKey& key : r.previews) {
        if (!Holds(todo, key))
            todo.push_back(key);
    }
    const int share = r.fit ? kReadingShareOfFit : 100;
    for (std::size_t i = 0; i < todo.size(); ++i) {
        if (stop.stop_requested()) {
            out.stopped = true;
            break;
        }
        report(share * static_cast<int>(i) / static_cast<int>(todo.size()));
        out.photos.push_back(
            ReadOne(w, todo[i], Holds(r.measure, todo[i]), Holds(r.previews, todo[i])));
    }
    out.layout = w.layout;
    out.layoutProblem = w.layoutProblem;
    out.differs = w.differs;
    out.base = w.base;
    if (r.fit && !out.stopped && w.calibration) {
        out.outcome = w.calibration->Run(
            stop, [&](int percent) { report(share + percent * (100 - share) / 100); });
        out.stopped = !out.outcome && stop.stop_requested();
    }
    return out;
}

namespace {

/// The box of photo pixels one reduced pixel averages: [first, last) along one axis.
void Span(int i, int reduced, int whole, int& first, int& last) {
    first = static_cast<int>(static_cast<long long>(i) * whole / reduced);
    last = std::max(first + 1, static_cast<int>(static_cast<long long>(i + 1) * whole / reduced));
}

}  // namespace

BgrImage ReducedPhoto(const BgrImage& photo, int longest, double* scale) {
    const int side = std::max(photo.width, photo.height);
    if (side <= longest || photo.width <= 0 || photo.height <= 0) {
        if (scale)
            *scale = 1.0;
        return photo;
    }
    const double s = static_cast<double>(longest) / side;
    BgrImage out;
    out.width = std::max(1, static_cast<int>(std::lround(photo.width * s)));
    out.height = std::max(1, static_cast<int>(std::lround(photo.height * s)));
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        int y0, y1;
        Span(y, out.height, photo.height, y0, y1);
        for (int x = 0; x < out.width; ++x) {
            int x0, x1;
            Span(x, out.width, photo.width, x0, x1);
            std::uint32_t sum[3] = {0, 0, 0};
            for (int py = y0; py < y1; ++py) {
                const std::uint8_t* p = photo.Row(py) + static_cast<std::size_t>(x0) * 3;
                for (int px = x0; px < x1; ++px, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const auto n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            std::uint8_t* o = out.Row(y) + static_cast<std::size_t>(x) * 3;
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    if (scale)
        *scale = static_cast<double>(out.width) / photo.width;
    return out;
}

}  // namespace halvorn
