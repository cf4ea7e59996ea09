/*
 * Derives a histogram's summary fields in one pass over its bins.
 */
#include "engine/histogram.h"

#include <algorithm>

namespace halvorn {

void Histogram::Refresh() {
    // Reset first, so a repeated call does not add to old sums.
    total = 0;
    largest = 0;
    for (const std::uint32_t b : bins) {
        total += b;
        largest = std::max(largest, b);
    }
}

}  // namespace halvorn
