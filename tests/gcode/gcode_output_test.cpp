// The program's text as a whole: its opening and closing lines, the values of S and F, jobs
// that cannot be written, and the ways out (sinks, files, streams).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "engine/parallel.h"
#include "gcode/gcode_texts.h"
#include "gcode/gcode_writer.h"
#include "tests/documents/document_files.h"
#include "tests/gcode/gcode_fixture.h"

namespace halvorn {
namespace {

using testing::Picture;
using testing::StringSink;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(GcodeProgram, OpensWithItsNotesAndSetUpAndClosesWithLaserOffHomeAndItsSize) {
    const Picture picture = Picture::Bits({"..#", "#.."});
    GcodeJob job = testing::PlainJob(picture.View());
    job.notes = {"Photo: Müller's portrait (wow!) ~ final?.jpg", std::string(200, 'n')};
    job.settings.airAssist = true;
    StringSink sink;
    const GcodeResult result = WriteGcode(job, sink);
    ASSERT_TRUE(result.Ok());
    const std::vector<std::string> lines = Lines(sink.text);
    EXPECT_EQ(lines[0], "; Photo: M_ller's portrait (wow_) _ final_.jpg");
    EXPECT_EQ(lines[1], "; " + std::string(68, 'n'));
    EXPECT_EQ(lines[2], "; Size: 0.3 x 0.2 mm, 3 x 2 pixels at 254 dpi");
    EXPECT_EQ(lines[3], "; Power 50% = S500 of S1000 (M4 dynamic), speed 60% = F1800");
    const std::size_t setUp = 6;
    EXPECT_EQ(lines[setUp], "G21 G90");
    EXPECT_EQ(lines[setUp + 1], "M4 S0");
    EXPECT_EQ(lines[setUp + 2], "M8");
    EXPECT_EQ(lines[setUp + 3], "G0X-2.5Y0");
    EXPECT_EQ(lines[setUp + 4], "G1X0F1800");  // the overscan, with S0 from the set-up
    EXPECT_EQ(lines[setUp + 5], "X0.1S500");
    const std::size_t end = lines.size();
    EXPECT_EQ(lines[end - 4], "M5");
    EXPECT_EQ(lines[end - 3], "M9");
    EXPECT_EQ(lines[end - 2], "G0X0Y0");
    // The closing note: the bytes before it, and their megabytes per megapixel (6 pixels).
    const std::size_t before = sink.text.size() - lines.back().size() - 1;
    unsigned long long bytes = 0;
    double perMegapixel = 0.0;
    const std::string& note = lines.back();
    const std::size_t comma = note.find(" bytes, ");
    ASSERT_TRUE(note.starts_with("; ") && comma != std::string::npos &&
                note.ends_with(" MB per megapixel"))
        << note;
    std::from_chars(note.data() + 2, note.data() + comma, bytes);
    std::from_chars(note.data() + comma + 8, note.data() + note.size(), perMegapixel);
    EXPECT_EQ(bytes, before);
    EXPECT_NEAR(perMegapixel, before / 6.0, 0.005);
}

/// Move lines (not comments) that end with `suffix`.
std::size_t MovesEndingWith(const std::string& text, const std::string& suffix) {
    std::size_t count = 0;
    for (const std::string& line : Lines(text)) {
        if (!line.starts_with(";") && line.ends_with(suffix))
            ++count;
    }
    return count;
}

struct RateCase {
    const char* name;
    double powerPercent;
    double speedPercent;
    double maxS;
    double maxFeed;
    const char* sWord;  ///< the burn's S as written
    const char* fWord;
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.name;
}

class GcodeRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(GcodeRates, SAndFFollowPowerAndSpeedAndNeverPassTheMachine) {
    const RateCase& c = GetParam();
    const Picture picture = Picture::Bits({"##"});
    GcodeJob job = testing::PlainJob(picture.View());
    job.powerPercent = c.powerPercent;
    job.speedPercent = c.speedPercent;
    job.settings.maxS = c.maxS;
    job.maxFeedMmPerMin = c.maxFeed;
    StringSink sink;
    ASSERT_TRUE(WriteGcode(job, sink).Ok());
    EXPECT_EQ(MovesEndingWith(sink.text, std::string("S") + c.sWord), 1u) << sink.text;
    EXPECT_EQ(MovesEndingWith(sink.text, std::string("F") + c.fWord), 1u) << sink.text;
    testing::ReadChecked(sink.text, job);
}

// A machine of 20 in/s runs at 30480 mm/min at most.
INSTANTIATE_TEST_SUITE_P(
    Values, GcodeRates,
    ::testing::Values(RateCase{"Full", 100, 100, 1000, 30480, "1000", "30480"},
                      RateCase{"Fractions", 62.5, 33.3, 1000, 30480, "625", "10149.84"},
                      RateCase{"WholeSRounded", 33.36, 50, 1000, 3000, "334", "1500"},
                      RateCase{"TenthsOfS255", 33.3, 50, 255, 3000, "84.9", "1500"},
                      RateCase{"AbovehundredClamped", 150, 120, 1000, 1234.5678, "1000",
                               "1234.567"},
                      RateCase{"FeedLimitNotRoundedUp", 50, 100, 1000, 1000.0006, "500", "1000"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::function<void(GcodeJob&)> spoil;
    GcodeError error;
    int text;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class GcodeRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GcodeRefusal, WritesNothingAndSaysWhy) {
    const RefusalCase& c = GetParam();
    const Picture picture = Picture::Bits({"#."});
    GcodeJob job = testing::PlainJob(picture.View());
    c.spoil(job);
    StringSink sink;
    const GcodeResult written = WriteGcode(job, sink);
    EXPECT_EQ(written.error, c.error);
    EXPECT_EQ(written.MessageText(), c.text);
    EXPECT_TRUE(sink.text.empty());
    EXPECT_EQ(EstimateGcode(job).error, c.error);
    testing::DocumentDir dir;
    EXPECT_EQ(WriteGcodeFile(job, dir.File("job.gcode")).error, c.error);
    EXPECT_FALSE(std::filesystem::exists(dir.File("job.gcode")));
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, GcodeRefusal,
    ::testing::Values(RefusalCase{"NoImage", [](GcodeJob& j) { j.image = EngravingView{}; },
                                  GcodeError::NoImage, gcode_texts::kNoEngraving},
                      RefusalCase{"FourBitImage", [](GcodeJob& j) { j.image.bitsPerPixel = 4; },
                                  GcodeError::NoImage, gcode_texts::kNoEngraving},
                      RefusalCase{"ZeroDpi", [](GcodeJob& j) { j.dpiY = 0; },
                                  GcodeError::Resolution, gcode_texts::kResolution},
                      RefusalCase{"TooFineDpi", [](GcodeJob& j) { j.dpiX = 12701; },
                                  GcodeError::Resolution, gcode_texts::kResolution},
                      RefusalCase{"NanDpi", [](GcodeJob& j) { j.dpiX = std::nan(""); },
                                  GcodeError::Resolution, gcode_texts::kResolution},
                      RefusalCase{"ZeroSpeed", [](GcodeJob& j) { j.speedPercent = 0; },
                                  GcodeError::NoFeed, gcode_texts::kNoFeed},
                      RefusalCase{"MachineWithoutSpeed", [](GcodeJob& j) { j.maxFeedMmPerMin = 0; },
                                  GcodeError::NoFeed, gcode_texts::kNoFeed},
                      RefusalCase{"MinimumAboveMaximum",
                                  [](GcodeJob& j) { j.settings.minS = 2000; }, GcodeError::Settings,
                                  gcode_texts::kSettingsUnusable},
                      RefusalCase{"OverscanOutOfRange",
                                  [](GcodeJob& j) { j.settings.overscanMm = -1; },
                                  GcodeError::Settings, gcode_texts::kSettingsUnusable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GcodeProgram, ComesInPiecesOfAboutAMegabyteWhateverItsSize) {
    const Picture picture = Picture::Scatter(1500, 400, 50, 3);
    const GcodeJob job = testing::PlainJob(picture.View());
    StringSink sink;
    const GcodeResult result = WriteGcode(job, sink);
    ASSERT_TRUE(result.Ok());
    ASSERT_GT(sink.text.size(), std::size_t{2} << 20);
    EXPECT_GT(sink.pieces.size(), 2u);
    for (const std::size_t piece : sink.pieces)
        EXPECT_LE(piece, std::size_t{1} << 20);

    const GcodeResult estimated = EstimateGcode(job);
    ASSERT_TRUE(estimated.Ok());
    EXPECT_EQ(estimated.estimate.seconds, result.estimate.seconds);
    EXPECT_EQ(estimated.estimate.burnMoves, result.estimate.burnMoves);
    EXPECT_EQ(estimated.estimate.head.minX, result.estimate.head.minX);
    EXPECT_EQ(estimated.estimate.burn.maxY, result.estimate.burn.maxY);
    EXPECT_EQ(estimated.estimate.bytes, 0u);
}

/// The engine's thread count and band size for one test.
class EngineThreadsFor {
  public:
    EngineThreadsFor(int threads, int bandRows)
        : threads_(EngineThreads()), bandRows_(MinimumBandRows()) {
        SetEngineThreads(threads);
        SetMinimumBandRows(bandRows);
    }
    ~EngineThreadsFor() {
        SetEngineThreads(threads_);
        SetMinimumBandRows(bandRows_);
    }

  private:
    int threads_;
    int bandRows_;
};

TEST(GcodeProgram, IsTheSameForEveryNumberOfThreads) {
    // More pixels than the writer takes in one group of rows, and lines left blank.
    Picture picture = Picture::Scatter(2100, 1100, 30, 5);
    for (int y = 40; y < 90; ++y)
        std::fill_n(picture.pixels.begin() + y * picture.stride, picture.stride, 0xFF);
    for (const bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "8 bits" : "1 bit");
        const Picture image = grey ? Picture::Gray([&] {
            std::vector<std::vector<std::uint8_t>> rows(300, std::vector<std::uint8_t>(7100));
            for (int y = 0; y < 300; ++y) {
                for (int x = 0; x < 7100; ++x)
                    rows[y][x] = static_cast<std::uint8_t>(picture.Value(x % 2100, y) ^ (x / 7));
            }
            return rows;
        }())
                                   : picture;
        GcodeJob job = testing::PlainJob(image.View());
        job.settings.overscanMm = 0;  // each line starts with the S the one before ended with
        StringSink one, many;
        GcodeResult first, second;
        {
            EngineThreadsFor threads(1, 1);
            first = WriteGcode(job, one);
        }
        {
            EngineThreadsFor threads(4, 1);
            second = WriteGcode(job, many);
        }
        ASSERT_TRUE(first.Ok());
        ASSERT_TRUE(second.Ok());
        EXPECT_TRUE(one.text == many.text);
        EXPECT_EQ(first.estimate.seconds, second.estimate.seconds);
        EXPECT_EQ(first.estimate.lines, second.estimate.lines);
        EXPECT_EQ(first.estimate.rapidMm, second.estimate.rapidMm);
        if (grey)
            continue;
        // And the lines of every group of rows are right where groups meet.
        const testing::ReadProgram read = testing::ReadChecked(many.text, job);
        std::size_t wrong = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x)
                wrong += (read.burned[y * image.width + x] > 0) != (image.Value(x, y) == 0);
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(GcodeProgram, MeasuresTheExtentOfTheHeadAndOfTheBurns) {
    const Picture picture = Picture::Bits({"..#..", ".....", ".#..."});
    GcodeJob job = testing::PlainJob(picture.View());
    job.settings.origin = GcodeOrigin::Centre;  // the image spans X -0.25..0.25, Y -0.15..0.15
    const GcodeResult result = EstimateGcode(job);
    ASSERT_TRUE(result.Ok());
    const GcodeEstimate& e = result.estimate;
    EXPECT_DOUBLE_EQ(e.burn.minX, -0.15);
    EXPECT_DOUBLE_EQ(e.burn.maxX, 0.05);
    EXPECT_DOUBLE_EQ(e.burn.minY, -0.15);
    EXPECT_DOUBLE_EQ(e.burn.maxY, 0.05);
    EXPECT_DOUBLE_EQ(e.head.minX, -0.15 - 2.5);  // the overscan
    EXPECT_DOUBLE_EQ(e.head.maxX, 0.05 + 2.5);
    EXPECT_DOUBLE_EQ(e.head.Height(), 0.2);
    EXPECT_DOUBLE_EQ(e.burnMm, 0.2);
    EXPECT_DOUBLE_EQ(e.feedMm, 0.2 + 4 * 2.5);
    EXPECT_EQ(e.burnMoves, 2u);
}

/// Takes `room` bytes, then fails.
class FullSink : public GcodeSink {
  public:
    explicit FullSink(std::size_t room) : room_(room) {}
    bool Write(std::string_view bytes) override {
        if (bytes.size() > room_)
            return false;
        room_ -= bytes.size();
        return true;
    }

  private:
    std::size_t room_;
};

TEST(GcodeProgram, AnOutputThatFailsFailsTheWriteAndKeepsTheOldFile) {
    const Picture picture = Picture::Scatter(900, 300, 50, 11);
    const GcodeJob job = testing::PlainJob(picture.View());
    FullSink full(1000);
    EXPECT_EQ(WriteGcode(job, full).error, GcodeError::WriteFailed);

    testing::DocumentDir dir;
    const std::string path = dir.File("job.gcode");
    testing::WriteAll(path, testing::Bytes("old job"));
    GcodeResult limited;
    {
        testing::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.Active());
        limited = WriteGcodeFile(job, path);
    }
    EXPECT_EQ(limited.error, GcodeError::WriteFailed);
    EXPECT_EQ(limited.detail, path);
    EXPECT_EQ(limited.reason, std::strerror(EFBIG));  // as a full disk names ENOSPC
    EXPECT_EQ(limited.MessageText(), gcode_texts::kWriteFailed);
    EXPECT_EQ(testing::ReadAll(path), testing::Bytes("old job"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    const GcodeResult nowhere = WriteGcodeFile(job, dir.File("none/job.gcode"));
    EXPECT_EQ(nowhere.error, GcodeError::WriteFailed);
    EXPECT_EQ(nowhere.reason, std::strerror(ENOENT));

    StringSink sink;
    ASSERT_TRUE(WriteGcode(job, sink).Ok());
    ASSERT_TRUE(WriteGcodeFile(job, path).Ok());
    EXPECT_EQ(testing::ReadAll(path), testing::Bytes(sink.text));
    std::ostringstream stream;
    ASSERT_TRUE(WriteGcode(job, stream).Ok());
    EXPECT_EQ(stream.str(), sink.text);
}

}  // namespace
}  // namespace halvorn
