// Drafts of the previews while a control is dragged: the area and scale they are made at, the
// record they are made with, and that a draft at full size is the exact previews.
#include "session/core/session_draft.h"

#include <gtest/gtest.h>

#include "engine/stage_arguments.h"
#include "session/core/session.h"
#include "tests/engine/test_files.h"
#include "tests/session/plain_test_material.h"

namespace halvorn {
namespace {

struct AreaCase {
    const char* name;
    std::vector<ViewedPart> views;
    DraftArea expected;
};

class DraftAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(DraftAreaTest, CoversWhatTheViewsShowAtTwiceTheirZoom) {
    const AreaCase& c = GetParam();
    EXPECT_EQ(DraftAreaFor(c.views, 6000, 4000), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Views, DraftAreaTest,
    ::testing::Values(
        // The whole image fitted into a view 600 wide, shown with a margin around it.
        AreaCase{"fitted", {{-200, -300, 6200, 4300, 0.1}}, {0, 0, 6000, 4000, 1200, 800}},
        // Zoomed in on a part at 30 %: a draft at 60 % of that part.
        AreaCase{"part", {{1000.5, 500, 2000.25, 1400, 0.3}}, {1000, 500, 1001, 900, 601, 540}},
        // Both views: the rectangle around both parts at the larger zoom.
        AreaCase{"two views",
                 {{0, 0, 1000, 800, 0.05}, {3000, 2000, 4000, 3000, 0.1}},
                 {0, 0, 4000, 3000, 800, 600}},
        // At 50 % and above the draft is the image itself.
        AreaCase{"full size", {{100, 100, 600, 400, 1.5}}, {100, 100, 500, 300, 500, 300}},
        // Never more pixels than two full screens.
        AreaCase{"capped", {{0, 0, 6000, 4000, 0.4}}, {0, 0, 6000, 4000, 1732, 1155}},
        AreaCase{"outside the image", {{7000, 0, 8000, 100, 0.5}}, {}},
        AreaCase{"no view", {}, {}}),
    [](const ::testing::TestParamInfo<AreaCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(DraftParametersTest, TheEdgeBoxShrinksWithTheDraft) {
    ProcessParameters params;
    params.edgesEnabled = 1;
    params.edgeStrength = 30;
    params.edgeExtent = 40;  // a box of 51
    ASSERT_EQ(EdgeArgumentsOf(params).box, 51);
    const DraftArea fifth{0, 0, 1000, 1000, 200, 200};
    EXPECT_EQ(EdgeArgumentsOf(DraftParameters(params, fifth)).box, 11);
    // A box under 3 pixels at the draft's scale leaves the edges out.
    const DraftArea tiny{0, 0, 1000, 1000, 20, 20};
    EXPECT_FALSE(DeriveStageArguments(DraftParameters(params, tiny)).edgesRun);
    // At full size nothing changes.
    const DraftArea full{0, 0, 1000, 1000, 1000, 1000};
    EXPECT_EQ(DraftParameters(params, full).ToBytes(), params.ToBytes());
}

std::vector<std::uint8_t> Bytes(const SharedShownImage& image) {
    return image ? *image->full.bytes : std::vector<std::uint8_t>{};
}

TEST(DraftTest, AtFullSizeADraftIsTheExactPreviews) {
    testing::TempDir dir;
    AppSettings settings;
    settings.dataFolder = dir.Path().string() + "/data/";
    settings.material = testing::PlainTestMaterial("Wood", "Board", [](ProcessParameters& p) {
        p.edgesEnabled = 1;
        p.edgeExtent = 5;
        p.edgeStrength = 20;
        p.noiseGain = 30;
    });
    Session session(settings, HALVORN_STAGE_DIR "/");
    session.SetSurfaceSeed(1);
    std::vector<std::uint8_t> pixels(90 * 70 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((i * 37) % 251);
    ASSERT_TRUE(session.PasteImage({pixels.data(), 90, 70, 360, PixelLayout::Bgra32}).ok);

    DraftRequest request;
    request.base = session.Base();
    request.area = {0, 0, 90, 70, 90, 70};
    request.settings = session.ProcessingSettings();
    const DraftOutcome draft = MakeDraft(request, {});
    ASSERT_FALSE(draft.stopped);
    EXPECT_EQ(Bytes(draft.images.gray), Bytes(session.Shown(ImageKind::Grayscale)));
    EXPECT_EQ(Bytes(draft.images.engraved), Bytes(session.Shown(ImageKind::Engraved)));
    EXPECT_EQ(Bytes(draft.images.simulated), Bytes(session.Shown(ImageKind::Simulated)));
    // The reduced base it made is used again for the next draft of the same area.
    request.reduced = draft.reduced;
    EXPECT_EQ(MakeDraft(request, {}).reduced.gray, draft.reduced.gray);

    // A part at a third of its size: the mean of each 3 × 3 block of the base grey, toned.
    request.area = {30, 10, 60, 60, 20, 20};
    request.reduced = {};
    const DraftOutcome part = MakeDraft(request, {});
    ASSERT_TRUE(part.reduced.gray);
    const std::vector<std::uint8_t>& base = session.BaseGray();
    for (int y : {0, 7, 19}) {
        for (int x : {0, 11, 19}) {
            int sum = 0;
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    sum += base[static_cast<std::size_t>((10 + 3 * y + dy) * 90 + 30 + 3 * x + dx)];
            EXPECT_EQ((*part.reduced.gray)[static_cast<std::size_t>(y * 20 + x)], (sum + 4) / 9)
                << x << "," << y;
        }
    }
    ASSERT_TRUE(part.images.engraved);
    EXPECT_EQ(part.images.engraved->full.width, 20);
}

}  // namespace
}  // namespace halvorn
