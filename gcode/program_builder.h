#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gcode/gcode_writer.h"

namespace halvorn {

/// Lengths, positions, S and F inside the writer: whole thousandths (of a mm, of S, of
/// mm/min), so that what is measured is exactly what is written.
using Milli = std::int64_t;

/// value x 1000 rounded half away from zero.
Milli ToMilli(double value);

/// Appends value / 1000 with at most three decimals, trailing zeros and a bare "." dropped
/// (12345 "12.345", 12300 "12.3", -500 "-0.5", 0 "0"); returns the end. At most 21 characters.
char* AppendMilli(char* out, Milli value);

/// A number with its text, made once for the many lines that use it (pixel edges, S values).
struct Number {
    Milli value = 0;
    std::uint8_t length = 0;
    char text[23] = {};

    static Number Of(Milli value);
};

/// The text of a program, gathered in a buffer that goes to the sink whenever it holds about
/// a megabyte. Without a sink the buffer keeps everything (the text of one line of the image).
class TextBuffer {
  public:
    explicit TextBuffer(GcodeSink* sink);
    /// Room for `bytes` more characters (flushing first when needed); write them, then End().
    char* Begin(std::size_t bytes);
    /// The characters up to `end` belong to the text; counts a line when the last is "\n".
    void End(char* end);
    /// Text made elsewhere, of `lines` lines.
    void Append(std::string_view text, std::uint64_t lines);
    /// Everything gathered to the sink; false once any write failed.
    bool Flush();
    /// Without a sink: the text gathered, and forgetting it (the counts stay).
    std::string_view Text() const { return std::string_view(buffer_.data(), used_); }
    void Clear() { used_ = 0; }

    bool Ok() const { return ok_; }
    std::uint64_t Bytes() const { return bytes_; }
    std::uint64_t Lines() const { return lines_; }

  private:
    GcodeSink* sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t lines_ = 0;
    bool ok_ = true;
};

/// A box of positions in thousandths of a mm.
struct MilliBox {
    bool empty = true;
    Milli minX = 0, maxX = 0, minY = 0, maxY = 0;

    void Add(Milli x, Milli y);
    void Add(const MilliBox& other);
    GcodeExtent Extent() const;
};

/// What a part of a program moves: lengths and extents, to be added up in program order.
struct MoveMeasure {
    Milli feedLength = 0;
    Milli burnLength = 0;
    double rapidLength = 0.0;  ///< mm
    std::uint64_t burnMoves = 0;
    MilliBox head;
    MilliBox burn;

    void Add(const MoveMeasure& other);
    /// The estimate of these moves at F = `feed` (thousandths of mm/min) and G0 at `rapidRate`.
    GcodeEstimate Estimate(Milli feed, double rapidRate) const;
};

/// The machine's modal state as the program has left it: what the next line need not repeat.
struct ProgramState {
    enum class Motion { Unknown, Rapid, Feed };
    Motion motion = Motion::Unknown;
    bool feedWritten = false;
    bool placed = false;  ///< whether the position is known (after the first G0)
    Milli x = 0;
    Milli y = 0;
    Milli s = 0;

    bool operator==(const ProgramState&) const = default;
};

/// Turns moves into program lines with GRBL's modal state (motion mode, S, F written only when
/// they change) and measures them. Without a text buffer it only measures. A builder may take
/// up a program where another one left it (`start`), so that lines can be made apart.
class ProgramBuilder {
  public:
    /// `feed`: F in thousandths of mm/min.
    ProgramBuilder(TextBuffer* text, Milli feed, const ProgramState& start = {});

    /// A line as it stands ("G21 G90", "; a comment"); the line end is added.
    void Line(std::string_view line);
    /// G0 to (x, y); words for what does not change are left out, except on the first move
    /// (where the head is is not known then) and when `bothWords` is set.
    void Rapid(const Number& x, const Number& y, bool bothWords = false);
    /// G1 along the current line to x with S = s (thousandths). Moves along a line go one way,
    /// from one G0 to the next: the extent is measured at their ends.
    void Feed(const Number& x, const Number& s);
    /// The S that a line written by Line() has set.
    void SetSpindle(Milli s) { state_.s = s; }

    const ProgramState& State() const { return state_; }
    /// The moves so far, the current line closed.
    const MoveMeasure& Measure();

  private:
    /// The extents of the line that ends here.
    void CloseLine();

    TextBuffer* text_;
    Milli feed_;
    ProgramState state_;
    MoveMeasure measure_;
    /// The X the burns of the current line reach (while burnedLine_).
    Milli burnFrom_ = 0;
    Milli burnTo_ = 0;
    bool burnedLine_ = false;
};

}  // namespace halvorn
