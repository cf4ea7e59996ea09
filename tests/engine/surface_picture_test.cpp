#include "engine/surface_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/byte_order.h"
#include "engine/surface_texture.h"
#include "simulation_fixtures.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;
using testing::TestIndex;
using testing::TestPaletteEntry;

/// "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}_mat.bmp", X upper-case hexadecimal, Y one of 8, 9, A, B.
bool IsGuidPictureName(const std::string& name) {
    const std::string shape = "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}_mat.bmp";
    if (name.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = name[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        const bool variant = c == '8' || c == '9' || c == 'A' || c == 'B';
        const bool ok = shape[i] == 'X' ? hex : (shape[i] == 'Y' ? variant : c == shape[i]);
        if (!ok)
            return false;
    }
    return true;
}

class AdjustedPictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir.Path() / "app" / "MATERIAL");
        fs::create_directories(dir.Path() / "data" / "TEMP");
        settings.appFolder = (dir.Path() / "app").string() + "/";
        settings.dataFolder = (dir.Path() / "data").string() + "/";
        settings.materialPicture = "cherry.bmp";
        testing::WriteTestPicture(settings.appFolder + "MATERIAL/cherry.bmp");
    }
    std::vector<fs::path> TempFiles() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(settings.TempFolderPath()))
            files.push_back(e.path());
        return files;
    }
    TempDir dir;
    PipelineSettings settings;
};

TEST_F(AdjustedPictureTest, WritesTheRecolouredCopyAndRemovesItAfterwards) {
    settings.materialColour = "B:0.100,C:0.000,R:0.000,G:0.000,BL:0.200";
    std::string written;
    {
        const AdjustedPictureFile file = PrepareAdjustedMaterialPicture(settings);
        ASSERT_FALSE(file.Empty());
        written = file.Path();
        EXPECT_EQ(fs::path(written).parent_path(),
                  fs::path(settings.TempFolderPath()).parent_path());
        EXPECT_TRUE(IsGuidPictureName(settings.adjustedPicture)) << settings.adjustedPicture;
        EXPECT_EQ(settings.MaterialImagePath(), written);

        const std::vector<std::uint8_t> bytes = ReadAll(written);
        ASSERT_EQ(bytes.size(), 1078u + 512u * 512u);
        EXPECT_EQ(GetLe32(bytes.data() + 10), 1078u);
        EXPECT_EQ(GetLe16(bytes.data() + 28), 8);
        EXPECT_EQ(GetLe32(bytes.data() + 18), 512u);
        EXPECT_EQ(GetLe32(bytes.data() + 22), 512u);
        EXPECT_EQ(GetLe32(bytes.data() + 38), 9840u);
        EXPECT_EQ(GetLe32(bytes.data() + 42), 9840u);

        const auto texture = LoadMaterialSurface(written);
        ASSERT_TRUE(texture);
        for (int i : {0, 100, 255}) {
            PaletteEntry want = TestPaletteEntry(i);
            AdjustPictureColour(want, ParseMaterialColour(settings.materialColour));
            const PaletteEntry got = texture->palette[static_cast<std::size_t>(i)];
            EXPECT_EQ(got.blue, want.blue);
            EXPECT_EQ(got.green, want.green);
            EXPECT_EQ(got.red, want.red);
        }
        EXPECT_EQ(texture->palette[0].blue, 76);  // 0 + 51 + 25.5 truncated
        for (int r : {0, 7, 511}) {
            for (int x : {0, 9, 511})
                EXPECT_EQ(texture->Row(r)[x], TestIndex(x, r));
        }
    }
    EXPECT_FALSE(fs::exists(written));
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(AdjustedPictureTest, WhenNoCopyIsMade) {
    struct Case {
        const char* name;
        std::string colour;
        int surfaceSource;
        int imageType;
        std::string picture;
    };
    const Case cases[] = {
        {"NeutralColour", "B:0.000,C:0.000,R:0.000,G:0.000,BL:0.000", 0, 0, "cherry.bmp"},
        {"BelowOneThousandth", "B:0.0009,C:-0.0009,R:0,G:0,BL:0", 0, 0, "cherry.bmp"},
        {"EmptyColour", "", 0, 0, "cherry.bmp"},
        {"GeneratedSurface", "B:0.5", 1, 0, "cherry.bmp"},
        {"PlainWhite", "B:0.5", 0, 1, "cherry.bmp"},
        {"PlainBlack", "B:0.5", 0, 2, "cherry.bmp"},
        {"MissingPicture", "B:0.5", 0, 0, "missing.bmp"},
        {"WrongSizePicture", "B:0.5", 0, 0, "small.bmp"},
        {"FourBitPicture", "B:0.5", 0, 0, "four.bmp"},
    };
    testing::WriteAll(settings.appFolder + "MATERIAL/small.bmp",
                      testing::PictureBytes(256, 512, TestPaletteEntry, TestIndex));
    {
        BitmapRecord four;
        ASSERT_TRUE(four.Init(512, 512, 4, 96, 96));
        ASSERT_TRUE(four.AllocatePixels());
        ASSERT_TRUE(four.SaveFile(settings.appFolder + "MATERIAL/four.bmp"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineSettings s = settings;
        s.materialColour = c.colour;
        s.params.surfaceSource = c.surfaceSource;
        s.materialImageType = c.imageType;
        s.materialPicture = c.picture;
        const AdjustedPictureFile file = PrepareAdjustedMaterialPicture(s);
        EXPECT_TRUE(file.Empty());
        EXPECT_TRUE(s.adjustedPicture.empty());
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(AdjustedPictureTest, OneThousandthIsEnough) {
    settings.materialColour = "B:0,C:0,R:0,G:-0.001,BL:0";
    const AdjustedPictureFile file = PrepareAdjustedMaterialPicture(settings);
    EXPECT_FALSE(file.Empty());
    EXPECT_FALSE(settings.adjustedPicture.empty());
}

TEST_F(AdjustedPictureTest, EveryRunGetsItsOwnFile) {
    settings.materialColour = "B:0.2";
    std::set<std::string> names;
    std::vector<AdjustedPictureFile> files;
    for (int i = 0; i < 20; ++i) {
        PipelineSettings s = settings;
        files.push_back(PrepareAdjustedMaterialPicture(s));
        ASSERT_FALSE(files.back().Empty());
        names.insert(s.adjustedPicture);
    }
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(TempFiles().size(), 20u);
    files.clear();
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(AdjustedPictureTest, MissingTemporaryFolderGivesNoCopy) {
    fs::remove_all(settings.TempFolderPath());
    settings.materialColour = "B:0.5";
    const AdjustedPictureFile file = PrepareAdjustedMaterialPicture(settings);
    EXPECT_TRUE(file.Empty());
    EXPECT_TRUE(settings.adjustedPicture.empty());
    EXPECT_EQ(settings.MaterialImagePath(), settings.appFolder + "MATERIAL/cherry.bmp");
}

struct PictureLookupCase {
    const char* label;
    bool app;                  ///< the application's MATERIAL/ holds the picture
    bool user;                 ///< ... and the data folder's MATERIAL/
    const char* picture;       ///< the material's file name
    bool emptyDataFolder;      ///< a run without a data folder
    const char* expectedRoot;  ///< "app" or "data"
};

TEST(FindMaterialPicture, TheUsersOwnPictureComesFirst) {
    const PictureLookupCase cases[] = {
        {"only the application's", true, false, "oak.bmp", false, "app"},
        {"only the user's (a calibrated material)", false, true, "oak.bmp", false, "data"},
        {"both: the user's", true, true, "oak.bmp", false, "data"},
        {"neither: the application's path, to report missing", false, false, "oak.bmp", false,
         "app"},
        {"no data folder", true, true, "oak.bmp", true, "app"},
        {"no picture name never takes the folder itself", false, false, "", false, "app"},
    };
    for (const PictureLookupCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string app = dir.Path().string() + "/app/";
        const std::string data = dir.Path().string() + "/data/";
        fs::create_directories(app + "MATERIAL");
        fs::create_directories(data + "MATERIAL");
        if (c.app)
            testing::WriteAll(app + "MATERIAL/" + c.picture, {1});
        if (c.user)
            testing::WriteAll(data + "MATERIAL/" + c.picture, {2});
        const std::string dataFolder = c.emptyDataFolder ? std::string() : data;
        const std::string found = FindMaterialPicture(app, dataFolder, "MATERIAL/", c.picture);
        const std::string root = std::string(c.expectedRoot) == "app" ? app : data;
        EXPECT_EQ(found, root + "MATERIAL/" + c.picture);

        PipelineSettings settings;
        settings.appFolder = app;
        settings.dataFolder = dataFolder;
        settings.materialPicture = c.picture;
        EXPECT_EQ(settings.MaterialPicturePath(), found) << "the simulation uses the same rule";
    }
}

TEST(AdjustedPictureFile, MovesOwnershipAndRemovesOnce) {
    TempDir dir;
    const std::string path = dir.File("x_mat.bmp");
    testing::WriteAll(path, {1, 2, 3});
    AdjustedPictureFile a(path);
    AdjustedPictureFile b(std::move(a));
    EXPECT_TRUE(a.Empty());
    EXPECT_TRUE(fs::exists(path));
    AdjustedPictureFile c;
    c = std::move(b);
    EXPECT_TRUE(fs::exists(path));
    c.Remove();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(c.Empty());
}

TEST(NewAdjustedPictureName, DiffersEachTime) {
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.insert(NewAdjustedPictureName());
    EXPECT_EQ(names.size(), 100u);
}

TEST(ApplyGeneratedSurfaceAdjustment, OnlyForGeneratedSurfaces) {
    PipelineSettings s;
    s.materialColour = "B:0.1,C:0,R:0,G:0,BL:0";
    s.params.surfaceColour[0] = 100;
    s.params.surfaceSource = 0;
    ApplyGeneratedSurfaceAdjustment(s);
    EXPECT_EQ(s.params.surfaceColour[0], 100.0f);
    s.params.surfaceSource = 1;
    ApplyGeneratedSurfaceAdjustment(s);
    EXPECT_EQ(s.params.surfaceColour[0], 125.5f);
}

}  // namespace
}  // namespace halvorn
