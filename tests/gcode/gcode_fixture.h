#pragma once

// Small engravings drawn as text, the grid the reader maps them onto, and a sink that keeps
// the program in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gcode/gcode_writer.h"
#include "tests/gcode/grbl_reader.h"

namespace halvorn::testing {

/// An engraving held as the engine holds it: 1-bit rows (a set bit white) or 8-bit rows, each
/// padded to 4 bytes, stored top row first.
struct Picture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 1;
    std::size_t stride = 0;
    std::vector<std::uint8_t> pixels;

    /// Rows of '#' (black: burned) and '.' (white), top row first.
    static Picture Bits(const std::vector<std::string>& rows) {
        Picture p;
        p.height = static_cast<int>(rows.size());
        p.width = p.height ? static_cast<int>(rows[0].size()) : 0;
        p.stride = ((static_cast<std::size_t>(p.width) + 31) / 32) * 4;
        p.pixels.assign(p.stride * p.height, 0);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                if (rows[y][x] != '#')
                    p.pixels[y * p.stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        return p;
    }

    /// 8-bit values, top row first.
    static Picture Gray(const std::vector<std::vector<std::uint8_t>>& rows) {
        Picture p;
        p.bitsPerPixel = 8;
        p.height = static_cast<int>(rows.size());
        p.width = p.height ? static_cast<int>(rows[0].size()) : 0;
        p.stride = ((static_cast<std::size_t>(p.width) + 3) / 4) * 4;
        p.pixels.assign(p.stride * p.height, 0);
        for (int y = 0; y < p.height; ++y)
            std::copy(rows[y].begin(), rows[y].end(), p.pixels.begin() + y * p.stride);
        return p;
    }

    /// A seeded scatter of black pixels, about `percent` of them: a dithered photo in small.
    static Picture Scatter(int width, int height, int percent, std::uint32_t seed) {
        std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(width, '.'));
        for (auto& row : rows) {
            for (char& c : row) {
                seed = seed * 1664525u + 1013904223u;
                if (static_cast<int>(seed >> 24) * 100 < percent * 256)
                    c = '#';
            }
        }
        return Bits(rows);
    }

    EngravingView View(bool flipHorizontal = false, bool flipVertical = false) const {
        EngravingView view;
        view.width = width;
        view.height = height;
        view.bitsPerPixel = bitsPerPixel;
        view.top = pixels.data();
        view.stride = static_cast<std::ptrdiff_t>(stride);
        view.flipHorizontal = flipHorizontal;
        view.flipVertical = flipVertical;
        return view;
    }

    /// The value of pixel (x, y) as stored: 0 or 255 for 1 bit.
    int Value(int x, int y) const {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * stride;
        if (bitsPerPixel == 8)
            return row[x];
        return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    }
};

/// Keeps the program and the sizes of the pieces it came in.
class StringSink : public GcodeSink {
  public:
    bool Write(std::string_view bytes) override {
        text.append(bytes);
        pieces.push_back(bytes.size());
        return true;
    }
    std::string text;
    std::vector<std::size_t> pieces;
};

/// The grid of a job as the reader needs it, worked out from the settings by their meaning.
inline ReaderGrid GridOf(const GcodeJob& job) {
    ReaderGrid grid;
    grid.width = job.image.width;
    grid.height = job.image.height;
    grid.pitchX = 25.4 / job.dpiX;
    grid.pitchY = 25.4 / job.dpiY;
    const double width = grid.width * grid.pitchX;
    const double height = grid.height * grid.pitchY;
    if (job.settings.origin == GcodeOrigin::UpperLeft)
        grid.originY = -height;
    if (job.settings.origin == GcodeOrigin::Centre) {
        grid.originX = -width / 2;
        grid.originY = -height / 2;
    }
    grid.reverseOffset = job.settings.bidirectional ? job.settings.scanOffsetMm : 0.0;
    grid.overscan = job.settings.overscanMm;
    return grid;
}

inline ReaderMachine MachineOf(const GcodeJob& job) {
    return ReaderMachine{job.settings.maxS, job.maxFeedMmPerMin, job.settings.rapidRateMmPerMin};
}

/// The program of `job` through the reader, every fault it finds reported as a failure.
inline ReadProgram ReadChecked(std::string_view program, const GcodeJob& job) {
    ReadProgram read = ReadGrblProgram(program, GridOf(job), MachineOf(job));
    for (const std::string& fault : read.faults)
        ADD_FAILURE() << fault;
    return read;
}

/// A job on `view` with everything else at plain values: 254 dpi (pitch 0.1 mm), power 50 %,
/// speed 60 % of 3000 mm/min, the default settings.
inline GcodeJob PlainJob(const EngravingView& view) {
    GcodeJob job;
    job.image = view;
    job.dpiX = job.dpiY = 254.0;
    job.powerPercent = 50.0;
    job.speedPercent = 60.0;
    job.maxFeedMmPerMin = 3000.0;
    job.notes = {"Halvorn test"};
    return job;
}

/// Lines of `text` that hold `part`.
inline std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos)
            found.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return found;
}

}  // namespace halvorn::testing
