#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "gcode/engraving_view.h"
#include "gcode/gcode_settings.h"

namespace halvorn {

/*
 * Raster G-code for GRBL 1.1 in laser mode ($32=1).
 *
 * Geometry. Image row y (0 = top, as shown, flips applied) is the scan line at
 * Y = (height - 1 - y) x pitchY; pixel x covers X from x x pitchX to (x + 1) x pitchX, the
 * pitch being 25.4 / resolution mm. The image is the rectangle [0, width x pitchX] x
 * [0, height x pitchY]; the origin (X0 Y0) is its lower-left corner, its upper-left corner
 * (Y from -height x pitchY to 0) or its centre. Lines are burned from the bottom row up.
 *
 * Moves. A line without a burned pixel is skipped. Each line is entered with G0 at its first
 * burn less the overscan and runs with G1 at F: S0 across the overscan, one G1 per run of pixels
 * of equal S (never a word per pixel), S0 across the gaps between runs (or, for gaps longer than
 * the rapid-gap setting, S0 across the overscan, G0 and S0 across the overscan again), S0
 * across the overscan after the last burn. Bidirectional scans run every other burned line
 * right to left, shifted by the scan offset.
 *
 * Power. S for full power is powerPercent / 100 x maxS (inside a power area, that area's
 * powerPercent); a black pixel of the 1-bit image is burned with it. A pixel of the 8-bit image
 * gets that S x (255 - value) / 255, and none when this is below minS. S is written in steps of at
 * most maxS / 1000 (whole numbers for maxS >= 1000), F = speedPercent / 100 x the machine's maximum
 * speed, neither above the machine's values.
 *
 * Text. Only G0 G1 G21 G90 M3 M4 M5 M8 M9 S F X Y and ";" comments, numbers with at most three
 * decimals (trailing zeros dropped), modal words only when they change, lines of at most 70
 * characters, "\n" line ends. Moves carry no spaces: every byte goes over the machine's serial
 * line. Comments hold printable ASCII only and never GRBL's real-time characters "!", "?", "~".
 * The file starts with comments on what made it, "G21 G90" and "M4 S0" (or "M3 S0"), ends with
 * "M5" and "G0X0Y0", then a comment with its size per megapixel.
 */

/// The head's path on one axis pair, in mm.
struct GcodeExtent {
    bool empty = true;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;

    double Width() const { return empty ? 0.0 : maxX - minX; }
    double Height() const { return empty ? 0.0 : maxY - minY; }
};

/// What the program does, measured on the moves as written.
struct GcodeEstimate {
    /// G1 moves at F plus G0 moves at the rapid rate (straight, without acceleration), the
    /// head starting at the origin.
    double seconds = 0.0;
    double feedMm = 0.0;   ///< length of the G1 moves, burning or not
    double burnMm = 0.0;   ///< of which burning
    double rapidMm = 0.0;  ///< length of the G0 moves
    std::uint64_t burnMoves = 0;
    GcodeExtent head;         ///< every point the head passes, the origin included
    GcodeExtent burn;         ///< the burning moves; empty when nothing is burned
    std::uint64_t lines = 0;  ///< of the text; 0 from EstimateGcode
    std::uint64_t bytes = 0;
    double megapixels = 0.0;  ///< of the image

    double BytesPerMegapixel() const { return megapixels > 0.0 ? bytes / megapixels : 0.0; }
};

/// A rectangle of the image burned at a power of its own (the rows of a test card): pixels
/// [x, x + width) of rows [y, y + height) of the image as the view holds it, row 0 its top row
/// before the flips (the area goes with its pixels when the image is flipped). Its power takes
/// the place of the job's for the pixels inside it, by the same rules; the parts outside the
/// image are ignored.
struct GcodePowerArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double powerPercent = 0.0;  ///< 0..100 (clamped)

    bool operator==(const GcodePowerArea&) const = default;
};

/// Everything one program is made from.
struct GcodeJob {
    EngravingView image;
    double dpiX = 0.0;  ///< the image's resolution, dots per inch (0 < dpi <= kMaxGcodeDpi)
    double dpiY = 0.0;
    double powerPercent = 0.0;     ///< 0..100 (clamped)
    double speedPercent = 0.0;     ///< 0..100 (clamped); 0 gives no program
    double maxFeedMmPerMin = 0.0;  ///< the machine's maximum speed
    GcodeSettings settings;
    /// Areas burned at powers of their own; where areas overlap, the last one listed counts.
    /// Each is named in the file's opening comments.
    std::vector<GcodePowerArea> powerAreas;
    /// Comment lines on what made the file (program, photo, material, machine, date), each cut
    /// to the line length.
    std::vector<std::string> notes;
};

/// Finer pitches than 0.002 mm would not survive three decimals.
inline constexpr double kMaxGcodeDpi = 12700.0;

enum class GcodeError {
    None,
    NoImage,      ///< the view holds no image
    Resolution,   ///< a resolution not above 0 or above kMaxGcodeDpi
    NoFeed,       ///< F would be 0: speed or the machine's maximum speed is 0
    Settings,     ///< CheckGcodeSettings refused them; detail says why
    WriteFailed,  ///< the output did not take every byte; detail names it
};

struct GcodeResult {
    GcodeError error = GcodeError::None;
    std::string detail;
    GcodeEstimate estimate;
    /// WriteFailed on a file: the system's words for why ("No space left on device"), or
    /// that the path is no regular file; empty when neither is known.
    std::string reason;

    bool Ok() const { return error == GcodeError::None; }
    explicit operator bool() const { return Ok(); }
    /// The text number of the message for the user (gcode_texts.h), 0 for success.
    int MessageText() const;
};

/// Where the text goes, in pieces of up to about a megabyte.
class GcodeSink {
  public:
    virtual ~GcodeSink() = default;
    /// False when the bytes were not all taken; the writer then stops.
    virtual bool Write(std::string_view bytes) = 0;
};

/// Writes the job's program to `sink` as it is made: memory use does not grow with the file.
GcodeResult WriteGcode(const GcodeJob& job, GcodeSink& sink);

/// The same program to a stream (the standard output); fails when the stream goes bad.
GcodeResult WriteGcode(const GcodeJob& job, std::ostream& out);

/// The same program into a file that replaces `path` only when complete (AtomicFileWriter);
/// on failure an existing file is exactly as it was.
GcodeResult WriteGcodeFile(const GcodeJob& job, const std::string& path);

/// The estimate of the same program without making its text (lines and bytes 0): for showing
/// the job time before anything is written.
GcodeResult EstimateGcode(const GcodeJob& job);

/// The comment text for a G-code line: printable ASCII, every other character (a UTF-8
/// sequence counts as one) and GRBL's real-time characters "!", "?", "~" replaced by "_", cut
/// to `limit` characters.
std::string CommentText(std::string_view text, std::size_t limit);

}  // namespace halvorn
