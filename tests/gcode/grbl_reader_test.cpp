// The tests' reader itself: it passes a program that keeps the rules and burns what it should,
// and it finds each broken rule.
#include "tests/gcode/grbl_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvorn::testing {
namespace {

/// Four pixels of 0.1 mm on two lines, the origin at the lower-left corner.
ReaderGrid Grid() {
    ReaderGrid grid;
    grid.width = 4;
    grid.height = 2;
    grid.pitchX = grid.pitchY = 0.1;
    grid.overscan = 0.5;
    return grid;
}

constexpr ReaderMachine kMachine{1000, 3000, 6000};

// Burns pixels 1 and 2 of the bottom line and pixel 0 of the top one (right to left).
constexpr const char* kGood =
    "; a comment\n"
    "G21 G90\n"
    "M4 S0\n"
    "G0X-0.4Y0\n"
    "G1X0.1F3000\n"
    "X0.3S500\n"
    "X0.8S0\n"
    "G0X0.6Y0.1\n"
    "G1X0.1\n"
    "X0S250\n"
    "X-0.5S0\n"
    "M5\n"
    "G0X0Y0\n";

TEST(GrblReader, RasterisesWhatTheBeamCrossesAndTimesTheMoves) {
    const ReadProgram read = ReadGrblProgram(kGood, Grid(), kMachine);
    EXPECT_TRUE(read.faults.empty()) << read.faults.front();
    EXPECT_EQ(read.burned, (std::vector<double>{250, 0, 0, 0, 0, 500, 500, 0}));
    EXPECT_EQ(read.burnMoves, 2u);
    EXPECT_EQ(read.lines, 13u);
    // G1: 0.5 + 0.2 + 0.5 + 0.5 + 0.1 + 0.5 = 2.3 mm at 3000 mm/min; G0 from the origin out,
    // across to the second line and home.
    const double rapid = 0.4 + std::hypot(0.2, 0.1) + std::hypot(0.5, 0.1);
    EXPECT_NEAR(read.seconds, 2.3 / 3000 * 60 + rapid / 6000 * 60, 1e-9);
}

struct Broken {
    const char* name;
    const char* from;  ///< a line of kGood
    const char* to;    ///< what it becomes
    const char* fault;
};

void PrintTo(const Broken& c, std::ostream* out) {
    *out << c.name;
}

class GrblReaderFaults : public ::testing::TestWithParam<Broken> {};

TEST_P(GrblReaderFaults, AreFound) {
    std::string program = kGood;
    const std::size_t at = program.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    program.replace(at, std::string(GetParam().from).size(), GetParam().to);
    const ReadProgram read = ReadGrblProgram(program, Grid(), kMachine);
    std::string all;
    for (const std::string& fault : read.faults)
        all += fault + "\n";
    EXPECT_NE(all.find(GetParam().fault), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, GrblReaderFaults,
    ::testing::Values(
        Broken{"LongLine", "; a comment\n",
               "; a comment of seventy-one characters, one more than any line may have.\n",
               "longer than 70"},
        Broken{"RealTimeCharacter", "; a comment\n", "; ready?\n", "real-time character ?"},
        Broken{"NotAscii", "; a comment\n", "; M\xc3\xbcller\n", "no printable ASCII"},
        Broken{"RepeatedS", "X0.8S0\n", "X0.8S0\nX0.9S0\n", "a repeated S"},
        Broken{"RepeatedG1", "G1X0.1\n", "G1X0.1\nG1X0.05\n", "a repeated G1"},
        Broken{"FourDecimals", "X0.3S500\n", "X0.3001S500\n", "more than three decimals"},
        Broken{"UnknownWord", "M4 S0\n", "M4 S0 Z1\n", "the word Z"},
        Broken{"NoFeed", "G1X0.1F3000\n", "G1X0.1\n", "G1 before any F"},
        Broken{"SAboveTheMachine", "X0.3S500\n", "X0.3S1500\n", "S above"},
        Broken{"FeedAboveTheMachine", "F3000", "F3600", "F outside"},
        Broken{"DiagonalBurn", "X0.3S500\n", "X0.3Y0.05S500\n", "not run along a line"},
        Broken{"BurnBetweenLines", "G0X0.6Y0.1\n", "G0X0.6Y0.15\n", "off every pixel line"},
        Broken{"NoRunUp", "G0X-0.4Y0\n", "G0X0Y0\n", "before the head has run the overscan"},
        Broken{"NoRunOut", "X0.8S0\n", "X0.5S0\n", "stops before it has run the overscan"},
        Broken{"RunInTwoMoves", "X0.3S500\n", "X0.2S500\nX0.3\n", "a run written as several"},
        Broken{"LaserLeftOn", "M5\n", "", "does not end with the laser off"},
        Broken{"NotHome", "G0X0Y0\n", "G0X0Y0.1\n", "does not end at the origin"},
        Broken{"TwoMotionWords", "G0X-0.4Y0\n", "G0 G1X-0.4Y0\n", "two words of one kind"},
        Broken{"DwellWithoutP", "M4 S0\n", "M4 S0\nG4\n", "G4 needs a P word"},
        Broken{"NoLineEnd", "G0X0Y0\n", "G0X0Y0", "no line end"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvorn::testing
