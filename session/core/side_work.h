#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace halvorn {

/// Work that runs beside a session's operations, each piece on a thread of its own: the quality
/// readout after Final Process, the steps of the calibration dialog. Threaded (made with a
/// `post`): a piece runs on its own thread and its completion (and every progress report) is
/// handed to the interface thread through `post`. Inline (made without): a piece and its
/// completion run at once on the calling thread, as a program without an event loop and the
/// tests of the operations need.
///
/// A piece reads only what its closure holds (copies, never the session) and gives its result
/// to its completion, which runs on the interface thread. Pieces never share state with each
/// other. The object is used from the interface thread only.
class SideWork {
  public:
    /// Runs a function on the interface thread some time later (never at once on the calling
    /// thread). Callable from any thread while the SideWork lives.
    using Post = std::function<void(std::function<void()>)>;
    /// Receives percentages on the piece's thread.
    using Progress = std::function<void(int percent)>;

    /// Inline.
    SideWork() = default;
    /// Threaded; completions and progress go through `post`.
    explicit SideWork(Post post);
    /// Asks every running piece to stop and waits for their threads to end; completions not
    /// yet run are dropped.
    ~SideWork();
    SideWork(const SideWork&) = delete;
    SideWork& operator=(const SideWork&) = delete;

    bool Inline() const { return !post_; }
    /// Pieces started whose completion has not run yet.
    int Running() const { return static_cast<int>(threads_.size()); }

    /// Starts `work`. `done` then receives its result on the interface thread, `progress` (on
    /// the interface thread too) the percentages the piece reports. The returned source asks the
    /// piece to stop: the piece sees it in its token, and its completion still runs with what
    /// it returned.
    template <typename Result>
    std::stop_source Start(std::function<Result(std::stop_token, const Progress&)> work,
                           std::function<void(Result)> done,
                           std::function<void(int)> progress = {}) {
        std::stop_source stop;
        if (Inline()) {
            const Progress report = std::move(progress);
            done(work(stop.get_token(), report));
            return stop;
        }
        const std::uint64_t id = ++lastId_;
        Progress report = Posting(std::move(progress));
        auto body = [this, alive = std::weak_ptr<int>(alive_), id, work = std::move(work),
                     done = std::move(done), report = std::move(report)](std::stop_token token) {
            auto result = std::make_shared<Result>(work(token, report));
            Finish(alive, id, [done, result] { done(std::move(*result)); });
        };
        threads_.push_back({id, std::jthread(std::move(body))});
        return threads_.back().thread.get_stop_source();
    }

  private:
    /// Hands `done` to the interface thread, where the piece's thread is joined first; called
    /// on the piece's thread.
    void Finish(const std::weak_ptr<int>& alive, std::uint64_t id, std::function<void()> done);
    Progress Posting(std::function<void(int)> progress);

    struct Piece {
        std::uint64_t id = 0;
        std::jthread thread;
    };

    Post post_;
    std::vector<Piece> threads_;
    std::uint64_t lastId_ = 0;
    /// Gone with the object: posted functions look at it on the interface thread.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace halvorn
