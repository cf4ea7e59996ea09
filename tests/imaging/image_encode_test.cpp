#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QImage>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/bitmap_record.h"
#include "engine/imaging/header_probe.h"
#include "engine/imaging/imaging.h"
#include "engine/imaging/qt_imaging.h"
#include "image_test_support.h"
#include "test_files.h"

namespace halvorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

/// Straight BGRA with varied opacity, including an invisible coloured pixel.
PixelBuffer TransparentPhoto() {
    QImage image(21, 13, QImage::Format_ARGB32);
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 21; ++x) {
            image.setPixel(x, y,
                           qRgba(12 * x, 19 * y, 200 - 5 * x, x < 10 ? 255 : 128 + 12 * y / 2));
        }
    }
    image.setPixel(20, 0, qRgba(90, 80, 70, 0));
    PixelBuffer buffer;
    EXPECT_TRUE(CopyToBuffer(image, PixelLayout::Bgra32, buffer));
    return buffer;
}

PixelBuffer GrayPicture() {
    PixelBuffer buffer;
    EXPECT_TRUE(CopyToBuffer(testing::MakePhoto(21, 13), PixelLayout::Gray8, buffer));
    return buffer;
}

struct SaveCase {
    const char* name;
    const char* file;
    bool graySource;
    double dpiX, dpiY;
    int fileBits;       ///< bits per pixel stored in the written file
    double expectDpiX;  ///< read back
    double expectDpiY;
};

class SaveFormatTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveFormatTest, WritesTheFormatAndReopensWithItsResolution) {
    const auto& c = GetParam();
    TempDir dir;
    const std::string path = dir.File(c.file);
    const PixelBuffer source = c.graySource ? GrayPicture() : TransparentPhoto();
    ASSERT_TRUE(SaveImageFile(path, source.View(), {c.dpiX, c.dpiY, false, false, false}));

    const Bytes file = ReadAll(path);
    const HeaderFacts facts = ProbeHeader(file);
    EXPECT_EQ(facts.bitsPerPixel, c.fileBits);
    EXPECT_FALSE(facts.truncated);

    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(path, PixelLayout::Bgra32, image));
    EXPECT_EQ(image.width, source.width);
    EXPECT_EQ(image.height, source.height);
    EXPECT_NEAR(image.dpiX, c.expectDpiX, 0.01);
    EXPECT_NEAR(image.dpiY, c.expectDpiY, 0.01);

    // Colour survives as the container allows: exact where it is lossless, close on average
    // for JPEG; 24-bit containers keep the straight colour of every pixel, alpha dropped.
    PixelBuffer expected;
    ASSERT_TRUE(ConvertPixels(source.View(), PixelLayout::Bgra32, expected));
    const ImageContainer container = ContainerForPath(path);
    const bool keepsAlpha = container == ImageContainer::Png || container == ImageContainer::Tiff;
    double jpegError = 0.0;
    for (std::size_t i = 0; i < expected.pixels.size(); i += 4) {
        const int alpha = expected.pixels[i + 3];
        ASSERT_EQ(image.pixels[i + 3], keepsAlpha ? alpha : 255) << "alpha of byte " << i;
        for (std::size_t k = 0; k < 3; ++k) {
            const int got = image.pixels[i + k], want = expected.pixels[i + k];
            if (container == ImageContainer::Jpeg) {
                jpegError += std::abs(got - want);
            } else if (container == ImageContainer::Tiff) {
                // Qt's TIFF reader premultiplies, so colour under alpha loses precision.
                if (alpha > 0) {
                    ASSERT_NEAR(got, want, 2) << "byte " << i + k;
                }
            } else {
                ASSERT_EQ(got, want) << "byte " << i + k;
            }
        }
    }
    EXPECT_LT(jpegError / static_cast<double>(expected.pixels.size() * 3 / 4), 6.0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SaveFormatTest,
    ::testing::Values(
        SaveCase{"bmp_24_bit", "a.bmp", false, 300, 300, 24, 299.9994, 299.9994},
        SaveCase{"jpeg_24_bit", "a.jpg", false, 300, 300, 24, 300, 300},
        SaveCase{"png_32_bit", "a.png", false, 300, 300, 32, 299.9994, 299.9994},
        SaveCase{"tiff_32_bit", "a.tiff", false, 300, 300, 32, 299.9994, 299.9994},
        SaveCase{"gray_as_png_is_32_bit", "g.png", true, 72, 72, 32, 72.009, 72.009},
        SaveCase{"gray_as_bmp_is_24_bit", "g.bmp", true, 72, 72, 24, 72.009, 72.009},
        SaveCase{"bmp_keeps_fraction_dpi", "f.bmp", false, 299.6, 299.6, 24, 299.593, 299.593},
        SaveCase{"tif_stores_whole_dpi", "a.tif", false, 299.6, 299.6, 32, 300, 300},
        SaveCase{"png_two_resolutions", "b.PNG", false, 300, 150, 32, 299.9994, 150.0124},
        SaveCase{"jpeg_two_resolutions", "b.jpeg", false, 300, 150, 24, 300, 150},
        SaveCase{"no_resolution_gives_96", "z.bmp", false, 0, 300, 24, 96.012, 96.012},
        SaveCase{"unknown_extension_is_bmp", "a.dat", false, 96, 96, 24, 96.012, 96.012}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveImage, TiffKeepsStraightAlphaInTheFile) {
    // Qt's TIFF reader premultiplies, so the file itself is checked: uncompressed strips of
    // R, G, B and unassociated alpha equal to the source.
    TempDir dir;
    const std::string path = dir.File("alpha.tiff");
    const PixelBuffer source = TransparentPhoto();
    ASSERT_TRUE(SaveImageFile(path, source.View(), {}));
    const Bytes file = ReadAll(path);
    auto tags = testing::ReadTiffTags(file);
    ASSERT_EQ(tags[259], std::vector<std::uint32_t>{1}) << "uncompressed";
    ASSERT_EQ(tags[277], std::vector<std::uint32_t>{4});
    ASSERT_EQ(tags[338], std::vector<std::uint32_t>{2}) << "unassociated alpha";
    ASSERT_EQ(tags[273].size(), 1u) << "one strip";
    const std::size_t strip = tags[273][0];
    ASSERT_GE(file.size(), strip + source.pixels.size());
    for (std::size_t i = 0; i < source.pixels.size(); i += 4) {
        ASSERT_EQ(file[strip + i + 0], source.pixels[i + 2]);  // R
        ASSERT_EQ(file[strip + i + 1], source.pixels[i + 1]);  // G
        ASSERT_EQ(file[strip + i + 2], source.pixels[i + 0]);  // B
        ASSERT_EQ(file[strip + i + 3], source.pixels[i + 3]);  // A
    }
}

/// Entry 0 of the written file's black-and-white table is black (or, for a bilevel TIFF,
/// the value 0 means black).
void ExpectZeroIsBlack(ImageContainer container, const Bytes& file) {
    switch (container) {
        case ImageContainer::Bmp:
            ASSERT_EQ(file[28], 1) << "bits per pixel";
            EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62),
                      (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
            break;
        case ImageContainer::Png: {
            const auto png = testing::ReadPngFacts(file);
            ASSERT_TRUE(png);
            ASSERT_EQ(png->bitDepth, 1);
            if (png->colourType == 3) {
                EXPECT_EQ(png->palette, (Bytes{0, 0, 0, 255, 255, 255}));
            } else {
                EXPECT_EQ(png->colourType, 0) << "1-bit gray: 0 is black";
            }
            break;
        }
        case ImageContainer::Tiff: {
            auto tags = testing::ReadTiffTags(file);
            ASSERT_EQ(tags[258], std::vector<std::uint32_t>{1});
            EXPECT_EQ(tags[262], std::vector<std::uint32_t>{1}) << "0 is black";
            break;
        }
        case ImageContainer::Jpeg:
            FAIL() << "no 1-bit JPEG";
    }
}

struct EngravedCase {
    const char* name;
    const char* file;
    bool invertedSourceTable;  ///< the source's entry 0 is white
};

class EngravedSaveTest : public ::testing::TestWithParam<EngravedCase> {};

TEST_P(EngravedSaveTest, ReopensOneBitWithBlackAndWhiteWhereTheyWere) {
    const auto& c = GetParam();
    TempDir dir;
    const std::string path = dir.File(c.file);
    QImage source = testing::MakeMonoPattern(13, 7, 99);
    if (c.invertedSourceTable)
        source.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    ASSERT_TRUE(
        WriteImageFile(QString::fromStdString(path), source, {600, 600, false, false, true}));

    const Bytes file = ReadAll(path);
    ExpectZeroIsBlack(ContainerForPath(path), file);

    DecodedImage mono;
    ASSERT_TRUE(DecodeImageFile(path, PixelLayout::Mono1, mono));
    EXPECT_EQ(mono.bitsPerPixel, 1);
    EXPECT_NEAR(mono.dpiX, 600, 0.01);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            const bool white =
                (mono.pixels[std::size_t(y) * mono.stride + x / 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(white, source.pixelColor(x, y) == Qt::white) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, EngravedSaveTest,
                         ::testing::Values(EngravedCase{"bmp", "e.bmp", false},
                                           EngravedCase{"png", "e.png", false},
                                           EngravedCase{"tiff", "e.tif", false},
                                           EngravedCase{"bmp_inverted_source", "i.bmp", true},
                                           EngravedCase{"png_inverted_source", "i.png", true},
                                           EngravedCase{"tiff_inverted_source", "i.tiff", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SaveImage, OneBitBmpIsTheEngineRecordByteForByte) {
    // Caller rows top-down, 13 pixels (2 bytes) per row, padding bits set to show they are
    // cleared; the file must equal the engine's own 1-bit record of the same picture.
    const std::uint8_t rows[3][2] = {{0b1010'0000, 0b1111'1111}, {0xFF, 0xF8}, {0x01, 0x00}};
    TempDir dir;
    const std::string path = dir.File("engraved.bmp");
    ASSERT_TRUE(SaveImageFile(path, {&rows[0][0], 13, 3, 2, PixelLayout::Mono1},
                              {300, 300, false, false, true}));
    BitmapRecord record;
    ASSERT_TRUE(record.Init(13, 3, 1, 300, 300));
    ASSERT_TRUE(record.AllocatePixels());
    for (int y = 0; y < 3; ++y) {
        record.Row(2 - y)[0] = rows[y][0];
        record.Row(2 - y)[1] = rows[y][1] & 0xF8;
    }
    EXPECT_EQ(ReadAll(path), record.Serialise());
}

TEST(SaveImage, EightBitEngravedImageIsWrittenGray) {
    TempDir dir;
    const PixelBuffer gray = GrayPicture();
    struct Row {
        const char* file;
        int fileBits;
        bool lossless;
    };
    for (const Row& r : {Row{"m.bmp", 8, true}, Row{"m.png", 8, true}, Row{"m.tiff", 8, true},
                         Row{"m.jpg", 8, false}}) {
        SCOPED_TRACE(r.file);
        const std::string path = dir.File(r.file);
        ASSERT_TRUE(SaveImageFile(path, gray.View(), {254, 254, false, false, true}));
        const Bytes file = ReadAll(path);
        EXPECT_EQ(ProbeHeader(file).bitsPerPixel, r.fileBits);
        if (ContainerForPath(path) == ImageContainer::Bmp) {
            for (int i : {0, 77, 255}) {
                const std::size_t at = 54 + 4 * std::size_t(i);
                EXPECT_EQ(
                    Bytes(file.begin() + std::ptrdiff_t(at), file.begin() + std::ptrdiff_t(at + 4)),
                    (Bytes{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0}));
            }
        }
        if (ContainerForPath(path) == ImageContainer::Png) {
            EXPECT_EQ(testing::ReadPngFacts(file)->colourType, 0) << "gray";
        }
        DecodedImage back;
        ASSERT_TRUE(DecodeImageFile(path, PixelLayout::Gray8, back));
        EXPECT_EQ(back.bitsPerPixel, 8);
        for (std::size_t i = 0; i < gray.pixels.size(); ++i) {
            ASSERT_NEAR(back.pixels[i], gray.pixels[i], r.lossless ? 0 : 6) << i;
        }
    }
    // A 1-bit engraved image cannot be 1-bit in a JPEG: it becomes 8-bit gray there.
    const std::string path = dir.File("e.jpg");
    ASSERT_TRUE(WriteImageFile(QString::fromStdString(path), testing::MakeMonoPattern(16, 8, 3),
                               {96, 96, false, false, true}));
    EXPECT_EQ(ProbeHeader(ReadAll(path)).bitsPerPixel, 8);
}

TEST(SaveImage, FlipsAreApplied) {
    struct Row {
        const char* name;
        bool horizontal, vertical;
    };
    TempDir dir;
    const QImage source = testing::MakeMonoPattern(10, 5, 5);
    for (const Row& r : {Row{"horizontal", true, false}, Row{"vertical", false, true},
                         Row{"both_turn_by_180", true, true}}) {
        SCOPED_TRACE(r.name);
        const std::string path = dir.File(std::string(r.name) + ".bmp");
        ASSERT_TRUE(WriteImageFile(QString::fromStdString(path), source,
                                   {96, 96, r.horizontal, r.vertical, true}));
        QImage back;
        ImageInfo info;
        ASSERT_TRUE(ReadImageFrame(QString::fromStdString(path), back, info));
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 10; ++x) {
                const int sx = r.horizontal ? 9 - x : x, sy = r.vertical ? 4 - y : y;
                ASSERT_EQ(back.pixel(x, y), source.pixel(sx, sy)) << x << "," << y;
            }
        }
    }
}

/// Limits the size of files this process may write while alive; writes past it fail.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(SaveImage, AFailedWriteLeavesTheOldFileAsItWasAndNamesTheSystemsReason) {
    // The file size limit makes the writes fail part way, as a full disk does. The libraries
    // behind the encoders print nothing of their own ("libpng error: Write Error", libtiff's
    // "Error writing TIFF header"): the reason travels with the result.
    TempDir dir;
    QImage noise(300, 300, QImage::Format_ARGB32);
    std::mt19937 random(8);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x)
            noise.setPixel(x, y, random());
    }
    const QImage bits = testing::MakeMonoPattern(700, 700, 4);
    struct Row {
        const char* file;
        const QImage* image;
        bool engraved;
    };
    const Bytes old = {'o', 'l', 'd'};
    for (const Row& r :
         {Row{"x.bmp", &noise, false}, Row{"x.png", &noise, false}, Row{"x.tiff", &noise, false},
          Row{"x.jpg", &noise, false}, Row{"e.png", &bits, true}, Row{"e.tiff", &bits, true},
          Row{"e.bmp", &bits, true}}) {
        SCOPED_TRACE(r.file);
        const std::string path = dir.File(r.file);
        WriteAll(path, old);
        ImagingResult result;
        SaveOptions options;
        options.engraved = r.engraved;
        ::testing::internal::CaptureStderr();
        {
            FileSizeLimit limit(16 * 1024);
            result = WriteImageFile(QString::fromStdString(path), *r.image, options);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(result.error, ImagingError::WriteFailed) << result.reason;
        EXPECT_EQ(result.systemReason, std::strerror(EFBIG)) << result.reason;
        EXPECT_EQ(ReadAll(path), old);
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 7u) << "no temporary files left behind";
}

TEST(SaveImage, OnlyARegularFileIsEverReplaced) {
    // A device, a pipe or a folder at the path is refused before anything is written, also
    // through a link; a link to a regular file is followed and the file it names replaced.
    TempDir dir;
    const PixelBuffer photo = TransparentPhoto();
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    // A node of the null device, made here (it needs root): never the system's own.
    const bool device = ::mknod(dir.File("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    std::filesystem::create_directory(dir.File("folder"));
    std::filesystem::create_symlink("pipe", dir.File("link-to-pipe"));
    WriteAll(dir.File("plain.png"), {'o', 'l', 'd'});
    std::filesystem::create_symlink("plain.png", dir.File("link-to-plain.png"));

    const auto kindOf = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };
    std::vector<std::string> refused = {"pipe", "folder", "link-to-pipe"};
    if (device)
        refused.push_back("device");
    for (const std::string& name : refused) {
        for (const char* extension : {"", ".png", ".bmp", ".tiff", ".jpg"}) {
            SCOPED_TRACE(name + extension);
            const std::string path = dir.File(name);
            const auto kind = kindOf(path);
            // The extension picks the encoder; the node keeps its own name.
            const std::string named = dir.File(name + extension);
            if (*extension != '\0')
                std::filesystem::rename(path, named);
            const ImagingResult result = SaveImageFile(named, photo.View(), {});
            EXPECT_EQ(result.error, ImagingError::NotRegularFile) << result.reason;
            EXPECT_NE(result.reason.find(named), std::string::npos) << result.reason;
            EXPECT_EQ(kindOf(named), kind);
            if (*extension != '\0')
                std::filesystem::rename(named, path);
        }
    }
    ASSERT_TRUE(SaveImageFile(dir.File("link-to-plain.png"), photo.View(), {}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link-to-plain.png")));
    DecodedImage back;
    ASSERT_TRUE(DecodeImageFile(dir.File("plain.png"), PixelLayout::Bgra32, back));
    EXPECT_EQ(back.width, photo.width);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, device ? 6u : 5u) << "no temporary files left behind";
}

TEST(SaveImage, AStoppedWriteLeavesTheOldFileAsItWas) {
    TempDir dir;
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    std::stop_source stop;
    stop.request_stop();
    const Bytes old = {'o', 'l', 'd'};
    for (const char* name : {"x.bmp", "x.png", "x.tiff", "x.jpg", "y.png"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        if (name[0] == 'x')
            WriteAll(path, old);
        SaveOptions options;
        options.engraved = name[0] == 'y';  // the 1-bit writer
        const ImagingResult result =
            WriteImageFile(QString::fromStdString(path), image, options, stop.get_token());
        EXPECT_EQ(result.error, ImagingError::Stopped) << result.reason;
        if (name[0] == 'x')
            EXPECT_EQ(ReadAll(path), old);
        else
            EXPECT_FALSE(std::filesystem::exists(path));
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
    }
    EXPECT_EQ(files, 4u) << "no temporary files left behind";
}

TEST(SaveImage, PngOfManyStripsReopensPixelForPixel) {
    // Rows are deflated in strips of 64 joined into one stream: sizes around the strip edges,
    // colour with varying alpha and gray.
    TempDir dir;
    std::mt19937 random(5);
    for (const QSize size : {QSize(1, 1), QSize(3, 64), QSize(130, 65), QSize(77, 301)}) {
        for (const bool gray : {false, true}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                         (gray ? " gray" : " colour"));
            QImage image(size, gray ? QImage::Format_Grayscale8 : QImage::Format_ARGB32);
            for (int y = 0; y < size.height(); ++y) {
                uchar* line = image.scanLine(y);
                const int bytes = size.width() * (gray ? 1 : 4);
                for (int i = 0; i < bytes; ++i)  // smooth areas and noise
                    line[i] = static_cast<uchar>(y < size.height() / 2 ? (i + y) : random());
            }
            const std::string path = dir.File("strips.png");
            SaveOptions options;
            options.dpiX = 300;
            options.dpiY = 150;
            ASSERT_TRUE(WriteImageFile(QString::fromStdString(path), image, options).Ok());
            const Bytes first = ReadAll(path);
            ASSERT_TRUE(WriteImageFile(QString::fromStdString(path), image, options).Ok());
            EXPECT_EQ(ReadAll(path), first) << "the same bytes every time";

            QImage read(QString::fromStdString(path));
            ASSERT_FALSE(read.isNull());
            EXPECT_EQ(read.dotsPerMeterX(), DpiToPelsPerMeter(300.0f));
            EXPECT_EQ(read.dotsPerMeterY(), DpiToPelsPerMeter(150.0f));
            read = read.convertToFormat(image.format());
            ASSERT_EQ(read.size(), size);
            for (int y = 0; y < size.height(); ++y) {
                ASSERT_EQ(std::memcmp(read.constScanLine(y), image.constScanLine(y),
                                      static_cast<std::size_t>(size.width()) * (gray ? 1 : 4)),
                          0)
                    << "row " << y;
            }
        }
    }
}

TEST(SaveImage, RefusedWrites) {
    TempDir dir;
    const PixelBuffer photo = TransparentPhoto();
    struct Row {
        const char* name;
        std::string path;
        PixelView view;
        SaveOptions options;
        ImagingError error;
    };
    const Row rows[] = {
        {"folder_missing",
         dir.File("no/such/folder.png"),
         photo.View(),
         {},
         ImagingError::WriteFailed},
        {"path_is_a_folder", dir.Path().string(), photo.View(), {}, ImagingError::NotRegularFile},
        {"empty_path", "", photo.View(), {}, ImagingError::InvalidArgument},
        {"invalid_view",
         dir.File("v.png"),
         {nullptr, 1, 1, 4, PixelLayout::Bgra32},
         {},
         ImagingError::InvalidArgument},
        {"absurd_resolution",
         dir.File("r.bmp"),
         photo.View(),
         {1e12, 1e12, false, false, false},
         ImagingError::InvalidArgument},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ImagingResult result = SaveImageFile(r.path, r.view, r.options);
        EXPECT_EQ(result.error, r.error) << result.reason;
        EXPECT_FALSE(result.reason.empty());
    }
    EXPECT_EQ(SaveImageFile(rows[0].path, photo.View(), {}).systemReason, std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(dir.File("v.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("r.bmp")));
}

TEST(SaveImage, LongPathsWork) {
    TempDir dir;
    std::filesystem::path folder = dir.Path();
    while (folder.string().size() < 300)
        folder /= std::string(60, 'd');
    std::filesystem::create_directories(folder);
    const PixelBuffer photo = TransparentPhoto();
    for (const char* name : {"long name (ENGR).png", "long name (ORIG).bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        ASSERT_GT(path.size(), 300u);
        ASSERT_TRUE(SaveImageFile(path, photo.View(), {}));
        DecodedImage back;
        ASSERT_TRUE(DecodeImageFile(path, PixelLayout::Bgra32, back));
        EXPECT_EQ(back.width, photo.width);
    }
}

}  // namespace
}  // namespace halvorn
