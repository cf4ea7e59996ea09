#include "engine/file_pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/file_stages.h"
#include "engine/threshold.h"
#include "pipeline_fixture.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using testing::EngravedFileRows;
using testing::GrayRecord;
using testing::PhotoLike;
using testing::ProgressLog;
using testing::ReadAll;
using testing::SettingsIn;
using testing::TempDir;
using testing::WriteAll;

constexpr int kWidth = 45;
constexpr int kHeight = 31;

class FilePipeline : public ::testing::Test {
  protected:
    FilePipeline() : settings_(SettingsIn(dir_)), gray_(PhotoLike(kWidth, kHeight, 3)) {}

    FilePipelineResult Run(ProgressLog* log = nullptr) {
        return RunFilePipeline(settings_, ResolutionSource{kWidth, kHeight, 300}, gray_,
                               log ? log->Callback() : ProgressCallback{});
    }
    std::string Temp(const std::string& name) const { return settings_.TempFolderPath() + name; }
    std::string Engraved() const { return Temp(settings_.tempName); }

    TempDir dir_;
    PipelineSettings settings_;
    std::vector<std::uint8_t> gray_;
};

TEST_F(FilePipeline, AllStagesWriteEveryFile) {
    settings_.params.edgesEnabled = 1;
    settings_.params.edgeExtent = 5;
    settings_.params.edgeStrength = 30;
    settings_.params.screenEnabled = 1;
    settings_.params.thresholdEnabled = 1;
    ProgressLog log;
    const FilePipelineResult result = Run(&log);
    ASSERT_EQ(result.outcome, FilePipelineOutcome::Engraved);
    EXPECT_EQ(result.bitsPerPixel, 1);
    EXPECT_EQ(log.reports, (std::vector<int>{33, 66, 100}));
    for (const std::string& name : {settings_.grayTemp, settings_.temp1, settings_.temp2,
                                    settings_.temp3, settings_.tempName}) {
        EXPECT_TRUE(fs::exists(Temp(name))) << name;
    }
    // The gray file is the input, rows bottom-up; the working copy equals it.
    BitmapRecord grayFile;
    grayFile.path = Temp(settings_.grayTemp);
    ASSERT_TRUE(grayFile.LoadFile());
    EXPECT_EQ(grayFile.Row(kHeight - 1)[4], gray_[4]);
    EXPECT_EQ(grayFile.Row(0)[7], gray_[(kHeight - 1) * kWidth + 7]);
    EXPECT_EQ(grayFile.DpiX(), 300);
    EXPECT_EQ(ReadAll(Temp(settings_.grayTemp)), ReadAll(Temp(settings_.temp1)));
}

TEST_F(FilePipeline, ThresholdOnlyThresholdsTheWorkingCopy) {
    settings_.params.thresholdEnabled = 1;
    settings_.params.thresholdLevel = 100;
    ProgressLog log;
    ASSERT_EQ(Run(&log).outcome, FilePipelineOutcome::Engraved);
    EXPECT_EQ(log.reports, (std::vector<int>{50, 100}));
    EXPECT_FALSE(fs::exists(Temp(settings_.temp2)));
    EXPECT_FALSE(fs::exists(Temp(settings_.temp3)));

    BitmapRecord working;
    working.path = Temp(settings_.temp1);
    ASSERT_TRUE(working.LoadFile());
    BitmapRecord expected;
    ASSERT_TRUE(Threshold(working, {.level = 100}, expected));
    BitmapRecord engraved;
    engraved.path = Engraved();
    ASSERT_TRUE(engraved.LoadFile());
    EXPECT_EQ(engraved.BitsPerPixel(), 1);
    EXPECT_EQ(engraved.pixels, expected.pixels);
    EXPECT_EQ(ReadAll(Engraved()).size(), 62u + 8u * kHeight);
}

TEST_F(FilePipeline, ReversePolarityInvertsTheBitsInsideTheWidth) {
    settings_.params.screenEnabled = 1;
    settings_.params.thresholdEnabled = 1;
    ASSERT_EQ(Run().outcome, FilePipelineOutcome::Engraved);
    BitmapRecord positive;
    positive.path = Engraved();
    ASSERT_TRUE(positive.LoadFile());
    settings_.params.polarity = 1;
    ASSERT_EQ(Run().outcome, FilePipelineOutcome::Engraved);
    BitmapRecord negative;
    negative.path = Engraved();
    ASSERT_TRUE(negative.LoadFile());
    InvertBits(negative.pixels.data(), kWidth, kHeight);
    EXPECT_EQ(negative.pixels, positive.pixels);
    // Padding bits (45 pixels: the low 3 bits of byte 5, bytes 6 and 7) stay zero.
    for (int r = 0; r < kHeight; ++r) {
        EXPECT_EQ(positive.Row(r)[5] & 0x07, 0);
        EXPECT_EQ(positive.Row(r)[6], 0);
        EXPECT_EQ(positive.Row(r)[7], 0);
    }
}

TEST_F(FilePipeline, ScreenWithoutThresholdLeavesTheEightBitMix) {
    settings_.params.screenEnabled = 1;
    settings_.params.screenWeight = 50;
    ASSERT_EQ(Run().outcome, FilePipelineOutcome::Engraved);
    // The mix is rewritten in place into the screen's file and exported whole.
    EXPECT_EQ(ReadAll(Engraved()), ReadAll(Temp(settings_.temp2)));
    int bits = 0;
    const std::vector<std::uint8_t> positive = EngravedFileRows(Engraved(), &bits);
    EXPECT_EQ(bits, 8);
    bool gray = false;
    for (const std::uint8_t v : positive)
        gray = gray || (v != 0 && v != 255);
    EXPECT_TRUE(gray) << "weight 50 mixes the gray image in";

    settings_.params.polarity = 1;
    ASSERT_EQ(Run().outcome, FilePipelineOutcome::Engraved);
    const std::vector<std::uint8_t> negative = EngravedFileRows(Engraved(), &bits);
    ASSERT_EQ(negative.size(), positive.size());
    const std::size_t stride = 48;
    for (std::size_t i = 0; i < negative.size(); ++i) {
        const bool padding = i % stride >= static_cast<std::size_t>(kWidth);
        ASSERT_EQ(negative[i], padding ? 0 : 255 - positive[i]) << "byte " << i;
    }
}

TEST_F(FilePipeline, NothingToEngraveRemovesAnEarlierResult) {
    WriteAll(Engraved(), {1, 2, 3});
    ProgressLog log;
    const FilePipelineResult result = Run(&log);
    EXPECT_EQ(result.outcome, FilePipelineOutcome::NoResult);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_FALSE(fs::exists(Engraved()));
    EXPECT_EQ(log.reports, (std::vector<int>{100}));
}

TEST_F(FilePipeline, NoInputDoesNothing) {
    settings_.params.thresholdEnabled = 1;
    ProgressLog log;
    const FilePipelineResult empty =
        RunFilePipeline(settings_, ResolutionSource{kWidth, kHeight, 300}, {}, log.Callback());
    EXPECT_EQ(empty.outcome, FilePipelineOutcome::NoInput);
    const FilePipelineResult noSize =
        RunFilePipeline(settings_, ResolutionSource{0, kHeight, 300}, gray_, log.Callback());
    EXPECT_EQ(noSize.outcome, FilePipelineOutcome::NoInput);
    EXPECT_TRUE(log.reports.empty());
    EXPECT_TRUE(fs::is_empty(settings_.TempFolderPath()));
}

TEST_F(FilePipeline, WorksBelowAPathOfThreeHundredCharacters) {
    std::string deep = dir_.Path().string();
    while (deep.size() < 300)
        deep += "/a-rather-long-folder-name";
    settings_.dataFolder = deep + "/";
    fs::create_directories(settings_.TempFolderPath());
    settings_.params.screenEnabled = 1;
    settings_.params.thresholdEnabled = 1;
    ASSERT_GT(Engraved().size(), 300u);
    EXPECT_EQ(Run().outcome, FilePipelineOutcome::Engraved);
    EXPECT_TRUE(fs::exists(Engraved()));
}

struct FailureCase {
    const char* name;
    std::function<void(const PipelineSettings&)> arrange;  // spoils one temporary file
    std::string failedName;  // of the file reported, "" for the engraved file
    bool openFails = true;   // the standard-error line is written for failed opens only
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FilePipelineFailure : public FilePipeline,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FilePipelineFailure, EndsTheRunAndLeavesNoEngravedFile) {
    const FailureCase& c = GetParam();
    settings_.params.edgesEnabled = 1;
    settings_.params.edgeExtent = 5;
    settings_.params.edgeStrength = 30;
    settings_.params.screenEnabled = 1;
    settings_.params.thresholdEnabled = 1;
    settings_.params.polarity = 1;
    // An engraved file of an earlier run that must not survive as this run's result.
    WriteAll(Engraved(), std::vector<std::uint8_t>(100, 7));
    c.arrange(settings_);

    ProgressLog log;
    ::testing::internal::CaptureStderr();
    const FilePipelineResult result = Run(&log);
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(result.outcome, FilePipelineOutcome::Failed);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.failedPath, Temp(c.failedName.empty() ? settings_.tempName : c.failedName));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Engraved())));
    EXPECT_EQ(
        errors.find("FILE ERROR: File Already Open. Could not open file.") != std::string::npos,
        c.openFails);
    EXPECT_TRUE(log.reports.empty() || log.reports.back() < 100);
}

INSTANTIATE_TEST_SUITE_P(
    TemporaryFiles, FilePipelineFailure,
    ::testing::Values(FailureCase{"GrayFileIsAFolder",
                                  [](const PipelineSettings& s) {
                                      fs::create_directory(s.TempFolderPath() + s.grayTemp);
                                  },
                                  "gray.tmp"},
                      FailureCase{"WorkingCopyIsAFolder",
                                  [](const PipelineSettings& s) {
                                      fs::create_directory(s.TempFolderPath() + s.temp1);
                                  },
                                  "tmp1.tmp"},
                      FailureCase{"EdgeFileIsAFolder",
                                  [](const PipelineSettings& s) {
                                      fs::create_directory(s.TempFolderPath() + s.temp2);
                                  },
                                  "tmp2.tmp"},
                      FailureCase{"ScreenFileIsAFolder",
                                  [](const PipelineSettings& s) {
                                      fs::create_directory(s.TempFolderPath() + s.temp3);
                                  },
                                  "tmp3.tmp"},
                      // Opening works, writing does not (the device is always full).
                      FailureCase{"ScreenFileOnAFullDevice",
                                  [](const PipelineSettings& s) {
                                      fs::create_symlink("/dev/full", s.TempFolderPath() + s.temp3);
                                  },
                                  "tmp3.tmp", false},
                      FailureCase{"EngravedFileOnAFullDevice",
                                  [](const PipelineSettings& s) {
                                      const std::string engraved = s.TempFolderPath() + s.tempName;
                                      fs::remove(engraved);
                                      fs::create_symlink("/dev/full", engraved);
                                  },
                                  "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilePipeline, MissingTempFolderFails) {
    fs::remove_all(settings_.TempFolderPath());
    settings_.params.thresholdEnabled = 1;
    ::testing::internal::CaptureStderr();
    const FilePipelineResult result = Run();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.outcome, FilePipelineOutcome::Failed);
    EXPECT_EQ(result.failedPath, Temp(settings_.grayTemp));
}

TEST_F(FilePipeline, EmptyEngravedNameFailsWithoutTouchingTheFolder) {
    settings_.tempName.clear();
    settings_.params.thresholdEnabled = 1;
    const FilePipelineResult result = Run();
    EXPECT_EQ(result.outcome, FilePipelineOutcome::Failed);
    EXPECT_TRUE(fs::is_directory(settings_.TempFolderPath()));
    EXPECT_TRUE(fs::is_empty(settings_.TempFolderPath()));
}

// Each file stage on an input file cut short: the missing rows are a failure, not zeros.
struct StageCase {
    const char* name;
    std::function<bool(BitmapRecord& input, const std::string& folder)> run;
};

void PrintTo(const StageCase& c, std::ostream* os) {
    *os << c.name;
}

class TruncatedInput : public ::testing::TestWithParam<StageCase> {};

TEST_P(TruncatedInput, FailsTheStage) {
    TempDir dir;
    const std::string path = dir.File("input.tmp");
    const BitmapRecord source = GrayRecord(20, 16, [](int x, int r) { return 9 * x + 5 * r; });
    ASSERT_TRUE(source.SaveFile(path));
    // Works on the whole file ...
    {
        BitmapRecord input;
        input.path = path;
        ASSERT_TRUE(input.ReadHeader());
        ASSERT_TRUE(GetParam().run(input, dir.Path().string() + "/"));
    }
    // ... and fails once the last rows are gone.
    fs::resize_file(path, 1078 + 20 * 10);
    BitmapRecord input;
    input.path = path;
    ASSERT_TRUE(input.ReadHeader());
    EXPECT_FALSE(GetParam().run(input, dir.Path().string() + "/"));
    EXPECT_FALSE(input.StreamOpen());
}

BitmapRecord Created(const std::string& path, const BitmapRecord& like, int bits) {
    BitmapRecord r;
    r.CreateLike(path, like, bits);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Stages, TruncatedInput,
    ::testing::Values(
        StageCase{"Edges",
                  [](BitmapRecord& in, const std::string& folder) {
                      BitmapRecord out = Created(folder + "out.tmp", in, 8);
                      return EnhanceEdgesFile(in, out, {3, 1.0f});
                  }},
        StageCase{"Screen",
                  [](BitmapRecord& in, const std::string& folder) {
                      BitmapRecord out = Created(folder + "out.tmp", in, 8);
                      return ScreenFile(in, out, DiffusionFactors{}, ScreenThresholds());
                  }},
        StageCase{"Threshold",
                  [](BitmapRecord& in, const std::string& folder) {
                      BitmapRecord out = Created(folder + "out.tmp", in, 1);
                      return ThresholdFile(in, out, {.level = 128});
                  }},
        StageCase{"MixThresholdGray",
                  [](BitmapRecord& in, const std::string& folder) {
                      BitmapRecord other = Created(folder + "other.tmp", in, 8);
                      BitmapRecord out = Created(folder + "out.tmp", in, 1);
                      return ScreenFile(in, other, DiffusionFactors{}, ScreenThresholds()) &&
                             MixThresholdFile(in, other, out, {.level = 128, .mixWeight = 64});
                  }},
        StageCase{"MixThresholdScreened",
                  [](BitmapRecord& in, const std::string& folder) {
                      // The input plays the screened image; the gray image is whole.
                      BitmapRecord gray = Created(folder + "gray.tmp", in, 8);
                      BitmapRecord out = Created(folder + "out.tmp", in, 1);
                      return EnhanceEdgesFile(in, gray, {3, 0.5f}) &&
                             MixThresholdFile(gray, in, out, {.level = 128, .mixWeight = 64});
                  }},
        StageCase{"Mix",
                  [](BitmapRecord& in, const std::string& folder) {
                      BitmapRecord gray = Created(folder + "gray.tmp", in, 8);
                      return EnhanceEdgesFile(in, gray, {3, 0.5f}) &&
                             MixFile(gray, in, {.mixWeight = 64});
                  }},
        StageCase{"Invert", [](BitmapRecord& in, const std::string&) { return InvertFile(in); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn
