#include "session/core/session_worker.h"

namespace halvorn {

SessionWorker::SessionWorker(Post post) : post_(std::move(post)) {
    if (post_)
        thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

SessionWorker::~SessionWorker() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        tasks_.clear();
        running_.request_stop();
    }
    thread_.request_stop();
    thread_.join();
}

void SessionWorker::Enqueue(std::stop_source stop, std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back({std::move(stop), std::move(task)});
    }
    ready_.notify_one();
}

void SessionWorker::Run(std::stop_token stop) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            if (!ready_.wait(lock, stop, [this] { return !tasks_.empty(); }))
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            running_ = task.stop;
        }
        task.run();
        // What the piece held (its request, its buffers) goes here, off the session's thread.
        task = Task{};
        const std::lock_guard lock(mutex_);
        running_ = std::stop_source(std::nostopstate);
    }
}

void SessionWorker::PostIfAlive(std::function<void()> f) {
    post_([weak = weak_, f = std::move(f)] {
        if (!weak.expired())
            f();
    });
}

ProgressCallback SessionWorker::Posting(std::function<void(int)> progress) {
    if (!progress)
        return {};
    return [post = post_, weak = weak_, progress = std::move(progress)](int percent) {
        post([weak, progress, percent] {
            if (!weak.expired())
                progress(percent);
        });
    };
}

std::function<void(std::function<void()>)> SessionWorker::Showing() {
    return [post = post_, weak = weak_](std::function<void()> f) {
        post([weak, f = std::move(f)] {
            if (!weak.expired())
                f();
        });
    };
}

}  // namespace halvorn
