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

/// The text of a program, gathered in a buffer of about a megabyte that goes to the sink
/// whenever it fills.
class TextBuffer {
  public:
    explicit TextBuffer(GcodeSink& sink);
    /// Room for `bytes` more characters (flushing first when needed); write them, then End().
    char* Begin(std::size_t bytes);
    /// The characters up to `end` belong to the text; counts a line when the last is "\n".
    void End(char* end);
    /// Everything gathered to the sink; false once any write failed.
    bool Flush();
    bool Ok() const { return ok_; }
    std::uint64_t Bytes() const { return bytes_; }
    std::uint64_t Lines() const { return lines_; }

  private:
    GcodeSink& sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t lines_ = 0;
    bool ok_ = true;
};

/// Turns moves into program lines with GRBL's modal state (motion mode, S, F written only when
/// they change) and measures them. Without a text buffer it only measures.
class ProgramBuilder {
  public:
    /// `feed`: F in thousandths of mm/min; `rapidRate`: mm/min of the G0 moves.
    ProgramBuilder(TextBuffer* text, Milli feed, double rapidRate);

    /// A line as it stands ("G21 G90", "; a comment"); the line end is added.
    void Line(std::string_view line);
    /// G0 to (x, y); words for what does not change are left out, except on the first move
    /// (where the head is is not known then) and when `bothWords` is set.
    void Rapid(Milli x, Milli y, bool bothWords = false);
    /// G1 along the current line to x with S = s (thousandths).
    void Feed(Milli x, Milli s);
    /// The S that a line written by Line() has set.
    void SetSpindle(Milli s) { s_ = s; }

    const GcodeEstimate& Estimate();

  private:
    enum class Motion { Unknown, Rapid, Feed };
    /// A box of positions in thousandths of a mm.
    struct Box {
        bool empty = true;
        Milli minX = 0, maxX = 0, minY = 0, maxY = 0;
        void Add(Milli x, Milli y);
        GcodeExtent Extent() const;
    };

    TextBuffer* text_;
    Milli feed_;
    double rapidRate_;
    Motion motion_ = Motion::Unknown;
    bool feedWritten_ = false;
    bool placed_ = false;  ///< whether the position is known (after the first G0)
    Milli x_ = 0;
    Milli y_ = 0;
    Milli s_ = 0;
    Milli feedLength_ = 0;
    Milli burnLength_ = 0;
    std::uint64_t burnMoves_ = 0;
    double rapidLength_ = 0.0;  ///< mm
    Box head_;
    Box burn_;
    GcodeEstimate estimate_;
};

}  // namespace halvorn
