// HEIC and AVIF photos on the command line, against the decoder's own tool.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

#include "engine/imaging/imaging.h"
#include "tests/cli/run_program.h"
#include "tests/imaging/heif_reference.h"

namespace halvorn {
namespace {

using testing::ProgramRun;
using testing::TempDir;

struct HeifRun {
    const char* name;
    const char* photo;
    bool fromStandardInput;
    const char* format;  ///< as --json reports it
};

class CliHeif : public ::testing::TestWithParam<HeifRun> {};

TEST_P(CliHeif, OpensStandingAsItsExifSaysWithTheDecodersPixels) {
    const HeifRun& c = GetParam();
    TempDir dir;
    const std::string photo = std::string(HALVORN_TEST_DATA_DIR) + "/photos/" + c.photo;
    const QImage reference = testing::DecodedByHeifConvert(photo, dir.Path().string());
    ASSERT_FALSE(reference.isNull()) << "heif-convert (libheif-examples) could not decode it";

    const std::vector<std::string> arguments = {"process", c.fromStandardInput ? "-" : photo,
                                                "--original", "o.png", "--json"};
    const ProgramRun run =
        testing::RunProgram(HALVORN_CLI_PATH, arguments, dir.File("xdg"), dir.Path().string(),
                            c.fromStandardInput ? photo : "/dev/null");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("\"format\": \"") + c.format + "\""), std::string::npos)
        << run.out;

    DecodedImage written;
    ASSERT_TRUE(DecodeImageFile(dir.File("o.png"), PixelLayout::Bgra32, written));
    const QImage shown = testing::AsOriented(reference, 6).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(written.width, 48);
    ASSERT_EQ(written.height, 64);
    ASSERT_EQ(written.pixels.size(), static_cast<std::size_t>(shown.sizeInBytes()));
    EXPECT_TRUE(std::equal(written.pixels.begin(), written.pixels.end(), shown.constBits()));
}

INSTANTIATE_TEST_SUITE_P(Photos, CliHeif,
                         ::testing::Values(HeifRun{"heic", "turned.heic", false, "heic"},
                                           HeifRun{"avif", "turned.avif", false, "avif"},
                                           HeifRun{"avif_on_the_standard_input", "turned.avif",
                                                   true, "avif"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn
