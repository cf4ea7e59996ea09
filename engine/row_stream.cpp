/*
 * Supplies input rows from a pixel buffer or an open stream, with null for failure.
 */
#include "engine/row_stream.h"

namespace halvorn {

const std::uint8_t* RecordRowSource::Fetch(int r) {
    // With Height() 4, rows 0 to 3 pass and 4 gives null.
    if (r < 0 || r >= record_.Height() || !record_.HasPixels())
        return nullptr;
    return record_.Row(r);
}

const std::uint8_t* StreamRowSource::Fetch(int r) {
    return record_.ReadRow(r, row_.data()) ? row_.data() : nullptr;
}

}  // namespace halvorn
