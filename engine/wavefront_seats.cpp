#include "engine/wavefront_seats.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

int WavefrontSeatPolicy::Next(const WavefrontWindow& window, int advised,
                              const std::function<double()>& idleCores) {
    const int k = std::max(1, window.seats);
    const double w = std::clamp(window.waited, 0.0, 1.0);
    int next = k;
    if (w > kShedAbove && k > 1) {
        if (grewFrom_ > 0) {
            next = std::clamp(grewFrom_, 1, k - 1);
            holdOff_ = std::min(2 * holdOff_, kMostHoldOff);
        } else {
            next = std::clamp(static_cast<int>(std::ceil(k * (1.0 - w))), 1, k - 1);
        }
        calm_ = 0;
    } else if (w < kCalmBelow) {
        if (grewFrom_ > 0)
            holdOff_ = std::max(1, holdOff_ / 2);
        // A run that seated fewer than it was told had no more workers: nothing to grow.
        if (advised <= k && ++calm_ >= holdOff_) {
            calm_ = 0;
            const double idle = idleCores();
            if (idle < 0.0)
                next = k + 1;
            else if (idle >= 1.0)
                next = k + static_cast<int>(std::min(idle, 1e6));
        }
    }
    grewFrom_ = next > k ? k : 0;
    return next;
}

}  // namespace halvorn
