#include "shell/dialogs/about_animation.h"

namespace halvorn {

AboutAnimation::AboutAnimation(std::function<int()> random) : random_(std::move(random)) {}

bool AboutAnimation::Tick(int width, int height) {
    if (!running_ || finished_)
        return false;
    x_ += dx_ * kHeadStep;
    if (x_ > width) {
        x_ = width;
        dx_ = -1;
    }
    if (x_ < 0) {
        x_ = 0;
        dx_ = 1;
    }
    ++y_;
    if (y_ >= height) {
        y_ = height;
        finished_ = true;
        x_ = width / 2;
        return true;
    }
    return false;
}

void AboutAnimation::Rest() {
    finished_ = false;
    y_ = 0;
}

bool AboutAnimation::Click(int height) {
    if (finished_ || (!running_ && y_ >= height)) {
        running_ = true;
        finished_ = false;
        y_ = 0;
        return true;
    }
    running_ = !running_;
    return false;
}

int AboutAnimation::SourceRows(int pictureHeight, int height) const {
    const int h = height == 0 ? 1 : height;
    return static_cast<int>(static_cast<long long>(y_) * pictureHeight / h);
}

bool AboutAnimation::BeamVisible(int height) const {
    return running_ && !finished_ && y_ > kBeamTop && y_ >= height * 20 / 100 &&
           y_ <= height * 80 / 100;
}

std::vector<AboutAnimation::Spark> AboutAnimation::Sparks() const {
    std::vector<Spark> sparks;
    for (int i = 0; i < kSparks; ++i) {
        const int r1 = random_();
        const int r2 = random_();
        sparks.push_back({r1 % 15 - 7, -(r2 % 10) - 2});
    }
    return sparks;
}

}  // namespace halvorn
