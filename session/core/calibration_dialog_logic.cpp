#include "session/core/calibration_dialog_logic.h"

#include <algorithm>

#include "calibration/calibration_text.h"
#include "session/core/calibration_dialog_work.h"
#include "session/core/session_text.h"

namespace halvorn {

namespace {

constexpr int kTextReading = 41665;
constexpr int kTextCardFound = 41668;  ///< %s: the markers found
constexpr int kTextNoLayoutYet = 41678;
constexpr int kTextNameMissing = 41679;
constexpr int kTextWaitingForLayout = 41692;
constexpr int kTextFitFirst = 41693;

}  // namespace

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
