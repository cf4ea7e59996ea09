#include "session/core/calibration_dialog_logic.h"

#include <algorithm>
#include <cmath>

#include "calibration/calibration_text.h"
#include "calibration/card_files.h"
#include "calibration/card_layout_json.h"
#include "documents/material_library.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

constexpr int kTextReading = 41665;
constexpr int kTextCardFound = 41668;  ///< %s: the markers found
constexpr int kTextNoLayoutYet = 41678;
constexpr int kTextNameMissing = 41679;
constexpr int kTextWaitingForLayout = 41692;
constexpr int kTextFitFirst = 41693;

/// Longer side of a photo as the dialog shows it.
constexpr int kPreviewSide = 1000;
/// Share of the progress that reading the photos takes when a fit follows.
constexpr int kReadingShareOfFit = 30;

struct PhotoKey {
    std::string path;
    std::optional<float> power;

    bool operator==(const PhotoKey&) const = default;
};

PhotoKey KeyOf(const CalibrationPhoto& photo) {
    return {photo.path, photo.power};
}

bool Holds(const std::vector<PhotoKey>& keys, const PhotoKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

/// What one piece of work is asked: the inputs as they are when it starts.
struct SyncRequest {
    std::uint64_t inputs = 0;
    std::string layoutPath;
    bool surface = false;
    BaseMaterial current;
    std::string userLibrary;
    std::vector<PhotoKey> measure;   ///< to be in the calibration: measured or not yet tried
    std::vector<PhotoKey> accepted;  ///< of these, the ones measured now
    std::vector<PhotoKey> previews;  ///< to be read for showing
    bool fit = false;
};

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

}  // namespace

/// The worker's side: the layout read and the calibration with the photos measured in it.
/// Touched only by the piece of work that runs (one at a time).
struct CalibrationDialogLogic::Worker {
    bool read = false;
    std::string layoutPath;
    bool surface = false;
    std::optional<CardLayout> layout;
    std::string layoutProblem;
    bool differs = false;
    BaseMaterial base;
    std::unique_ptr<Calibration> calibration;
    std::vector<PhotoKey> applied;  ///< the photos measured into `calibration`
};

struct CalibrationDialogLogic::SyncResult {
    std::uint64_t inputs = 0;
    std::string layoutPath;
    bool surface = false;
    std::optional<CardLayout> layout;
    std::string layoutProblem;
    bool differs = false;
    BaseMaterial base;
    struct Photo {
        PhotoKey key;
        std::optional<PhotoOutcome> outcome;
        std::optional<BgrImage> preview;
        double scale = 1.0;
    };
    std::vector<Photo> photos;
    bool fitAsked = false;
    std::optional<CalibrationOutcome> outcome;
    bool stopped = false;
};

namespace {

using Worker = CalibrationDialogLogic::Worker;
using SyncResult = CalibrationDialogLogic::SyncResult;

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

CalibrationDialogLogic::CalibrationDialogLogic(CalibrationStart start, SideWork::Post post)
    : start_(std::move(start)),
      base_(start_.current),
      worker_(std::make_shared<Worker>()),
      work_(post ? std::make_unique<SideWork>(std::move(post)) : std::make_unique<SideWork>()) {}

CalibrationDialogLogic::~CalibrationDialogLogic() {
    stop_.request_stop();
    work_.reset();
}

void CalibrationDialogLogic::Changed() {
    if (changed_)
        changed_();
}

void CalibrationDialogLogic::InputsChanged() {
    ++inputs_;
    outcome_.reset();
    fitStopped_ = false;
    Sync(false);
}

void CalibrationDialogLogic::SetLayoutPath(const std::string& path) {
    if (path == layoutPath_)
        return;
    layoutPath_ = path;
    layout_.reset();
    layoutProblem_.clear();
    cardDiffers_ = false;
    for (CalibrationPhoto& photo : photos_)
        photo.outcome.reset();
    InputsChanged();
}

bool CalibrationDialogLogic::AddPhoto(const std::string& path, std::optional<float> power) {
    CalibrationPhoto photo;
    photo.path = path;
    photo.power = power;
    for (const CalibrationPhoto& p : photos_) {
        if (KeyOf(p) == KeyOf(photo))
            return false;
    }
    photos_.push_back(std::move(photo));
    InputsChanged();
    return true;
}

void CalibrationDialogLogic::RemovePhoto(int index) {
    if (index < 0 || index >= static_cast<int>(photos_.size()))
        return;
    photos_.erase(photos_.begin() + index);
    InputsChanged();
}

void CalibrationDialogLogic::SetPhotoPower(int index, std::optional<float> power) {
    if (index < 0 || index >= static_cast<int>(photos_.size()))
        return;
    CalibrationPhoto& photo = photos_[static_cast<std::size_t>(index)];
    if (photo.power == power)
        return;
    photo.power = power;
    photo.outcome.reset();
    InputsChanged();
}

void CalibrationDialogLogic::SetSurfaceFromCard(bool on) {
    if (on == surfaceFromCard_)
        return;
    surfaceFromCard_ = on;
    InputsChanged();
}

bool CalibrationDialogLogic::CanFit() const {
    return activity_ == CalibrationActivity::Idle && layout_ && layoutProblem_.empty() &&
           std::any_of(photos_.begin(), photos_.end(),
                       [](const CalibrationPhoto& p) { return p.Measured(); });
}

void CalibrationDialogLogic::Fit() {
    if (!CanFit())
        return;
    Sync(true);
}

void CalibrationDialogLogic::Stop() {
    syncWaiting_ = fitWaiting_ = false;
    stop_.request_stop();
}

void CalibrationDialogLogic::Sync(bool fit) {
    if (activity_ != CalibrationActivity::Idle) {
        syncWaiting_ = true;
        fitWaiting_ = fitWaiting_ || fit;
        return;
    }
    SyncRequest request;
    request.inputs = inputs_;
    request.layoutPath = layoutPath_;
    request.surface = surfaceFromCard_;
    request.current = start_.current;
    request.userLibrary = start_.to.userLibrary;
    request.fit = fit;
    for (const CalibrationPhoto& photo : photos_) {
        const bool tried = photo.outcome.has_value();
        if (photo.Measured() || !tried)
            request.measure.push_back(KeyOf(photo));
        if (photo.Measured())
            request.accepted.push_back(KeyOf(photo));
        if (photo.preview.pixels.empty() &&
            !(tried && photo.outcome->failure == PhotoFailure::NotAnImage))
            request.previews.push_back(KeyOf(photo));
    }
    activity_ = fit ? CalibrationActivity::Fitting : CalibrationActivity::Reading;
    progress_ = 0;
    if (fit)
        fitStopped_ = false;
    Changed();
    std::shared_ptr<Worker> worker = worker_;
    std::stop_source stop = work_->Start<SyncResult>(
        [worker, request = std::move(request)](std::stop_token token,
                                               const SideWork::Progress& progress) {
            return RunSync(*worker, request, token, progress);
        },
        [this](SyncResult result) { Take(std::move(result)); },
        [this](int percent) {
            progress_ = percent;
            Changed();
        });
    // Inline, the work is done and another may have started from its completion.
    if (activity_ != CalibrationActivity::Idle)
        stop_ = stop;
}

void CalibrationDialogLogic::Take(SyncResult result) {
    activity_ = CalibrationActivity::Idle;
    progress_ = 0;
    const bool sameCard = result.layoutPath == layoutPath_;
    if (sameCard) {
        layout_ = std::move(result.layout);
        layoutProblem_ = std::move(result.layoutProblem);
        cardDiffers_ = result.differs;
        base_ = std::move(result.base);
    }
    // What a photo gave holds while the card and the surface choice are the same.
    const bool measuresHold = sameCard && result.surface == surfaceFromCard_;
    for (SyncResult::Photo& taken : result.photos) {
        for (CalibrationPhoto& photo : photos_) {
            if (KeyOf(photo) != taken.key)
                continue;
            if (taken.preview) {
                photo.preview = std::move(*taken.preview);
                photo.previewScale = taken.scale;
            }
            const bool unreadable =
                taken.outcome && taken.outcome->failure == PhotoFailure::NotAnImage;
            if (taken.outcome && (measuresHold || unreadable))
                photo.outcome = taken.outcome;
        }
    }
    if (result.fitAsked) {
        fitStopped_ = result.stopped;
        if (result.inputs == inputs_ && result.outcome)
            outcome_ = std::move(result.outcome);
    }
    if (syncWaiting_) {
        const bool fit = fitWaiting_;
        syncWaiting_ = fitWaiting_ = false;
        Sync(fit);
        return;
    }
    Changed();
}

std::string CalibrationDialogLogic::PhotoText(int index) const {
    const CalibrationPhoto& photo = photos_.at(static_cast<std::size_t>(index));
    if (!photo.outcome) {
        if (layoutPath_.empty() || !layoutProblem_.empty())
            return SessionText(kTextWaitingForLayout);
        return SessionText(kTextReading);
    }
    if (photo.outcome->failure != PhotoFailure::None)
        return PhotoFailureText(photo.outcome->failure);
    const int markers = photo.outcome->card ? photo.outcome->card->markersFound : 0;
    return CalibrationText(kTextCardFound, {std::to_string(markers)});
}

std::string CalibrationDialogLogic::AcceptProblem() const {
    if (!layout_ || !layoutProblem_.empty())
        return layoutProblem_.empty() ? SessionText(kTextNoLayoutYet) : layoutProblem_;
    if (!outcome_)
        return SessionText(kTextFitFirst);
    if (name_.empty())
        return SessionText(kTextNameMissing);
    const std::string type = type_.empty() ? base_.record.type : type_;
    const MaterialNameCheck check = CheckMaterialName(start_.to, name_, type);
    if (check.refusal != UserMaterialSave::Added)
        return MaterialRefusalText(check.refusal, name_, check.otherType);
    return {};
}

std::optional<CalibrationResult> CalibrationDialogLogic::Result() const {
    if (!AcceptProblem().empty())
        return std::nullopt;
    CalibrationResult result;
    result.layout = *layout_;
    result.base = base_;
    result.outcome = *outcome_;
    result.name = name_;
    result.type = type_.empty() ? base_.record.type : type_;
    return result;
}

}  // namespace halvorn
