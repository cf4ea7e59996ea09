#pragma once

// A reader of raster G-code for the tests, written apart from the writer: it runs a program
// through GRBL 1.1's modal rules in laser mode and rasterises what the beam burns, and it
// checks every line against the limits the writer promises.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::testing {

/// The pixel grid burns are mapped onto: row y (0 = top) is the line at
/// Y = originY + (height - 1 - y) x pitchY; the centre of pixel x lies at
/// X = originX + (x + 0.5) x pitchX.
struct ReaderGrid {
    int width = 0;
    int height = 0;
    double pitchX = 0.0;  ///< mm
    double pitchY = 0.0;
    double originX = 0.0;  ///< mm: the image's lower-left corner in program coordinates
    double originY = 0.0;
    /// Taken off the X of burns that move towards -X (the scan offset of reverse lines).
    double reverseOffset = 0.0;
    /// The run-up the head must have: after every G0, burning starts only after at least this
    /// much G1 without burning in the burn's direction, and before the next G0 (or the end) the
    /// head goes on as far beyond the last burn.
    double overscan = 0.0;
};

/// The machine the program is checked against.
struct ReaderMachine {
    double maxS = 1000.0;
    double maxFeed = 0.0;    ///< mm/min
    double rapidRate = 0.0;  ///< mm/min, for the time of G0 moves
};

struct ReadProgram {
    /// Every broken rule, "line N: what"; empty for a program that passes.
    std::vector<std::string> faults;
    /// Per pixel (row-major, top row first): the S of the burn that crossed its centre; 0 when
    /// none did.
    std::vector<double> burned;
    /// Sum over the moves of length / rate (G1 at F, G0 at the rapid rate), from the origin.
    double seconds = 0.0;
    std::size_t burnMoves = 0;
    std::size_t lines = 0;
    double largestS = 0.0;
    double largestF = 0.0;
};

ReadProgram ReadGrblProgram(std::string_view program, const ReaderGrid& grid,
                            const ReaderMachine& machine);

}  // namespace halvorn::testing
