// Photos engraved by a session as the window engraves them ("Final Process"), then written as
// G-code from the engraved file: the beam burns exactly the pixels the engraving fires.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/imaging/imaging.h"
#include "gcode/gcode_job.h"
#include "session/core/session.h"
#include "tests/engine/test_files.h"
#include "tests/gcode/gcode_fixture.h"
#include "tests/session/plain_test_material.h"

namespace halvorn {
namespace {

/// A photo of tests/data/photos at w x h (BGRA), for `change` to draw on.
PixelBuffer PhotoPixels(const std::string& source, int w, int h) {
    DecodedImage decoded;
    EXPECT_TRUE(DecodeImageFile(std::string(HALVORN_TEST_DATA_DIR) + "/photos/" + source,
                                PixelLayout::Bgra32, decoded)
                    .Ok());
    PixelBuffer scaled;
    EXPECT_TRUE(ScalePixels(decoded.View(), w, h, scaled).Ok());
    return scaled;
}

PixelBuffer White(int w, int h) {
    PixelBuffer px;
    px.width = w;
    px.height = h;
    px.stride = static_cast<std::size_t>(w) * 4;
    px.pixels.assign(px.stride * h, 255);
    return px;
}

void Paint(PixelBuffer& px, int x, int y, std::uint8_t value, std::uint8_t alpha = 255) {
    std::uint8_t* p = px.pixels.data() + static_cast<std::size_t>(y) * px.stride + x * 4;
    p[0] = p[1] = p[2] = value;
    p[3] = alpha;
}

struct PhotoCase {
    const char* name;
    std::function<PixelBuffer()> photo;
    std::function<void(ProcessParameters&)> adjust;  ///< after opening, before the final process
    bool flipHorizontal = false;  ///< as the saved image of a mirroring record is flipped
    bool blank = false;           ///< the engraving fires nothing
};

const PhotoCase kPhotos[] = {
    {"Portrait", [] { return PhotoPixels("cat.jpg", 45, 64); }, {}},
    {"CutOutOnWhite",
     [] {
         PixelBuffer px = PhotoPixels("coffee.png", 64, 48);
         for (int y = 0; y < 48; ++y) {
             for (int x = 0; x < 64; ++x) {
                 const double dx = (x - 32) / 20.0, dy = (y - 24) / 14.0;
                 if (dx * dx + dy * dy > 1.0)
                     Paint(px, x, y, 0, 0);  // transparent: flattened to white
             }
         }
         return px;
     },
     {}},
    {"NegativePolarity", [] { return PhotoPixels("cat.jpg", 60, 40); },
     [](ProcessParameters& p) { p.polarity = 1; }},
    {"Mirrored", [] { return PhotoPixels("coffee.png", 50, 30); },
     [](ProcessParameters& p) { p.mirrorEnabled = 1; }, true},
    {"OnePixelWide",
     [] {
         PixelBuffer px = White(1, 40);
         for (int y = 0; y < 40; ++y)
             Paint(px, 0, y, y < 10 || y >= 30 ? 20 : y < 20 ? 230 : 120);
         return px;
     },
     {}},
    {"Blank", [] { return White(20, 10); }, {}, false, true},
    {"CornerPixels",
     [] {
         PixelBuffer px = White(12, 9);
         for (const auto& [x, y] : {std::pair{0, 0}, {11, 0}, {0, 8}, {11, 8}})
             Paint(px, x, y, 0);
         return px;
     },
     [](ProcessParameters& p) { p.screenEnabled = 0; }},
    {"GreyMix", [] { return PhotoPixels("cat.jpg", 40, 30); },
     [](ProcessParameters& p) {
         p.thresholdEnabled = 0;  // the engraving is the 8-bit mix
         p.screenWeight = 60;
     }},
    {"GreyMixNegative", [] { return PhotoPixels("coffee.png", 40, 30); },
     [](ProcessParameters& p) {
         p.thresholdEnabled = 0;
         p.screenWeight = 40;
         p.polarity = 1;
     }},
};

struct ScanCase {
    const char* name;
    bool bidirectional;
    double overscan;
    GcodeOrigin origin;
};

const ScanCase kScans[] = {
    {"SerpentineLowerLeft", true, 2.5, GcodeOrigin::LowerLeft},
    {"OneWayNoOverscanUpperLeft", false, 0.0, GcodeOrigin::UpperLeft},
    {"SerpentineCentre", true, 1.0, GcodeOrigin::Centre},
};

void PrintTo(const PhotoCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << c.name;
}

class GcodePhoto : public ::testing::TestWithParam<std::tuple<PhotoCase, ScanCase>> {
  protected:
    void SetUp() override {
        settings.dataFolder = dir.Path().string() + "/data/";
        settings.material = testing::PlainTestMaterial("Test", "Plain test board");
        settings.machineName = "Test Make";
        settings.model.name = "Test Model";
        settings.model.power = 40;
        settings.model.maxSpeed = 20;
        settings.model.spotSize = 0.004f;
        settings.model.dpi = 254;
        settings.params.machineDpi = 254;
    }

    testing::TempDir dir;
    AppSettings settings;
};

/// S of a pixel of the engraved preview as the engraving fires it: the preview is the image
/// before the negative is made, so with reverse polarity its white is burned.
/// S1000 is written in whole steps.
double FiredS(int preview, bool grey, int polarity, double powerPercent) {
    const int darkness = polarity == 1 ? preview : 255 - preview;
    if (!grey)
        return darkness == 255 ? std::round(powerPercent * 10.0) : 0.0;
    return std::round(darkness / 255.0 * powerPercent * 10.0);
}

TEST_P(GcodePhoto, TheBeamBurnsWhatTheEngravingFires) {
    const auto& [photo, scan] = GetParam();
    const std::string path = dir.File(std::string(photo.name) + ".png");
    SaveOptions options;
    options.dpiX = options.dpiY = 254;  // pixels of 0.1 mm
    ASSERT_TRUE(SaveImageFile(path, photo.photo().View(), options).Ok());

    Session session(settings, HALVORN_STAGE_DIR "/");
    ASSERT_TRUE(session.OpenImage(path, OpenMode::Fresh).ok);
    if (photo.adjust) {
        const int polarity = session.WorkingSettings().params.polarity;
        photo.adjust(session.MutableWorkingSettings().params);
        if (session.WorkingSettings().params.polarity != polarity)
            session.RebuildBaseGray(session.WorkingSettings().params.polarity);
        session.RegeneratePreviews();
    }
    ASSERT_TRUE(session.FinalProcess().ok);

    EngravedFile engraved;
    ASSERT_TRUE(engraved.Load(session.TempFilePath()));
    GcodeSettings gcode;
    gcode.bidirectional = scan.bidirectional;
    gcode.overscanMm = scan.overscan;
    gcode.origin = scan.origin;
    const GcodeJob job =
        MakeGcodeJob(session.WorkingSettings(), gcode, engraved.View(photo.flipHorizontal, false),
                     path, "2025-01-01 12:00");
    testing::StringSink sink;
    const GcodeResult result = WriteGcode(job, sink);
    ASSERT_TRUE(result.Ok()) << result.detail;
    const testing::ReadProgram read = testing::ReadChecked(sink.text, job);

    const PixelView preview = session.ImageView(ImageKind::Engraved);
    ASSERT_TRUE(preview.Valid());
    const ProcessParameters& p = session.WorkingSettings().params;
    const bool grey = p.thresholdEnabled == 0;
    EXPECT_EQ(job.image.bitsPerPixel, grey ? 8 : 1);
    int fired = 0;
    for (int y = 0; y < preview.height; ++y) {
        for (int x = 0; x < preview.width; ++x) {
            const int source = photo.flipHorizontal ? preview.width - 1 - x : x;
            const double wanted =
                FiredS(preview.data[y * preview.stride + source], grey, p.polarity, p.powerPercent);
            fired += wanted > 0;
            ASSERT_NEAR(read.burned[y * preview.width + x], wanted, 1e-9)
                << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(fired == 0, photo.blank);
    if (photo.blank) {
        EXPECT_EQ(read.burnMoves, 0u);
    }
    EXPECT_NEAR(result.estimate.seconds, read.seconds, 0.02 * read.seconds + 1e-9);
    EXPECT_LE(read.largestF, 20 * 25.4 * 60);
}

INSTANTIATE_TEST_SUITE_P(Photos, GcodePhoto,
                         ::testing::Combine(::testing::ValuesIn(kPhotos),
                                            ::testing::ValuesIn(kScans)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace halvorn
