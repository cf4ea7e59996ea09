#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "session/core/session_work.h"

namespace halvorn {

/// Where a session's heavy work runs. Threaded: on a thread of its own, one piece after another
/// in the order started, each piece's completion (and progress, and anything it shows early)
/// handed back to the session's thread through `post`. Inline (no `post`): each piece and its
/// completion run at once on the calling thread, as a program without an event loop (and the
/// tests of the operations) needs.
///
/// A piece reads only what its closure holds (copies and shared buffers that never change) and
/// reaches the session only through what it posts. Completions and posts run on the session's
/// thread, never after the worker is gone.
class SessionWorker {
  public:
    /// Runs a function on the session's thread some time later. Callable from any thread; the
    /// function may be dropped when the receiver is gone.
    using Post = std::function<void(std::function<void()>)>;

    /// Inline.
    SessionWorker() = default;
    /// Threaded; completions go through `post`.
    explicit SessionWorker(Post post);
    /// Asks the running piece to stop, drops the waiting ones and waits for the thread to end.
    /// Completions not yet run are dropped.
    ~SessionWorker();
    SessionWorker(const SessionWorker&) = delete;
    SessionWorker& operator=(const SessionWorker&) = delete;

    bool Inline() const { return !post_; }

    /// What a piece is given: its context (stop request; progress reported through `post`),
    /// and Show, which runs a function on the session's thread before the piece ends (inline:
    /// at once).
    struct Piece {
        WorkContext context;
        std::function<void(std::function<void()>)> show;
    };

    /// Starts `work`; `done` receives its result on the session's thread, `progress` the
    /// percentages it reports. Stopping `stop` asks the piece to stop (it still completes).
    template <typename Result>
    void Start(std::stop_source stop, std::function<Result(const Piece&)> work,
               std::function<void(Result)> done, std::function<void(int)> progress = {}) {
        if (Inline()) {
            Piece piece{{stop.get_token(), std::move(progress)},
                        [](std::function<void()> f) { f(); }};
            done(work(piece));
            return;
        }
        Piece piece{{stop.get_token(), Posting(std::move(progress))}, Showing()};
        Enqueue(std::move(stop),
                [this, piece = std::move(piece), work = std::move(work), done = std::move(done)]() {
                    auto result = std::make_shared<Result>(work(piece));
                    PostIfAlive([done, result] { done(std::move(*result)); });
                });
    }

  private:
    void Enqueue(std::stop_source stop, std::function<void()> task);
    void Run(std::stop_token stop);
    /// Runs `f` through post_ unless the worker is gone by then.
    void PostIfAlive(std::function<void()> f);
    ProgressCallback Posting(std::function<void(int)> progress);
    std::function<void(std::function<void()>)> Showing();

    struct Task {
        std::stop_source stop;
        std::function<void()> run;
    };

    Post post_;
    /// Gone with the worker: posted functions look at `weak_` on the session's thread.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    const std::weak_ptr<int> weak_ = alive_;
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<Task> tasks_;
    std::stop_source running_;  ///< the piece on the thread now
    std::jthread thread_;
};

}  // namespace halvorn
