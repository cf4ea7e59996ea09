#include "session/core/side_work.h"

#include <algorithm>

namespace halvorn {

SideWork::SideWork(Post post) : post_(std::move(post)) {}

SideWork::~SideWork() {
    // Every thread ends here; what they posted is looked at on the interface thread, where it
    // finds `alive_` gone and does nothing.
    for (Piece& piece : threads_)
        piece.thread.request_stop();
    threads_.clear();
    alive_.reset();
}

void SideWork::Finish(const std::weak_ptr<int>& alive, std::uint64_t id,
                      std::function<void()> done) {
    post_([this, alive, id, done = std::move(done)] {
        if (!alive.lock())
            return;
        // The piece's thread has only to leave its body now.
        const auto it = std::find_if(threads_.begin(), threads_.end(),
                                     [id](const Piece& p) { return p.id == id; });
        if (it != threads_.end())
            threads_.erase(it);
        done();
    });
}

SideWork::Progress SideWork::Posting(std::function<void(int)> progress) {
    if (!progress)
        return {};
    const std::weak_ptr<int> alive = alive_;
    return [this, alive, progress = std::move(progress)](int percent) {
        post_([alive, progress, percent] {
            if (alive.lock())
                progress(percent);
        });
    };
}

}  // namespace halvorn
