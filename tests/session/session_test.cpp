#include "session/core/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "documents/base64.h"
#include "documents/parameter_file.h"
#include "documents/session_file.h"
#include "engine/auto_levels.h"
#include "engine/imaging/imaging.h"
#include "engine/material_defaults.h"
#include "session/core/session_text.h"
#include "tests/engine/test_files.h"
#include "tests/imaging/heif_reference.h"
#include "tests/session/huge_photo.h"
#include "tests/session/plain_test_material.h"

namespace halvorn {
namespace {

using testing::TempDir;

/// A material whose record engraves (screen, threshold, simulation on a plain white surface).
MaterialRecord TestMaterial() {
    return testing::PlainTestMaterial("Test", "Plain test board",
                                      [](ProcessParameters& p) { p.imageDpiY = 123; });
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.dataFolder = dir.Path().string() + "/data/";
        settings.material = TestMaterial();
        settings.machineName = "Test Make";
        settings.model.name = "Test Model";
        settings.model.power = 40;
        settings.model.maxSpeed = 20;
        settings.model.spotSize = 0.004f;
        settings.model.dpi = 300;
        settings.params.machineDpi = 300;
    }

    /// Writes a photo-like PNG of w × h at `dpi` (0: no resolution stored) into the temp dir.
    std::string Photo(const std::string& name, int w, int h, double dpi = 300, bool alpha = false) {
        PixelBuffer px;
        px.width = w;
        px.height = h;
        px.layout = PixelLayout::Bgra32;
        px.stride = static_cast<std::size_t>(w) * 4;
        px.pixels.resize(px.stride * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = px.pixels.data() + y * px.stride + x * 4;
                p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
                p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
                p[2] = static_cast<std::uint8_t>((x + y) * 3);
                p[3] = alpha && x < w / 4 ? 0 : 255;
            }
        }
        SaveOptions o;
        o.dpiX = o.dpiY = dpi;
        const std::string path = dir.File(name);
        EXPECT_TRUE(SaveImageFile(path, px.View(), o).Ok());
        return path;
    }

    std::string App() const { return HALVORN_STAGE_DIR "/"; }

    TempDir dir;
    AppSettings settings;
};

TEST_F(SessionTest, FreshOpenAppliesDefaultsResolutionAndLevelsToBothCopies) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("a.png", 40, 30, 299.6), OpenMode::Fresh).ok);
    EXPECT_EQ(s.ImageWidth(), 40);
    EXPECT_EQ(s.WorkingSettings().params.imageDpiX, 300.0f);
    EXPECT_EQ(s.CommittedSettings().params.imageDpiX, 300.0f);
    EXPECT_EQ(s.WorkingSettings().params.gamma, 1.4f);  // no session path: gamma taken
    EXPECT_NEAR(s.WorkingSettings().params.powerPercent, 50, 1e-4);
    EXPECT_FALSE(s.Modified());
    const Histogram corrected = *s.CorrectedHistogram();
    const Levels levels = AutoLevels(corrected, 0.01f, 0.99f);
    EXPECT_EQ(s.CommittedSettings().params.black, levels.black);
    EXPECT_EQ(s.WorkingSettings().params.white, levels.white);
    EXPECT_TRUE(s.HasImageOf(ImageKind::Grayscale));
    EXPECT_TRUE(s.HasImageOf(ImageKind::Engraved));
    EXPECT_TRUE(s.HasImageOf(ImageKind::Simulated));

    ASSERT_TRUE(s.OpenImage(Photo("b.png", 8, 8, 0), OpenMode::Fresh).ok);
    EXPECT_EQ(s.WorkingSettings().params.imageDpiX, 96.0f);
}

TEST_F(SessionTest, FreshOpenShowsBothResolutionsAndStoresTheHorizontalOne) {
    PixelBuffer px;
    px.width = 6;
    px.height = 4;
    px.layout = PixelLayout::Bgra32;
    px.stride = 24;
    px.pixels.assign(px.stride * 4, 128);
    SaveOptions o;
    o.dpiX = 300;
    o.dpiY = 150.6;
    const std::string path = dir.File("fax.png");
    ASSERT_TRUE(SaveImageFile(path, px.View(), o).Ok());

    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(path, OpenMode::Fresh).ok);
    EXPECT_EQ(s.Facts().dpiX, 300.0);
    EXPECT_EQ(s.Facts().dpiY, 151.0);
    EXPECT_EQ(s.WorkingSettings().params.imageDpiX, 300.0f);
    EXPECT_EQ(s.WorkingSettings().params.imageDpiY, 300.0f);
}

TEST_F(SessionTest, OpenOptionsLeaveOutMaterialDefaultsOrLevels) {
    struct Case {
        const char* name;
        OpenOptions options;
    };
    settings.params.gamma = 2.0f;
    settings.params.powerPercent = 77.0f;
    settings.params.black = 7;
    settings.params.white = 201;
    settings.params.midtone = 99;
    const std::string photo = Photo("a.png", 40, 30);
    for (const Case& c : {Case{"everything", {true, true}}, Case{"no_defaults", {false, true}},
                          Case{"no_levels", {true, false}}, Case{"neither", {false, false}}}) {
        SCOPED_TRACE(c.name);
        Session s(settings, App());
        ASSERT_TRUE(s.OpenImage(photo, OpenMode::Fresh, c.options).ok);
        const ProcessParameters& p = s.WorkingSettings().params;
        EXPECT_EQ(p.gamma, c.options.materialDefaults ? 1.4f : 2.0f);
        if (c.options.materialDefaults) {
            EXPECT_NEAR(p.powerPercent, 50, 1e-4);  // matched to the machine
        } else {
            EXPECT_EQ(p.powerPercent, 77.0f);
        }
        if (c.options.autoLevels) {
            const Levels levels = AutoLevels(*s.CorrectedHistogram(), 0.01f, 0.99f);
            EXPECT_EQ(p.black, levels.black);
            EXPECT_EQ(p.white, levels.white);
        } else {
            EXPECT_EQ(p.black, 7);
            EXPECT_EQ(p.white, 201);
            EXPECT_EQ(p.midtone, 99);
        }
        EXPECT_EQ(p.imageDpiX, 300.0f);
        EXPECT_FALSE(s.Modified());
        EXPECT_TRUE(s.HasImageOf(ImageKind::Grayscale));
        EXPECT_TRUE(s.HasImageOf(ImageKind::Engraved));
    }
}

TEST_F(SessionTest, HeicAndAvifPhotosOpenStandingAsTheirExifSays) {
    for (const char* name : {"turned.heic", "turned.avif"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(HALVORN_TEST_DATA_DIR) + "/photos/" + name;
        const QImage reference = testing::DecodedByHeifConvert(path, dir.Path().string());
        ASSERT_FALSE(reference.isNull()) << "heif-convert (libheif-examples) could not decode it";
        // heif-convert leaves the Exif orientation (6: a quarter turn clockwise) alone.
        const QImage shown =
            testing::AsOriented(reference, 6).convertToFormat(QImage::Format_ARGB32);

        Session s(settings, App());
        ASSERT_TRUE(s.OpenImage(path, OpenMode::Fresh).ok);
        ASSERT_EQ(s.ImageWidth(), 48);
        ASSERT_EQ(s.ImageHeight(), 64);
        EXPECT_EQ(s.Facts().bitsPerPixel, 24);
        ASSERT_EQ(s.OriginalPixels().size(), static_cast<std::size_t>(shown.sizeInBytes()));
        EXPECT_TRUE(
            std::equal(s.OriginalPixels().begin(), s.OriginalPixels().end(), shown.constBits()));
    }
}

TEST_F(SessionTest, WithASessionPathTheGammaStays) {
    Session s(settings, App());
    ASSERT_TRUE(s.SaveSession(dir.File("s.hvs")).ok);
    s.MutableWorkingSettings().params.gamma = 2.2f;
    ASSERT_TRUE(s.OpenImage(Photo("a.png", 20, 20), OpenMode::Fresh).ok);
    EXPECT_EQ(s.WorkingSettings().params.gamma, 2.2f);
}

TEST_F(SessionTest, TooLargeImagesAreRefusedBeforeAllocating) {
    Session s(settings, App());
    s.SetResampleSize(23171, 23171);
    const SessionResult r = s.OpenImage(Photo("a.png", 10, 10), OpenMode::Fresh);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.closeSession);
    EXPECT_EQ(r.message.text, 40785);
    EXPECT_EQ(r.message.caption, 40343);
    EXPECT_FALSE(PixelBufferTooLarge(23170, 23170));

    ASSERT_TRUE(s.OpenImage(Photo("b.png", 10, 10), OpenMode::Fresh).ok);  // resample size reset
    EXPECT_EQ(s.ImageWidth(), 10);
    const SessionResult resample = s.Resample(23171, 23171, 300);
    EXPECT_EQ(resample.message.text, 40785);
    EXPECT_FALSE(resample.closeSession);
    EXPECT_EQ(s.ImageWidth(), 10);
}

TEST_F(SessionTest, MemoryThatRunsOutLeavesTheSessionAsItWas) {
    // A 20000 x 20000 photo is within the size rule, but under a lowered address-space limit
    // its pixels cannot be held (1 GiB more than in use: decoding) or the images made from
    // them cannot (3.5 GiB: its 1.6 GB fit twice, the flattened original and the previews do
    // not).
    if (!testing::kAddressSpaceLimitsWork)
        GTEST_SKIP() << "no address-space limit under the address sanitizer";
    const std::string huge = dir.File("huge.png");
    ASSERT_TRUE(testing::WriteHugePhoto(huge));
    struct Row {
        const char* name;
        std::uint64_t headroom;
        std::function<SessionResult(Session&)> operation;
    };
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    const Row rows[] = {
        {"open_while_decoding", kGiB,
         [&](Session& s) { return s.OpenImage(huge, OpenMode::Fresh); }},
        {"open_while_preparing", kGiB * 7 / 2,
         [&](Session& s) { return s.OpenImage(huge, OpenMode::Fresh); }},
        {"resample", kGiB, [](Session& s) { return s.Resample(20000, 20000, 300); }},
        {"paste", kGiB,
         [](Session& s) {
             std::vector<std::uint8_t> gray(std::size_t{20000} * 20000, 128);
             return s.PasteImage({gray.data(), 20000, 20000, 20000, PixelLayout::Gray8});
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Session s(settings, App());
        ASSERT_TRUE(s.OpenImage(Photo("kept.png", 40, 30), OpenMode::Fresh).ok);
        ASSERT_TRUE(s.FinalProcess().ok);
        s.MutableWorkingSettings().params.edgeExtent = 5;  // a change not yet processed
        const std::vector<std::uint8_t> gray = s.GrayPixels();
        const AppSettings working = s.WorkingSettings();
        SessionResult result;
        {
            testing::AddressSpaceLimit limit(r.headroom);
            ASSERT_TRUE(limit.Active());
            result = r.operation(s);
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message.text, 40785);
        EXPECT_FALSE(result.closeSession);
        EXPECT_EQ(s.ImagePath(), dir.File("kept.png"));
        EXPECT_EQ(s.ImageWidth(), 40);
        EXPECT_EQ(s.GrayPixels(), gray);
        EXPECT_EQ(s.WorkingSettings().params.ToBytes(), working.params.ToBytes());
        EXPECT_EQ(s.WorkingSettings().material.name, working.material.name);
        for (const ImageKind kind : {ImageKind::Original, ImageKind::Grayscale, ImageKind::Engraved,
                                     ImageKind::Simulated}) {
            EXPECT_TRUE(s.HasImageOf(kind)) << static_cast<int>(kind);
        }
        EXPECT_TRUE(std::filesystem::exists(s.TempFilePath())) << "the engraved file stays";
    }
}

TEST_F(SessionTest, SaveIsRefusedUntilFinalProcessAndAfterChanges) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("a.png", 33, 21), OpenMode::Fresh).ok);
    SessionResult refused = s.CheckCanSaveImages();
    EXPECT_EQ(refused.message.text, 40312);
    EXPECT_EQ(refused.message.caption, 40313);
    EXPECT_TRUE(refused.message.warning);

    ASSERT_TRUE(s.FinalProcess().ok);
    EXPECT_TRUE(s.CheckCanSaveImages().ok);
    EXPECT_TRUE(std::filesystem::exists(s.TempFilePath()));

    ParameterUpdate u = UpdateFromParameters(s.WorkingSettings().params);
    u.threshold = 10;
    s.RegeneratePreviews(&u);
    EXPECT_TRUE(s.Modified());
    EXPECT_EQ(s.CheckCanSaveImages().message.text, 40312);
    ASSERT_TRUE(s.FinalProcess().ok);
    EXPECT_TRUE(s.CheckCanSaveImages().ok);

    // Only the resolutions changed: still unchanged for saving.
    s.MutableWorkingSettings().params.machineDpi = 600;
    EXPECT_TRUE(s.CheckCanSaveImages().ok);

    // Another photograph (however it is opened) discards the engraving of this one.
    ASSERT_TRUE(s.OpenImage(Photo("b.png", 33, 21), OpenMode::Fresh).ok);
    EXPECT_FALSE(s.Modified());
    EXPECT_EQ(s.CheckCanSaveImages().message.text, 40312);
}

// A batch run makes only the images it writes: no in-memory engraving, and the simulated image
// from the engraved file, equal to the window's for either polarity.
TEST_F(SessionTest, LeanPreviewsSimulateTheEngravedFileAsTheWindowWould) {
    const std::string photo = Photo("a.png", 41, 29);
    for (const int polarity : {0, 1}) {
        for (const int screen : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "polarity " << polarity << " screen " << screen);
            auto prepare = [&](Session& s) {
                s.SetSurfaceSeed(7);
                ASSERT_TRUE(s.OpenImage(photo, OpenMode::Fresh).ok);
                ProcessParameters& p = s.MutableWorkingSettings().params;
                p.polarity = polarity;
                p.screenEnabled = screen;
                p.thresholdEnabled = 1;
                p.simulationEnabled = 1;
                p.screenWeight = 60;
                s.RebuildBaseGray(polarity);
                s.RegeneratePreviews();
                ASSERT_TRUE(s.FinalProcess().ok);
            };
            Session window(settings, App());
            prepare(window);
            Session batch(settings, App());
            batch.SetPreviewDemand(PreviewDemand{false, true});
            prepare(batch);
            EXPECT_FALSE(batch.HasImageOf(ImageKind::Engraved));
            ASSERT_TRUE(window.HasImageOf(ImageKind::Simulated));
            ASSERT_TRUE(batch.HasImageOf(ImageKind::Simulated));
            const PixelView a = window.ImageView(ImageKind::Simulated);
            const PixelView b = batch.ImageView(ImageKind::Simulated);
            ASSERT_EQ(a.height, b.height);
            ASSERT_EQ(a.stride, b.stride);
            EXPECT_TRUE(std::equal(a.data, a.data + a.stride * a.height, b.data));

            Session engravedOnly(settings, App());
            engravedOnly.SetPreviewDemand(PreviewDemand{false, false, false});
            prepare(engravedOnly);
            EXPECT_FALSE(engravedOnly.HasImageOf(ImageKind::Simulated));
            EXPECT_FALSE(engravedOnly.HasImageOf(ImageKind::Original));
            EXPECT_TRUE(batch.HasImageOf(ImageKind::Original));
            EXPECT_TRUE(engravedOnly.HasImageOf(ImageKind::Grayscale));
            EXPECT_TRUE(std::filesystem::exists(engravedOnly.TempFilePath()));
        }
    }
}

TEST_F(SessionTest, FailedFinalProcessCommitsNothing) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("a.png", 16, 16), OpenMode::Fresh).ok);
    ASSERT_TRUE(s.FinalProcess().ok);
    ParameterUpdate u = UpdateFromParameters(s.WorkingSettings().params);
    u.threshold = 3;
    s.RegeneratePreviews(&u);
    // The temporary folder becomes a file: the file-backed run cannot write.
    const std::string temp = TempFolderPath(s.WorkingSettings());
    std::filesystem::remove_all(temp);
    testing::WriteAll(temp.substr(0, temp.size() - 1), {1});
    const SessionResult r = s.FinalProcess();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.text, 40786);
    EXPECT_TRUE(s.Modified());
    EXPECT_NE(s.CommittedSettings().params.thresholdLevel, 3);
}

TEST_F(SessionTest, SaveImagesWritesEveryKindAndFlipsBothWaysTurnHalfway) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("a.png", 13, 7), OpenMode::Fresh).ok);
    ASSERT_TRUE(s.FinalProcess().ok);
    for (ImageKind kind :
         {ImageKind::Original, ImageKind::Grayscale, ImageKind::Engraved, ImageKind::Simulated}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::string path = dir.File("out" + std::to_string(static_cast<int>(kind)) + ".png");
        ASSERT_TRUE(s.SaveImage(kind, path, false, false).ok);
        ImageInfo info;
        ASSERT_TRUE(ReadImageInfo(path, info).Ok());
        EXPECT_EQ(info.width, 13);
        EXPECT_NEAR(info.dpiX, 300, 0.5);
        if (kind == ImageKind::Engraved) {
            EXPECT_EQ(info.bitsPerPixel, 1);
        }
    }
    ASSERT_TRUE(s.SaveImage(ImageKind::Grayscale, dir.File("plain.bmp"), false, false).ok);
    ASSERT_TRUE(s.SaveImage(ImageKind::Grayscale, dir.File("turned.bmp"), true, true).ok);
    DecodedImage plain, turned;
    ASSERT_TRUE(DecodeImageFile(dir.File("plain.bmp"), PixelLayout::Gray8, plain).Ok());
    ASSERT_TRUE(DecodeImageFile(dir.File("turned.bmp"), PixelLayout::Gray8, turned).Ok());
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            ASSERT_EQ(plain.pixels[y * plain.stride + x],
                      turned.pixels[(6 - y) * turned.stride + (12 - x)]);
        }
    }
    const SessionResult failed =
        s.SaveImage(ImageKind::Original, dir.File("no/such/x.png"), false, false);
    EXPECT_EQ(failed.message.text, 40241);
    // The path, then the system's reason.
    EXPECT_EQ(failed.message.detail,
              dir.File("no/such/x.png") + "\n\nReason: " + std::strerror(ENOENT));
    const std::string pipe = dir.File("pipe.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const SessionResult refused = s.SaveImage(ImageKind::Original, pipe, false, false);
    EXPECT_EQ(refused.message.detail, pipe + "\n\nReason: " + SessionText(texts::kNotRegularFile));
}

TEST_F(SessionTest, DocumentsThatCannotBeWrittenNameTheReason) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("a.png", 8, 8), OpenMode::Fresh).ok);
    const std::string missing = dir.File("no/such/file");
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const std::string notRegular = "\n\nReason: " + SessionText(texts::kNotRegularFile);
    const std::string noFolder = std::string("\n\nReason: ") + std::strerror(ENOENT);
    const SessionResult parameters = s.ExportParameters(missing);
    EXPECT_EQ(parameters.message.text, texts::kParameterWriteFailed);
    EXPECT_EQ(parameters.message.detail, noFolder);
    EXPECT_EQ(s.ExportParameters(dir.File("pipe")).message.detail, notRegular);
    const SessionResult session = s.SaveSession(missing);
    EXPECT_EQ(session.message.text, texts::kSessionWriteFailed);
    EXPECT_EQ(session.message.detail, noFolder);
    EXPECT_EQ(s.SaveSession(dir.File("pipe")).message.detail, notRegular);
}

TEST_F(SessionTest, ProposedNamesFoldersAndFilters) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("holiday.photo.png", 8, 8), OpenMode::Fresh).ok);
    SaveProposal p = s.ProposeSave(ImageKind::Engraved);
    EXPECT_EQ(p.folder, dir.Path().string() + "/");
    EXPECT_EQ(p.fileName, "holiday.photo (ENGR)");
    EXPECT_EQ(p.filters.size(), 3u);
    EXPECT_EQ(p.filterIndex, 2);  // png

    PixelBuffer pasted;
    pasted.width = pasted.height = 4;
    pasted.layout = PixelLayout::Bgr24;
    pasted.stride = 12;
    pasted.pixels.assign(48, 90);
    ASSERT_TRUE(s.PasteImage(pasted.View()).ok);
    EXPECT_EQ(s.ImagePath(), "Pasted Image (Clipboard)");
    EXPECT_EQ(s.WorkingSettings().params.imageDpiX, 96.0f);
    p = s.ProposeSave(ImageKind::Engraved);
    EXPECT_EQ(p.folder, settings.dataFolder);
    EXPECT_EQ(p.fileName, "Pasted Image (Clipboard) (ENGR)");
}

struct FilterCase {
    const char* name;
    ImageKind kind;
    const char* setting;
    int index;
    const char* defaultExtension;
};

class FilterIndexTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterIndexTest, ChosenByTheExtensionSetting) {
    const auto& c = GetParam();
    AppSettings s;
    s.engravedExtension = s.grayExtension = s.simulatedExtension = s.originalExtension = c.setting;
    const SaveProposal p = ProposeSave(c.kind, "/x/y.jpg", s);
    EXPECT_EQ(p.filterIndex, c.index);
    EXPECT_EQ(p.defaultExtension, c.defaultExtension);
    EXPECT_EQ(p.filters.size(), c.kind == ImageKind::Engraved ? 3u : 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, FilterIndexTest,
    ::testing::Values(FilterCase{"engr_png", ImageKind::Engraved, "png", 2, "png"},
                      FilterCase{"engr_dot_tif", ImageKind::Engraved, ".tif", 3, "tif"},
                      FilterCase{"engr_jpg", ImageKind::Engraved, "jpg", 1, "jpg"},
                      FilterCase{"gray_jpeg", ImageKind::Grayscale, "jpeg", 2, "jpeg"},
                      FilterCase{"sim_png", ImageKind::Simulated, "png", 3, "png"},
                      FilterCase{"orig_tiff", ImageKind::Original, "tiff", 4, "tiff"},
                      FilterCase{"orig_upper", ImageKind::Original, "PNG", 1, "PNG"},
                      FilterCase{"orig_empty", ImageKind::Original, "", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, SessionRoundTripResamplesToTheStoredSize) {
    const std::string photo = Photo("a.png", 40, 20);
    {
        Session s(settings, App());
        ASSERT_TRUE(s.OpenImage(photo, OpenMode::Fresh).ok);
        ASSERT_TRUE(s.FinalProcess().ok);
        ASSERT_TRUE(s.CheckCanSaveImages().ok);
        ASSERT_TRUE(s.Resample(20, 10, 150).ok);
        // The resolution takes no part in the comparison, but the engraving of the old size
        // is gone: saving waits for the next final process.
        EXPECT_FALSE(s.Modified());
        EXPECT_EQ(s.CheckCanSaveImages().message.text, 40312);
        s.View().rightImage = ImageKind::Simulated;
        ASSERT_TRUE(s.SaveSession(dir.File("s.hvs")).ok);
        EXPECT_EQ(s.SessionPath(), dir.File("s.hvs"));
    }
    Session loaded(settings, App());
    ASSERT_TRUE(
        loaded.LoadSession(dir.File("s.hvs"), dir.File("none.mch"), dir.File("none.mtl")).ok);
    EXPECT_EQ(loaded.ImageWidth(), 20);
    EXPECT_EQ(loaded.ImageHeight(), 10);
    EXPECT_EQ(loaded.WorkingSettings().params.imageDpiX, 150.0f);
    EXPECT_EQ(loaded.View().rightImage, ImageKind::Simulated);
    EXPECT_FALSE(loaded.Modified());
    // Machine not in the library: stored names and positive values are kept.
    EXPECT_EQ(loaded.WorkingSettings().machineName, "Test Make");
    EXPECT_EQ(loaded.WorkingSettings().model.name, "Test Model");
    EXPECT_EQ(loaded.WorkingSettings().model.dpi, 300);
    // The next photograph opens at its own size.
    ASSERT_TRUE(loaded.OpenImage(photo, OpenMode::Fresh).ok);
    EXPECT_EQ(loaded.ImageWidth(), 40);
}

TEST_F(SessionTest, MissingPhotoAndDamagedFiles) {
    const std::string photo = Photo("gone.png", 10, 10);
    {
        Session s(settings, App());
        ASSERT_TRUE(s.OpenImage(photo, OpenMode::Fresh).ok);
        ASSERT_TRUE(s.SaveSession(dir.File("s.hvs")).ok);
    }
    std::filesystem::remove(photo);
    Session loaded(settings, App());
    const SessionResult load = loaded.LoadSession(dir.File("s.hvs"), "", "");
    ASSERT_TRUE(load.ok);
    EXPECT_EQ(load.message.text, texts::kNoSuchFile);
    EXPECT_EQ(load.message.detail, photo);
    EXPECT_FALSE(loaded.HasImage());
    EXPECT_TRUE(loaded.ImagePath().empty());
    EXPECT_FALSE(loaded.HasUnsavedChanges());

    testing::WriteAll(dir.File("old.hvs"), {'H', 'V', '3', '.', '0', '0', ' ', ' ', ' ', 0});
    const SessionResult old = loaded.LoadSession(dir.File("old.hvs"), "", "");
    EXPECT_EQ(old.message.text, 40771);
    EXPECT_TRUE(old.closeSession);
}

TEST_F(SessionTest, APhotographThatCannotBeOpenedLeavesTheSessionAsItWas) {
    const std::string text = dir.File("notes.jpg");
    std::ofstream(text) << "a text file under a photograph's name";
    testing::WriteAll(dir.File("bad.png"), {1, 2, 3, 4});
    // A bitmap header that promises 60000 x 60000 pixels in a file of a hundred bytes.
    std::vector<std::uint8_t> bmp(100, 0);
    const auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 100);
    put32(10, 54);
    put32(14, 40);
    put32(18, 60000);
    put32(22, 60000);
    bmp[26] = 1;
    bmp[28] = 24;
    testing::WriteAll(dir.File("header.bmp"), bmp);
    const std::string fifo = dir.File("photo.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        int text;
    };
    const Case cases[] = {
        {"a text file named .jpg", text, texts::kCannotReadImage},
        {"four bytes named .png", dir.File("bad.png"), texts::kCannotReadImage},
        {"a damaged bitmap header", dir.File("header.bmp"), texts::kCannotReadImage},
        {"a FIFO", fifo, texts::kCannotReadImage},
        {"a device", "/dev/zero", texts::kCannotReadImage},
        {"a folder", dir.Path().string(), texts::kCannotReadImage},
        {"nothing there", dir.File("gone.jpg"), texts::kNoSuchFile},
    };
    Session s(settings, App());
    const std::string photo = Photo("kept.png", 12, 8);
    ASSERT_TRUE(s.OpenImage(photo, OpenMode::Fresh).ok);
    s.MutableWorkingSettings().params.edgeStrength = 33;
    s.RegeneratePreviews();
    const std::vector<std::uint8_t> pixels = s.OriginalPixels();
    const ParameterBytes working = s.WorkingSettings().params.ToBytes();
    const ParameterBytes committed = s.CommittedSettings().params.ToBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionResult result = s.OpenImage(c.path, OpenMode::Fresh);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.closeSession);
        EXPECT_EQ(result.message.text, c.text);
        EXPECT_EQ(result.message.caption, texts::kError);
        EXPECT_EQ(result.message.detail, c.path);
        EXPECT_EQ(s.ImagePath(), photo);
        EXPECT_EQ(s.OriginalPixels(), pixels);
        EXPECT_TRUE(s.HasImageOf(ImageKind::Engraved));
        EXPECT_EQ(s.WorkingSettings().params.ToBytes(), working);
        EXPECT_EQ(s.CommittedSettings().params.ToBytes(), committed);
    }
}

TEST_F(SessionTest, UnsavedChangesAreThoseSinceTheLastSaveOrLoad) {
    Session s(settings, App());
    EXPECT_FALSE(s.HasUnsavedChanges());  // empty and never saved: nothing to lose
    ASSERT_TRUE(s.OpenImage(Photo("p.png", 12, 8), OpenMode::Fresh).ok);
    EXPECT_TRUE(s.HasUnsavedChanges());  // an image never saved
    ASSERT_TRUE(s.SaveSession(dir.File("p.hvs")).ok);
    EXPECT_FALSE(s.HasUnsavedChanges());

    struct Change {
        const char* what;
        std::function<void(Session&)> apply;
    };
    const Change changes[] = {
        {"comments", [](Session& x) { x.Comments() = "deeper on the left"; }},
        {"parameters", [](Session& x) { x.MutableWorkingSettings().params.edgeExtent += 2; }},
        {"material", [](Session& x) { x.MutableWorkingSettings().material.name = "Slate"; }},
        {"machine", [](Session& x) { x.MutableWorkingSettings().model.name = "Other"; }},
        {"image size", [](Session& x) { ASSERT_TRUE(x.Resample(6, 4, 150).ok); }},
        {"image pixels", [](Session& x) { ASSERT_TRUE(x.Resample(12, 8, 150).ok); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Session loaded(settings, App());
        ASSERT_TRUE(loaded.LoadSession(dir.File("p.hvs"), "", "").ok);
        EXPECT_FALSE(loaded.HasUnsavedChanges());
        change.apply(loaded);
        EXPECT_TRUE(loaded.HasUnsavedChanges());
        ASSERT_TRUE(loaded.SaveSession(dir.File("q.hvs")).ok);
        EXPECT_FALSE(loaded.HasUnsavedChanges());
    }
    // How the views are laid out is nothing to lose.
    Session loaded(settings, App());
    ASSERT_TRUE(loaded.LoadSession(dir.File("p.hvs"), "", "").ok);
    loaded.View().rightImage = ImageKind::Simulated;
    loaded.View().splitWindow = !loaded.View().splitWindow;
    EXPECT_FALSE(loaded.HasUnsavedChanges());
}

TEST_F(SessionTest, PhotoPathsThatAreNoRegularFilesAreRefused) {
    // A device would be read until memory runs out; opening a FIFO would block for ever.
    const std::string fifo = dir.File("photo.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {std::string("/dev/zero"), std::string("/dev/urandom"), fifo, dir.Path().string()}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(WriteSessionFile(dir.File("device.hvs"), path, 64, 64, settings, {}));
        Session loaded(settings, App());
        const SessionResult load = loaded.LoadSession(dir.File("device.hvs"), "", "");
        EXPECT_TRUE(load.ok);
        EXPECT_EQ(load.message.text, texts::kCannotReadImage);
        EXPECT_EQ(load.message.detail, path);
        EXPECT_FALSE(loaded.HasImage());
        EXPECT_TRUE(loaded.ImagePath().empty());

        Session opened(settings, App());
        const SessionResult result = opened.OpenImage(path, OpenMode::Fresh);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.closeSession);
        EXPECT_EQ(result.message.text, texts::kCannotReadImage);
        EXPECT_FALSE(opened.HasImage());
    }
}

TEST_F(SessionTest, ParameterFilesImportCommitsAndExportWrites) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("a.png", 12, 12), OpenMode::Fresh).ok);
    s.MutableWorkingSettings().params.thresholdLevel = 77;
    ASSERT_TRUE(s.ExportParameters(dir.File("p.hvp")).ok);
    s.MutableWorkingSettings().params.thresholdLevel = 5;
    ASSERT_TRUE(s.ImportParameters(dir.File("p.hvp")).ok);
    EXPECT_EQ(s.WorkingSettings().params.thresholdLevel, 77);
    EXPECT_FALSE(s.Modified());
    EXPECT_EQ(s.ImportParameters(dir.File("missing.hvp")).message.text, 40765);
    EXPECT_EQ(s.ExportParameters(dir.File("no/dir/p.hvp")).message.text, 40772);
}

TEST_F(SessionTest, ImportingAnotherPolarityRebuildsTheBaseGray) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("t.png", 8, 4, 300, true), OpenMode::Fresh).ok);
    ASSERT_EQ(s.BaseGray()[0], 255);  // transparent: paper white
    ProcessParameters negative = s.WorkingSettings().params;
    negative.polarity = 1;
    ASSERT_TRUE(WriteParameterFile(dir.File("negative.hvp"), negative));
    ASSERT_TRUE(s.ImportParameters(dir.File("negative.hvp")).ok);
    EXPECT_EQ(s.BaseGray()[0], 0);
    EXPECT_EQ(s.ImageView(ImageKind::Original).data[0], 0);
}

TEST_F(SessionTest, CloneCopiesEverythingButTheEngravedFile) {
    Session source(settings, App());
    ASSERT_TRUE(source.OpenImage(Photo("a.png", 14, 9), OpenMode::Fresh).ok);
    ASSERT_TRUE(source.FinalProcess().ok);
    source.Comments() = "for the workshop";
    source.View().leftImage = ImageKind::Engraved;

    Session clone(settings, App());
    clone.CloneFrom(source);
    EXPECT_NE(clone.WorkingSettings().tempName, source.WorkingSettings().tempName);
    EXPECT_EQ(clone.Comments(), "for the workshop");
    EXPECT_EQ(clone.View().leftImage, ImageKind::Engraved);
    EXPECT_EQ(clone.OriginalPixels(), source.OriginalPixels());
    EXPECT_TRUE(clone.HasImageOf(ImageKind::Simulated));
    EXPECT_FALSE(std::filesystem::exists(clone.TempFilePath()));
    EXPECT_EQ(clone.CheckCanSaveImages().message.text, 40312);
}

TEST_F(SessionTest, ResolutionCheck) {
    struct Case {
        float image, machine;
        bool mismatch;
    };
    Session s(settings, App());
    for (const Case& c : {Case{300, 600, false}, Case{250, 600, true}, Case{300, 0, false},
                          Case{299.6f, 600, false}, Case{600, 250, true}}) {
        SCOPED_TRACE(c.image);
        s.MutableWorkingSettings().params.imageDpiX = c.image;
        s.MutableWorkingSettings().params.machineDpi = c.machine;
        EXPECT_EQ(s.CheckResolution().mismatch, c.mismatch);
    }
}

TEST_F(SessionTest, PreferencesReachBothSettingsCopies) {
    Session s(settings, App());
    s.ApplyPreferences(false, true, "cm");
    for (const AppSettings* copy : {&s.WorkingSettings(), &s.CommittedSettings()}) {
        EXPECT_FALSE(copy->showDpiMismatch);
        EXPECT_TRUE(copy->neverMirror);
        EXPECT_EQ(copy->units, "cm");
    }
    EXPECT_FALSE(s.Modified());
}

TEST_F(SessionTest, PolarityUpdateRebuildsTheBaseGray) {
    Session s(settings, App());
    ASSERT_TRUE(s.OpenImage(Photo("t.png", 8, 4, 300, true), OpenMode::Fresh).ok);
    EXPECT_EQ(s.BaseGray()[0], 255);  // transparent: paper white
    ParameterUpdate u = UpdateFromParameters(s.WorkingSettings().params);
    u.reversePolarity = true;
    s.RegeneratePreviews(&u);
    EXPECT_EQ(s.WorkingSettings().params.polarity, 1);
    EXPECT_EQ(s.BaseGray()[0], 0);
}

TEST_F(SessionTest, DestroyingTheSessionDeletesItsEngravedFile) {
    std::string temp;
    {
        Session s(settings, App());
        ASSERT_TRUE(s.OpenImage(Photo("a.png", 8, 8), OpenMode::Fresh).ok);
        ASSERT_TRUE(s.FinalProcess().ok);
        temp = s.TempFilePath();
        EXPECT_TRUE(std::filesystem::exists(temp));
        EXPECT_EQ(s.WorkingSettings().tempName.size(), 38u + 4u);
    }
    EXPECT_FALSE(std::filesystem::exists(temp));
}

}  // namespace
}  // namespace halvorn
