#pragma once

// The interface thread of a window, turned by hand: what threaded side work posts waits here
// until the test runs it on its own thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "session/core/side_work.h"

namespace halvorn::testing {

class PostQueue {
  public:
    SideWork::Post Post() {
        return [this](std::function<void()> f) {
            const std::lock_guard lock(mutex_);
            posted_.push_back(std::move(f));
            ready_.notify_all();
        };
    }

    /// Runs everything posted so far, in order, on the calling thread; how many ran.
    int RunPosted() {
        std::deque<std::function<void()>> now;
        {
            const std::lock_guard lock(mutex_);
            now.swap(posted_);
        }
        for (auto& f : now)
            f();
        return static_cast<int>(now.size());
    }

    /// Runs what is posted until `done()` holds; false when it still does not after 60 s.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!ready_.wait_until(lock, end, [this] { return !posted_.empty(); }))
                return false;
            lock.unlock();
            RunPosted();
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace halvorn::testing
