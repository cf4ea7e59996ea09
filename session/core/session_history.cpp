#include "session/core/session_history.h"

#include <array>
#include <variant>

#include "session/core/panel_controls.h"

namespace halvorn {

namespace {

/// The step names of the sliders and check boxes, in the order of their rows.
constexpr std::array<int, kPanelSliderCount> kSliderSteps = {41222, 41223, 41224, 41225,
                                                             41226, 41227, 41228, 41229};
constexpr std::array<int, kPanelFlagCount> kFlagSteps = {41230, 41231, 41232, 41233,
                                                         41234, 41235, 41236};

bool SameNumber(const RecordNumber& field, const ProcessParameters& a, const ProcessParameters& b) {
    return std::visit([&](auto member) { return a.*member == b.*member; }, field);
}

/// The file stem of kept images: the engraved file's path without its extension.
std::string FileStemOf(const Session& session) {
    std::string path = session.TempFilePath();
    if (const std::size_t dot = path.find_last_of('.');
        dot != std::string::npos && path.find('/', dot) == std::string::npos)
        path.erase(dot);
    return path + "-undo-";
}

}  // namespace

int ParameterStepName(const ProcessParameters& before, const ProcessParameters& after) {
    int name = 0;
    int changed = 0;
    const auto count = [&](bool same, int text) {
        if (!same) {
            name = text;
            ++changed;
        }
    };
    count(before.black == after.black && before.white == after.white &&
              before.gamma == after.gamma && before.midtone == after.midtone,
          step_texts::kToneLevels);
    for (const PanelSliderRow& row : kPanelSliders)
        count(SameNumber(row.field, before, after), kSliderSteps[static_cast<int>(row.slider)]);
    for (const PanelFlagRow& row : kPanelFlags)
        count(before.*row.field == after.*row.field, kFlagSteps[static_cast<int>(row.flag)]);
    count(before.machineDpi == after.machineDpi, step_texts::kMachineDpi);
    ProcessParameters rest = after;
    rest.black = before.black;
    rest.white = before.white;
    rest.gamma = before.gamma;
    rest.midtone = before.midtone;
    rest.machineDpi = before.machineDpi;
    for (const PanelSliderRow& row : kPanelSliders)
        std::visit([&](auto member) { rest.*member = before.*member; }, row.field);
    for (const PanelFlagRow& row : kPanelFlags)
        rest.*row.field = before.*row.field;
    count(rest.ToBytes() == before.ToBytes(), step_texts::kParameters);
    return changed == 1 ? name : step_texts::kParameters;
}

SessionHistory::SessionHistory(const Session& session, std::size_t memoryBudget)
    : keeper_(memoryBudget, FileStemOf(session)) {}

SessionSnapshot SessionHistory::Capture(const Session& session) {
    SessionSnapshot snapshot;
    snapshot.moment = session.Moment();
    const std::uint64_t version = session.ImageVersion();
    if (!current_ || current_->version_ != version) {
        Leave();
        if (version != 0) {
            current_ = std::make_shared<HeldImage>();
            current_->version_ = version;
            current_->width_ = session.ImageWidth();
            current_->height_ = session.ImageHeight();
            current_->live_ = session.Base().original;
        }
    }
    if (version != 0)
        snapshot.image = current_;
    return snapshot;
}

void SessionHistory::Leave() {
    if (current_ && !current_->Kept())
        left_.push_back(current_);
    current_.reset();
}

std::vector<SessionHistory::LeftImage> SessionHistory::TakeLeftImages() {
    std::vector<LeftImage> left;
    for (const std::shared_ptr<HeldImage>& image : left_) {
        if (!image->Kept() && image->live_)
            left.push_back({image, image->live_, image->width_, image->height_, image->version_});
    }
    left_.clear();
    return left;
}

void SessionHistory::Keep(const LeftImage& left, std::shared_ptr<KeptImage> packed) {
    HeldImage& image = *left.image;
    if (image.Kept())
        return;
    image.kept_ = keeper_.Adopt(std::move(packed));
    // The session's pixels of a version it shows again stay its own; the deflated copy serves
    // when it leaves them once more.
    image.live_.reset();
}

void SessionHistory::KeepLeftImages() {
    for (const LeftImage& left : TakeLeftImages())
        Keep(left, ImageKeeper::Pack(*left.pixels, left.width, left.height, left.version));
}

bool SessionHistory::Restore(Session& session, const SessionSnapshot& snapshot) {
    const SessionMoment& moment = snapshot.moment;
    if (moment.imageVersion == session.ImageVersion()) {
        session.ReturnTo(moment, nullptr);
        return true;
    }
    std::vector<std::uint8_t> pixels;
    if (moment.imageVersion != 0) {
        const HeldImage* image = snapshot.image.get();
        if (!image)
            return false;
        if (image->live_)
            pixels = *image->live_;
        else if (!image->kept_ || !keeper_.Unpack(*image->kept_, pixels))
            return false;
    }
    // The version the session shows now is to be kept before its pixels go.
    if (!current_ || current_->version_ != session.ImageVersion())
        (void)Capture(session);
    Leave();
    session.ReturnTo(moment, &pixels);
    current_ = snapshot.image;
    // Until it is kept, the version is the session's pixels again.
    if (current_ && !current_->Kept() && !current_->live_)
        current_->live_ = session.Base().original;
    return true;
}

}  // namespace halvorn
