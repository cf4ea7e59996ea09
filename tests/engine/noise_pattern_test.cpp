#include "engine/noise_pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "test_files.h"

namespace halvorn {
namespace {

using testing::TempDir;
using testing::WriteAll;

constexpr std::size_t kPatternFileBytes = 1078 + 65536;

/// A well-formed pattern file: pixel byte i holds i × 7 mod 256.
std::vector<std::uint8_t> GoodFile() {
    std::vector<std::uint8_t> bytes(kPatternFileBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe32(bytes.data() + 2, static_cast<std::uint32_t>(bytes.size()));
    PutLe32(bytes.data() + 10, 1078);
    PutLe32(bytes.data() + 14, 40);
    PutLe32(bytes.data() + 18, 256);
    PutLe32(bytes.data() + 22, 256);
    PutLe16(bytes.data() + 26, 1);
    PutLe16(bytes.data() + 28, 8);
    for (std::size_t i = 0; i < 65536; ++i)
        bytes[1078 + i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

TEST(LoadNoisePattern, ReadsRowsInFileOrder) {
    TempDir dir;
    const std::string path = dir.File("FR1000.BMP");
    WriteAll(path, GoodFile());
    const auto pattern = LoadNoisePattern(path);
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ(pattern->Row(0)[0], 0);
    EXPECT_EQ(pattern->Row(0)[1], 7);
    EXPECT_EQ(pattern->Row(1)[0], static_cast<std::uint8_t>(256 * 7));
    EXPECT_EQ(pattern->Row(255)[255], static_cast<std::uint8_t>(65535 * 7));
}

struct BadFileCase {
    const char* name;
    std::size_t offset;  // byte to change, or the length to cut the file to when cut is set
    std::uint8_t value;
    bool cut;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

class BadPatternFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadPatternFileTest, IsRefused) {
    const BadFileCase& c = GetParam();
    std::vector<std::uint8_t> bytes = GoodFile();
    if (c.cut)
        bytes.resize(c.offset);
    else
        bytes[c.offset] = c.value;
    TempDir dir;
    const std::string path = dir.File("pattern.bmp");
    WriteAll(path, bytes);
    EXPECT_FALSE(LoadNoisePattern(path).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BadPatternFileTest,
    ::testing::Values(
        BadFileCase{"FirstByteNotB", 0, 'b', false}, BadFileCase{"SecondByteNotM", 1, 'A', false},
        BadFileCase{"PixelOffset1079", 10, 0x37, false},  // 1078 = 0x436
        BadFileCase{"PixelOffsetHighByte", 12, 1, false},
        BadFileCase{"TwentyFourBits", 28, 24, false}, BadFileCase{"BitDepthHighByte", 29, 1, false},
        BadFileCase{"Empty", 0, 0, true}, BadFileCase{"ShorterThanTheHeader", 40, 0, true},
        BadFileCase{"HeaderAndPaletteOnly", 1078, 0, true},
        BadFileCase{"OnePixelShort", kPatternFileBytes - 1, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadNoisePattern, MissingFileIsRefusedWithTheErrorLine) {
    TempDir dir;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadNoisePattern(dir.File("absent.bmp")).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "FILE ERROR: File Already Open. Could not open file.\n");
}

// The pattern installed beside the program.
class ShippedPattern : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pattern_ = LoadNoisePattern(std::string(HALVORN_STAGE_DIR) + "/MATERIAL/FR1000.BMP");
    }
    static int At(int x, int y) {
        return pattern_->Row(((y % 256) + 256) % 256)[((x % 256) + 256) % 256];
    }
    static std::optional<NoisePattern> pattern_;
};
std::optional<NoisePattern> ShippedPattern::pattern_;

TEST_F(ShippedPattern, UsesEveryValueEquallyOften) {
    ASSERT_TRUE(pattern_.has_value());
    std::array<int, 256> counts{};
    for (const std::uint8_t b : pattern_->bytes)
        ++counts[b];
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(counts[static_cast<std::size_t>(v)], 256) << "value " << v;
}

// Blue noise: the points below any level are spread evenly, with no close pairs, measured
// with distances that wrap around (so the tile repeats without seams).
TEST_F(ShippedPattern, SparseLevelsKeepTheirPointsApartAcrossTheWrap) {
    ASSERT_TRUE(pattern_.has_value());
    struct Level {
        int below;
        int minSquaredDistance;  // a random set of this density would have adjacent points
    };
    for (const Level level : {Level{1, 100}, Level{4, 25}, Level{16, 8}, Level{32, 2}}) {
        SCOPED_TRACE("level " + std::to_string(level.below));
        const int reach = 6;
        int closest = 1 << 30;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                if (At(x, y) >= level.below)
                    continue;
                for (int dy = -reach; dy <= reach; ++dy) {
                    for (int dx = -reach; dx <= reach; ++dx) {
                        if ((dx || dy) && At(x + dx, y + dy) < level.below)
                            closest = std::min(closest, dx * dx + dy * dy);
                    }
                }
            }
        }
        EXPECT_GE(closest, level.minSquaredDistance);
    }
}

// The sparsest levels cover the whole tile: every 32 × 32 block holds its share.
TEST_F(ShippedPattern, SparseLevelsCoverEveryPartOfTheTile) {
    ASSERT_TRUE(pattern_.has_value());
    for (const int level : {1, 2, 4}) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::array<int, 64> blocks{};
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x)
                blocks[static_cast<std::size_t>((y / 32) * 8 + x / 32)] += At(x, y) < level;
        }
        const int mean = 256 * level / 64;
        for (const int count : blocks) {
            EXPECT_GE(count, mean / 2);
            EXPECT_LE(count, mean * 2);
        }
    }
}

/// Power spectrum of the points below `level`, averaged over the frequencies of radius
/// 1..maxRadius, relative to what white noise of the same density gives (1.0).
double LowFrequencyPower(const NoisePattern& pattern, int level, int maxRadius) {
    const int n = 256;
    std::vector<std::complex<double>> rows(static_cast<std::size_t>(n) * n);
    std::vector<std::complex<double>> twiddle(n);
    for (int k = 0; k < n; ++k)
        twiddle[static_cast<std::size_t>(k)] = std::polar(1.0, -2.0 * M_PI * k / n);
    double density = 0;
    for (const std::uint8_t b : pattern.bytes)
        density += b < level;
    density /= n * n;
    // Row transforms, then column transforms only for the low frequencies needed.
    for (int y = 0; y < n; ++y) {
        for (int u = 0; u < n; ++u) {
            std::complex<double> sum = 0;
            for (int x = 0; x < n; ++x) {
                if (pattern.Row(y)[x] < level)
                    sum += twiddle[static_cast<std::size_t>((u * x) % n)];
            }
            rows[static_cast<std::size_t>(y * n + u)] = sum;
        }
    }
    double power = 0;
    int count = 0;
    for (int v = -maxRadius; v <= maxRadius; ++v) {
        for (int u = -maxRadius; u <= maxRadius; ++u) {
            const int r2 = u * u + v * v;
            if (r2 == 0 || r2 > maxRadius * maxRadius)
                continue;
            std::complex<double> sum = 0;
            const int uu = (u + n) % n;
            const int vv = (v + n) % n;
            for (int y = 0; y < n; ++y)
                sum += rows[static_cast<std::size_t>(y * n + uu)] *
                       twiddle[static_cast<std::size_t>((vv * y) % n)];
            power += std::norm(sum);
            ++count;
        }
    }
    const double white = n * n * density * (1 - density);
    return power / count / white;
}

TEST_F(ShippedPattern, HasLittleLowFrequencyPower) {
    ASSERT_TRUE(pattern_.has_value());
    for (const int level : {16, 64, 128, 192}) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_LT(LowFrequencyPower(*pattern_, level, 16), 0.1);
    }
}

}  // namespace
}  // namespace halvorn
