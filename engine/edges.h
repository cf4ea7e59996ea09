#pragma once

#include "engine/bitmap_record.h"
#include "engine/row_stream.h"

namespace halvorn {

/// What the edge stage reads of a run's settings.
struct EdgeArguments {
    int box = 0;          ///< n, the side of the box: odd, at least 3 for the stage to run
    float factor = 0.0f;  ///< s, the strength of the mask
};

/// Band of rows whose sums feed output row y of the box filter: rows y − k .. y + k with
/// k = min(n ÷ 2, y, height − 1 − y), so the first and last rows use shorter, still centred
/// bands (areas n, 3n, 5n, …) and the middle rows the full n × n box.
int EdgeBandHalf(int y, int height, int n);

/// True when the box filter applies to an image of this size: at least n columns and n rows.
/// Smaller images pass through the stage unchanged.
bool EdgesApply(int width, int height, int n);

/// Box unsharp mask of output rows [rows.first, rows.last) of an 8-bit image, with n = args.box
/// and s = args.factor.
///
/// For pixel p with box sum v over area a (integers, see EdgeBandHalf; columns nearer than
/// n ÷ 2 to the left or right edge take the nearest full window of n pixels), the output is
/// r = (p − v ÷ a) × s + p in single precision, clamped to [0, 255] and rounded half to even.
/// `n` odd ≥ 3. Images narrower or shorter than n are copied unchanged.
///
/// Reads every input row it needs from `in` (the output row's own row and the rows entering
/// and leaving the band) and writes each output row once, in increasing order, through `out`;
/// only the first `width` bytes of an output row are written. Working storage is one row of
/// column sums and one row of box sums; the cost per pixel does not depend on n.
/// Bands are independent: splitting [0, height) into ranges gives identical bytes.
/// False when n is not odd ≥ 3, the range is outside the image, or a row fetch or commit fails.
bool EnhanceEdgesRows(RowSource& in, RowSink& out, int width, int height, const EdgeArguments& args,
                      RowRange rows);

/// The edge stage on a record in memory: `output` gets the input's layout (CopyLayout, same
/// size, resolution and gray palette) and the enhanced rows; padding bytes are zero. Runs in
/// bands of rows (at least n each) on the engine's threads.
/// False when the input is not 8 bits per pixel with pixels, or for an invalid n.
bool EnhanceEdges(const BitmapRecord& input, BitmapRecord& output, const EdgeArguments& args);

}  // namespace halvorn
