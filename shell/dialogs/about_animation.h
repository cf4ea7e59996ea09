#pragma once

#include <functional>
#include <vector>

namespace halvorn {

/// The About picture's animation: a laser head sweeps left and right over the picture while
/// the engraving grows one row per tick; when it has reached the bottom it rests 7 s and starts
/// again. Plain logic: the widget calls Tick every kTickMs, Rest after kRestMs when Tick asks
/// for it, Click on a mouse press, and paints from the state.
class AboutAnimation {
  public:
    static constexpr int kTickMs = 30;
    static constexpr int kRestMs = 7000;
    static constexpr int kHeadStep = 6;   ///< pixels the head moves per tick
    static constexpr int kHeadSize = 32;  ///< the head picture is kHeadSize square
    static constexpr int kBeamTop = 26;   ///< where the beam leaves the head
    static constexpr int kSparks = 4;

    /// One spark: a line from the hot spot to (x + dx, y + dy).
    struct Spark {
        int dx = 0;
        int dy = 0;
    };

    /// `random` gives the numbers of the sparks (the classic seeded generator in the program).
    explicit AboutAnimation(std::function<int()> random);

    /// One tick of the 30 ms timer for a picture of `width` x `height`. Returns true when the
    /// engraving has just finished: the caller starts the 7 s rest timer.
    bool Tick(int width, int height);
    /// The rest is over: the engraving starts again from the top.
    void Rest();
    /// A mouse press: restarts a finished engraving (the caller stops the rest timer) or
    /// pauses and resumes a running one. Returns true when it restarted.
    bool Click(int height);

    int HeadX() const { return x_; }
    int ScanY() const { return y_; }
    bool Running() const { return running_; }
    bool Finished() const { return finished_; }

    /// Rows of the engraved picture shown, for a picture of `pictureHeight` rows drawn into
    /// `height` pixels (a height of 0 counts as 1).
    int SourceRows(int pictureHeight, int height) const;

    /// Whether the beam, the hot spot and the sparks show: running, not finished, below the
    /// head and within 20 % to 80 % of the height (integer percentages, both ends included).
    bool BeamVisible(int height) const;

    /// Four sparks from the generator: dx = r1 mod 15 - 7, dy = -(r2 mod 10) - 2.
    std::vector<Spark> Sparks() const;

  private:
    std::function<int()> random_;
    int x_ = 0;
    int y_ = 0;
    int dx_ = 1;
    bool running_ = true;
    bool finished_ = false;
};

}  // namespace halvorn
