#include "calibration/calibration.h"

#include <algorithm>
#include <cmath>

#include "calibration/card_maker.h"
#include "calibration/surface_from_card.h"
#include "engine/surface_picture.h"
#include "engine/tone_wedge.h"

namespace halvorn {

ProcessParameters FitStart(const ProcessParameters& card, const ProcessParameters& material) {
    ProcessParameters p = card;
    p.surfaceSource = material.surfaceSource;
    p.surfaceColour = material.surfaceColour;
    p.tintEnabled = material.tintEnabled;
    p.tint = material.tint;
    p.markModel = material.markModel;
    p.markColours = material.markColours;
    p.responseCount = material.responseCount;
    p.responseTable = material.responseTable;
    p.spotCount = material.spotCount;
    p.spotTable = material.spotTable;
    p.spotStretchH = material.spotStretchH;
    p.spotStretchV = material.spotStretchV;
    p.refSpotSize = material.refSpotSize;
    p.refWatts = material.refWatts;
    p.refSpeedPercent = material.refSpeedPercent;
    p.refMaxSpeed = material.refMaxSpeed;
    return p;
}

SurfaceTexture BaseSurface(const BaseMaterial& base) {
    PipelineSettings settings = base.settings;
    if (!settings.surfaceSeed)
        settings.surfaceSeed = 0;
    const AdjustedPictureFile adjusted = PrepareAdjustedMaterialPicture(settings);
    ApplyGeneratedSurfaceAdjustment(settings);
    return SurfaceOf(settings);
}

Calibration::Calibration(CardLayout layout, BaseMaterial base, bool surfaceFromCard)
    : layout_(std::move(layout)), base_(std::move(base)), surfaceFromCard_(surfaceFromCard) {
    start_ = FitStart(layout_.params, base_.settings.params);
    if (surfaceFromCard_) {
        // The picture made from the photo shows the material's colour as it is.
        start_.surfaceSource = 0;
        start_.tintEnabled = 0;
    }
}

Calibration::~Calibration() = default;

bool Calibration::Prepare() {
    engraved_ = EngraveLayout(layout_, base_.settings);
    if (!engraved_)
        return false;
    checksumMatches_ =
        layout_.engravedChecksum == 0 ||
        EngravedChecksum(engraved_->rows, static_cast<std::size_t>(engraved_->width),
                         engraved_->width, engraved_->height) == layout_.engravedChecksum;
    if (!surfaceFromCard_)
        texture_ = BaseSurface(base_);
    return true;
}

void Calibration::EnsureSimulator() {
    if (!simulator_ && engraved_)
        simulator_ = std::make_unique<CardSimulator>(*engraved_, texture_);
}

int Calibration::PowerIndex(const PowerRow& row) {
    for (std::size_t i = 0; i < powers_.size(); ++i) {
        if (powers_[i] == row)
            return static_cast<int>(i);
    }
    if (static_cast<int>(powers_.size()) >= kMaxPowerRows)
        return -1;
    powers_.push_back(row);
    return static_cast<int>(powers_.size()) - 1;
}

PhotoOutcome Calibration::AddPhoto(const BgrImage& photo, std::optional<float> power) {
    PhotoOutcome outcome;
    if (!engraved_) {
        outcome.failure = PhotoFailure::NoCard;
        return outcome;
    }
    outcome.card = FindCard(photo, layout_, &outcome.failure);
    if (!outcome.card)
        return outcome;
    if (power && layout_.rows.size() > 1) {
        outcome.failure = PhotoFailure::PowerOfManyRows;
        return outcome;
    }
    const SurfaceReference reference =
        surfaceFromCard_ ? SurfaceReference::Photographed : SurfaceReference::Texture;
    const std::optional<PhotoMeasurement> m =
        MeasurePhoto(photo, *outcome.card, layout_, texture_, start_, reference, &outcome.failure);
    if (!m)
        return outcome;
    outcome.lightLow = m->lightLow;
    outcome.lightHigh = m->lightHigh;
    std::vector<int> rowPower;
    for (std::size_t r = 0; r < layout_.rows.size(); ++r) {
        PowerRow row = layout_.rows[r];
        if (power)
            row.powerPercent = *power;
        std::vector<PowerRow> known = powers_;
        const int index = PowerIndex(row);
        if (index < 0) {
            powers_ = known;
            outcome.failure = PhotoFailure::TooManyPowers;
            return outcome;
        }
        rowPower.push_back(index);
        outcome.powers.push_back(row);
    }
    if (surfaceFromCard_ && !simulator_)
        texture_ = SurfaceFromCard(*m, layout_);
    EnsureSimulator();
    for (std::size_t i = 0; i < layout_.patches.size(); ++i) {
        const CardPatch& patch = layout_.patches[i];
        if (patch.role == PatchRole::WhiteReference)
            continue;
        observations_.push_back(Observation{static_cast<int>(i),
                                            rowPower[static_cast<std::size_t>(patch.row)], m->grid,
                                            LinearRgbToLab(m->patches[i])});
    }
    return outcome;
}

namespace {

/// The base material's record with what the card and the fit found.
ProcessParameters NewMaterialRecord(const ProcessParameters& material,
                                    const ProcessParameters& fitted, const ToneProposal& tone) {
    ProcessParameters p = material;
    for (auto field : {&ProcessParameters::edDensity, &ProcessParameters::noiseGain,
                       &ProcessParameters::screenWeight, &ProcessParameters::thresholdLevel,
                       &ProcessParameters::screenEnabled, &ProcessParameters::thresholdEnabled,
                       &ProcessParameters::polarity, &ProcessParameters::markModel,
                       &ProcessParameters::responseCount, &ProcessParameters::spotCount}) {
        p.*field = fitted.*field;
    }
    for (auto field : {&ProcessParameters::machineDpi, &ProcessParameters::imageDpiX,
                       &ProcessParameters::imageDpiY, &ProcessParameters::powerPercent,
                       &ProcessParameters::speedPercent, &ProcessParameters::spotSize,
                       &ProcessParameters::maxSpeed, &ProcessParameters::laserWatts,
                       &ProcessParameters::turnTime, &ProcessParameters::refSpotSize,
                       &ProcessParameters::refWatts, &ProcessParameters::refSpeedPercent,
                       &ProcessParameters::refMaxSpeed}) {
        p.*field = fitted.*field;
    }
    p.markColours = fitted.markColours;
    p.responseTable = fitted.responseTable;
    p.spotTable = fitted.spotTable;
    p.black = tone.black;
    p.white = tone.white;
    p.gamma = tone.gamma;
    p.midtone = MidtoneOnCommit(tone.black, tone.white, tone.gamma);
    return p;
}

}  // namespace

namespace {

/// The wedge measured at each power, the photos of one power averaged.
std::vector<MeasuredWedge> MeasuredWedges(const CardLayout& layout,
                                          const std::vector<PowerRow>& powers,
                                          const std::vector<Observation>& observations) {
    std::vector<MeasuredWedge> wedges;
    for (std::size_t j = 0; j < powers.size(); ++j) {
        MeasuredWedge measured{powers[j], {}};
        for (int step = 0; step < layout.steps; ++step) {
            double sum = 0.0;
            int count = 0, gray = 0;
            for (const Observation& o : observations) {
                const CardPatch& patch = layout.patches[static_cast<std::size_t>(o.patch)];
                if (o.power == static_cast<int>(j) && patch.role == PatchRole::Wedge &&
                    patch.step == step) {
                    sum += o.measured.L;
                    gray = patch.gray;
                    ++count;
                }
            }
            if (count > 0) {
                measured.wedge.greys.push_back(gray);
                measured.wedge.lightness.push_back(sum / count);
            }
        }
        wedges.push_back(std::move(measured));
    }
    return wedges;
}

/// The lightness of a fine wedge of adjusted greys (every 8th) engraved with `params` on the
/// surface the calibration read the card against; empty when it cannot be simulated.
WedgeLightness FineResponse(PipelineSettings settings, const SurfaceTexture& texture,
                            const ProcessParameters& params) {
    settings.params = params;
    settings.params.surfaceSource = 0;
    settings.materialImageType = 0;
    const AdjustedPictureFile surface = WriteTemporarySurface(texture, settings.TempFolderPath());
    if (surface.Empty())
        return {};
    settings.adjustedPicture = surface.Path().substr(settings.TempFolderPath().size());
    WedgeLightness response;
    for (int grey = 0; grey <= 256; grey += 8)
        response.greys.push_back(std::min(grey, 255));
    for (const Lab& c : SimulateGrayPatches(settings, response.greys))
        response.lightness.push_back(c.L);
    if (response.lightness.size() != response.greys.size())
        return {};
    return response;
}

SurfacePicture PictureOf(const SurfaceTexture& texture) {
    SurfacePicture picture;
    picture.indices = texture.indices;
    for (std::size_t i = 0; i < 256; ++i) {
        const PaletteEntry& e = texture.palette[i];
        picture.palette[i] = Bgr{e.blue, e.green, e.red};
    }
    return picture;
}

}  // namespace

std::optional<CalibrationOutcome> Calibration::Run(std::stop_token stop,
                                                   const std::function<void(int)>& progress) {
    if (observations_.empty() || !simulator_)
        return std::nullopt;
    FitProblem problem;
    problem.layout = layout_;
    problem.simulator = simulator_.get();
    problem.start = start_;
    problem.powers = powers_;
    problem.observations = observations_;
    problem.stop = stop;
    // The fit is most of the work; the tone's fine wedge the last tenth.
    if (progress)
        problem.progress = [&progress](int percent) { progress(percent * 9 / 10); };
    CalibrationOutcome outcome;
    outcome.powers = powers_;
    outcome.fit = FitMaterial(problem);
    if (outcome.fit.stopped)
        return std::nullopt;
    outcome.measured = MeasuredWedges(layout_, powers_, observations_);

    // The tone, from a fine wedge simulated with the fitted material at the first power (the
    // measured wedge when that cannot be simulated).
    const ProcessParameters fitted = AtPower(outcome.fit.params, powers_.front());
    WedgeLightness response = FineResponse(base_.settings, texture_, fitted);
    if (response.greys.empty())
        response = outcome.measured.front().wedge;
    outcome.tone = ProposeTone(response);
    if (progress)
        progress(100);
    outcome.params = NewMaterialRecord(base_.settings.params, fitted, outcome.tone);
    if (surfaceFromCard_) {
        outcome.surface = PictureOf(texture_);
        outcome.params.surfaceSource = 0;
        outcome.params.tintEnabled = 0;
    }
    return outcome;
}

}  // namespace halvorn
