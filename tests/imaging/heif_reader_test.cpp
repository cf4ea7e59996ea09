#include "engine/imaging/heif_reader.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <algorithm>
#include <optional>
#include <random>

#include "engine/imaging/imaging.h"
#include "engine/imaging/qt_imaging.h"
#include "heif_test_files.h"
#include "test_files.h"

namespace halvorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::AsOriented;
using testing::LargestDifference;
using testing::TempDir;

std::string Photo(const char* name) {
    return std::string(HALVORN_TEST_DATA_DIR) + "/photos/" + name;
}

Bytes Read(const std::string& path) {
    return testing::ReadAll(path);
}

// --- Photos of the libheif tools ------------------------------------------------------------

struct ToolPhoto {
    const char* name;
    const char* file;
    int exifOrientation;  ///< what the Exif block says; there is no rotation property
    int bitsPerPixel;
};

class HeifToolPhoto : public ::testing::TestWithParam<ToolPhoto> {};

TEST_P(HeifToolPhoto, IsTheDecodersOwnPictureStandingAsItsExifSays) {
    const ToolPhoto& p = GetParam();
    TempDir dir;
    const QImage reference = testing::DecodedByHeifConvert(Photo(p.file), dir.Path().string());
    ASSERT_FALSE(reference.isNull()) << "heif-convert (libheif-examples) could not decode it";

    QImage image;
    ImageInfo info;
    ASSERT_TRUE(ReadImageFrame(QString::fromStdString(Photo(p.file)), image, info));
    // heif-convert leaves the Exif orientation alone; the reader applies it as for JPEG.
    EXPECT_EQ(LargestDifference(image, AsOriented(reference, p.exifOrientation)), 0);
    ASSERT_EQ(image.size(), QSize(48, 64));
    EXPECT_EQ(info.width, 48);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.bitsPerPixel, p.bitsPerPixel);
    EXPECT_FALSE(info.resolutionRead);
    EXPECT_EQ(info.dpiX, 96.0);

    // The red mark of the stored top left corner is at the top right, as in the JPEG.
    EXPECT_GT(qRed(image.pixel(45, 2)), 200);
    EXPECT_LT(qGreen(image.pixel(45, 2)), 60);
    // The embedded profile becomes the colour space and the pixels stay as stored, as Qt's
    // JPEG reader does with the same profile (whose turned images lose it, in Qt 6.4).
    const QImage jpeg(QString::fromStdString(Photo("turned.jpg")));
    ASSERT_TRUE(jpeg.colorSpace().isValid());
    EXPECT_EQ(image.colorSpace(), jpeg.colorSpace());
    EXPECT_EQ(image.colorSpace().iccProfile(), jpeg.colorSpace().iccProfile());

    // The plain-type decoding gives the same pixels.
    DecodedImage decoded;
    ASSERT_TRUE(DecodeImageFile(Photo(p.file), PixelLayout::Bgra32, decoded));
    EXPECT_EQ(decoded.bitsPerPixel, p.bitsPerPixel);
    const QImage straight = ConvertImage(image, PixelLayout::Bgra32);
    ASSERT_EQ(decoded.pixels.size(), static_cast<std::size_t>(straight.sizeInBytes()));
    EXPECT_TRUE(std::equal(decoded.pixels.begin(), decoded.pixels.end(), straight.constBits()));
}

INSTANTIATE_TEST_SUITE_P(Files, HeifToolPhoto,
                         ::testing::Values(ToolPhoto{"heic", "turned.heic", 6, 24},
                                           ToolPhoto{"avif", "turned.avif", 6, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeifReader, AlphaStaysStraightAsTheDecoderGivesIt) {
    TempDir dir;
    const QImage reference =
        testing::DecodedByHeifConvert(Photo("alpha.avif"), dir.Path().string());
    ASSERT_FALSE(reference.isNull()) << "heif-convert (libheif-examples) could not decode it";
    ASSERT_TRUE(reference.hasAlphaChannel());

    DecodedImage decoded;
    ASSERT_TRUE(DecodeImageFile(Photo("alpha.avif"), PixelLayout::Bgra32, decoded));
    EXPECT_EQ(decoded.bitsPerPixel, 32);
    ASSERT_EQ(decoded.width, 64);
    ASSERT_EQ(decoded.height, 48);
    const QImage straight =
        reference.convertToFormat(QImage::Format_ARGB32);  // B, G, R, A in memory
    EXPECT_TRUE(std::equal(decoded.pixels.begin(), decoded.pixels.end(), straight.constBits()));
    EXPECT_EQ(decoded.pixels[3], 0) << "the left edge is transparent";
    EXPECT_EQ(decoded.pixels[63 * 4 + 3], 255);
}

// --- Rotation properties against the Exif orientation -------------------------------------

struct Standing {
    const char* name;
    int transform;        ///< the HEIF rotation and mirroring (Exif numbering; 1 none)
    int exifOrientation;  ///< 0: no Exif block
    int shown;            ///< how the picture must stand
};

class HeifStanding : public ::testing::TestWithParam<Standing> {};

TEST_P(HeifStanding, RotationPropertiesWinAndExifTurnsOnlyWithoutThem) {
    const Standing& s = GetParam();
    // Every pixel different, so that any wrong placement shows.
    QImage stored(7, 4, QImage::Format_RGB888);
    std::mt19937 random(11);
    for (int y = 0; y < stored.height(); ++y) {
        for (int x = 0; x < stored.width(); ++x)
            stored.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), 40 * y + x));
    }
    TempDir dir;
    const std::string path = dir.File("standing.heic");
    ASSERT_EQ(testing::WriteHeic(path, stored, s.transform, s.exifOrientation), "");

    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(path, info));
    const QImage expected = AsOriented(stored, s.shown);
    EXPECT_EQ(QSize(info.width, info.height), expected.size());
    QImage image;
    ASSERT_TRUE(ReadImageFrame(QString::fromStdString(path), image, info));
    EXPECT_LE(LargestDifference(image, expected), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, HeifStanding,
    ::testing::Values(
        Standing{"as_stored", 1, 0, 1}, Standing{"exif_mirrored", 1, 2, 2},
        Standing{"exif_turned_180", 1, 3, 3}, Standing{"exif_flipped", 1, 4, 4},
        Standing{"exif_transposed", 1, 5, 5}, Standing{"exif_turned_90", 1, 6, 6},
        Standing{"exif_transversed", 1, 7, 7}, Standing{"exif_turned_270", 1, 8, 8},
        Standing{"property_mirrored", 2, 6, 2}, Standing{"property_turned_180", 3, 6, 3},
        Standing{"property_flipped", 4, 6, 4}, Standing{"property_transposed", 5, 6, 5},
        Standing{"property_turned_90_exif_too", 6, 6, 6}, Standing{"property_transversed", 7, 6, 7},
        Standing{"property_turned_270", 8, 6, 8}, Standing{"property_without_exif", 6, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Damaged and refused files --------------------------------------------------------------

/// `file` with the width and height of its first image spatial extents property ("ispe")
/// replaced.
Bytes WithStoredSize(Bytes file, std::uint32_t width, std::uint32_t height) {
    const std::string text(file.begin(), file.end());
    const auto at = text.find("ispe");
    EXPECT_NE(at, std::string::npos);
    for (int i = 0; i < 4; ++i) {
        file[at + 8 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        file[at + 12 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    return file;
}

struct Damaged {
    const char* name;
    Bytes bytes;
    ImagingError error;
    /// What reading the header alone gives, where it differs (it sees no coded data).
    std::optional<ImagingError> header = std::nullopt;
};

TEST(HeifReader, DamagedOrTooLargeFilesFailBeforeAnyPixelIsMade) {
    TempDir dir;
    const Bytes heic = Read(Photo("turned.heic"));
    const Bytes avif = Read(Photo("turned.avif"));
    // heif-enc wraps its image in a grid whose size is not in "ispe": a plain one for the sizes
    // (64 x 64: whole coding blocks, so that no crop is stored either).
    QImage square(64, 64, QImage::Format_RGB888);
    square.fill(Qt::gray);
    ASSERT_EQ(testing::WriteHeic(dir.File("plain.heic"), square, 1, 0), "");
    const Bytes plain = Read(dir.File("plain.heic"));
    const std::vector<Damaged> cases = {
        {"truncated_heic", Bytes(heic.begin(), heic.begin() + heic.size() / 2),
         ImagingError::Corrupt},
        {"truncated_avif", Bytes(avif.begin(), avif.end() - 40), ImagingError::Corrupt},
        {"file_type_box_only", Bytes(heic.begin(), heic.begin() + 28), ImagingError::Corrupt},
        {"beyond_the_size_rule", WithStoredSize(plain, 23171, 23171), ImagingError::TooLarge},
        {"larger_than_its_coded_image", WithStoredSize(plain, 23170, 23170), ImagingError::Corrupt,
         ImagingError::None},
        {"long_and_thin_beyond_the_rule", WithStoredSize(avif, 32768, 16385),
         ImagingError::TooLarge},
        {"beyond_libheifs_own_limit", WithStoredSize(plain, 1u << 20, 16), ImagingError::TooLarge},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".heic");
        testing::WriteAll(path, c.bytes);
        ImageInfo info;
        info.width = 5;
        const ImagingResult header = ReadImageInfo(path, info);
        EXPECT_EQ(header.error, c.header.value_or(c.error)) << header.reason;
        EXPECT_EQ(info.width, header ? 23170 : 5);
        DecodedImage image;
        image.pixels = {9};
        const ImagingResult decoded = DecodeImageFile(path, PixelLayout::Bgra32, image);
        EXPECT_EQ(decoded.error, c.error) << decoded.reason;
        EXPECT_FALSE(decoded.reason.empty());
        EXPECT_EQ(image.pixels, Bytes{9});
    }
}

// --- The brand sniffing ---------------------------------------------------------------------

/// A file type box with a major brand and compatible brands, then `tail`.
Bytes FileType(const std::string& major, const std::vector<std::string>& compatible,
               std::uint32_t claimed = 0, const std::string& tail = "") {
    std::string box = major + std::string(4, '\0');
    for (const std::string& c : compatible)
        box += c;
    const std::uint32_t size = claimed ? claimed : static_cast<std::uint32_t>(box.size() + 8);
    std::string file;
    for (int shift = 24; shift >= 0; shift -= 8)
        file += static_cast<char>(size >> shift);
    file += "ftyp" + box + tail;
    return Bytes(file.begin(), file.end());
}

TEST(HeifReader, BrandsAreSniffedFromTheFileTypeBoxAlone) {
    struct Case {
        const char* name;
        Bytes bytes;
        HeifBrand brand;
    };
    const Bytes heic = FileType("heic", {"mif1", "heic"});
    const std::vector<Case> cases = {
        {"heic", heic, HeifBrand::Heic},
        {"heix_10_bit", FileType("heix", {}), HeifBrand::Heic},
        {"avif", FileType("avif", {"mif1", "miaf"}), HeifBrand::Avif},
        {"generic_then_avif", FileType("mif1", {"miaf", "avif"}), HeifBrand::Avif},
        {"generic_only", FileType("mif1", {"miaf"}), HeifBrand::Heif},
        {"mp4_video", FileType("isom", {"iso2", "mp41"}), HeifBrand::None},
        // A brand after the box's end belongs to the next box.
        {"brand_past_the_box", FileType("mif1", {}, 16, "heic"), HeifBrand::Heif},
        {"box_longer_than_the_data", FileType("mif1", {"avif"}, 4000), HeifBrand::Avif},
        {"too_short", Bytes(heic.begin(), heic.begin() + 11), HeifBrand::None},
        {"png", Read(Photo("coffee.png")), HeifBrand::None},
        {"empty", {}, HeifBrand::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SniffHeif(c.bytes), c.brand);
    }
}

}  // namespace
}  // namespace halvorn
