#include "calibration/card_maker.h"

#include <opencv2/aruco.hpp>
#include <opencv2/core.hpp>

#include "engine/memory_pipeline.h"

namespace halvorn {

ProcessParameters CardParameters(const ProcessParameters& session, float firstPower) {
    ProcessParameters p = session;
    p.grayscaleEnabled = 0;
    p.edgesEnabled = 0;
    p.simulationEnabled = 0;
    p.imageDpiX = p.machineDpi;
    p.imageDpiY = p.machineDpi;
    p.powerPercent = firstPower;
    return p;
}

std::vector<std::uint8_t> CardGrayImage(const CardLayout& layout) {
    const int polarity = layout.params.polarity;
    const auto unburned = static_cast<std::uint8_t>(layout.UnburnedGray());
    const auto burned = static_cast<std::uint8_t>(InputGrayForBurn(255, polarity));
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(layout.width) * layout.height,
                                   unburned);
    auto at = [&](int x, int y) -> std::uint8_t& {
        return gray[static_cast<std::size_t>(y) * layout.width + x];
    };
    const cv::Ptr<cv::aruco::Dictionary> dictionary =
        cv::aruco::getPredefinedDictionary(cv::aruco::DICT_4X4_50);
    for (const CardMarker& m : layout.markers) {
        cv::Mat marker;
        cv::aruco::drawMarker(dictionary, m.id, m.rect.width, marker, 1);
        for (int y = 0; y < m.rect.height; ++y)
            for (int x = 0; x < m.rect.width; ++x)
                at(m.rect.x + x, m.rect.y + y) =
                    marker.at<std::uint8_t>(y, x) < 128 ? burned : unburned;
    }
    for (const CardPatch& p : layout.patches) {
        for (int y = 0; y < p.rect.height; ++y)
            for (int x = 0; x < p.rect.width; ++x)
                at(p.rect.x + x, p.rect.y + y) = static_cast<std::uint8_t>(p.gray);
    }
    return gray;
}

namespace {

std::optional<EngravedCard> Engrave(const CardLayout& layout, const std::vector<std::uint8_t>& gray,
                                    const PipelineSettings& settings) {
    PipelineSettings run = settings;
    run.params = layout.params;
    run.params.simulationEnabled = 0;
    MemoryPipelineOutput output;
    RunMemoryPipeline(run, ResolutionSource{layout.width, layout.height, layout.dpi}, gray, output,
                      {});
    if (output.engraved.empty())
        return std::nullopt;
    EngravedCard card;
    card.width = layout.width;
    card.height = layout.height;
    card.dpi = layout.dpi;
    card.oneBit = layout.params.thresholdEnabled != 0;
    // The pipeline's rows are padded to a multiple of four bytes.
    const std::size_t stride = (static_cast<std::size_t>(layout.width) + 3) & ~std::size_t{3};
    card.rows.resize(static_cast<std::size_t>(layout.width) * layout.height);
    for (int y = 0; y < layout.height; ++y)
        std::copy_n(output.engraved.data() + y * stride, layout.width,
                    card.rows.data() + static_cast<std::size_t>(y) * layout.width);
    return card;
}

}  // namespace

std::optional<TestCard> MakeTestCard(const CardRequest& request, CardFailure* failure) {
    auto fail = [&](CardFailure f) -> std::optional<TestCard> {
        if (failure)
            *failure = f;
        return std::nullopt;
    };
    if (failure)
        *failure = CardFailure::None;
    const ProcessParameters& session = request.settings.params;
    if (!session.screenEnabled && !session.thresholdEnabled)
        return fail(CardFailure::NoEngraving);
    std::vector<PowerRow> rows;
    for (const float power : request.powers)
        rows.push_back(PowerRow{power, session.speedPercent});
    if (rows.empty())
        rows.push_back(PowerRow{session.powerPercent, session.speedPercent});
    if (static_cast<int>(rows.size()) > kMaxPowerRows)
        return fail(CardFailure::TooManyRows);
    const float dpi = session.machineDpi > 0.0f ? session.machineDpi : 300.0f;
    std::optional<CardLayout> layout =
        PlanCardLayout(request.geometry, dpi, rows, session.polarity);
    if (!layout)
        return fail(CardFailure::BadGeometry);
    layout->params = CardParameters(session, rows.front().powerPercent);
    layout->params.machineDpi = dpi;
    layout->params.imageDpiX = layout->params.imageDpiY = dpi;
    layout->materialType = request.materialType;
    layout->materialName = request.materialName;
    layout->machineMake = request.machineMake;
    layout->machineModel = request.machineModel;

    TestCard card;
    card.gray = CardGrayImage(*layout);
    std::optional<EngravedCard> engraved = Engrave(*layout, card.gray, request.settings);
    if (!engraved)
        return fail(CardFailure::NoEngraving);
    layout->engravedChecksum =
        EngravedChecksum(engraved->rows, static_cast<std::size_t>(engraved->width), engraved->width,
                         engraved->height);
    card.layout = std::move(*layout);
    card.engraved = std::move(*engraved);
    return card;
}

std::optional<EngravedCard> EngraveLayout(const CardLayout& layout,
                                          const PipelineSettings& settings) {
    return Engrave(layout, CardGrayImage(layout), settings);
}

}  // namespace halvorn
