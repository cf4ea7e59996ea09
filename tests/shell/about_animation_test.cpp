#include <gtest/gtest.h>

#include "shell/dialogs/about_animation.h"

namespace halvorn {
namespace {

int Fixed() {
    return 23;
}

TEST(AboutAnimation, HeadBouncesBetweenTheEdges) {
    AboutAnimation a(Fixed);
    const int width = 20;
    std::vector<int> xs;
    for (int i = 0; i < 8; ++i) {
        a.Tick(width, 1000);
        xs.push_back(a.HeadX());
    }
    // 6, 12, 18, then past the right edge: held there and turned; back down to 0 and turned.
    EXPECT_EQ(xs, (std::vector<int>{6, 12, 18, 20, 14, 8, 2, 0}));
    a.Tick(width, 1000);
    EXPECT_EQ(a.HeadX(), 6);
    EXPECT_EQ(a.ScanY(), 9);
}

TEST(AboutAnimation, FinishesAtTheBottomAndRestsThenStartsAgain) {
    AboutAnimation a(Fixed);
    int finishedAt = -1;
    for (int i = 1; i <= 60 && finishedAt < 0; ++i)
        if (a.Tick(100, 50))
            finishedAt = i;
    EXPECT_EQ(finishedAt, 50);
    EXPECT_TRUE(a.Finished());
    EXPECT_EQ(a.ScanY(), 50);
    EXPECT_EQ(a.HeadX(), 50);
    EXPECT_FALSE(a.Tick(100, 50));  // nothing moves while it rests
    EXPECT_EQ(a.ScanY(), 50);
    a.Rest();
    EXPECT_FALSE(a.Finished());
    EXPECT_EQ(a.ScanY(), 0);
    a.Tick(100, 50);
    EXPECT_EQ(a.ScanY(), 1);
}

TEST(AboutAnimation, ClicksPauseResumeAndRestart) {
    AboutAnimation a(Fixed);
    for (int i = 0; i < 10; ++i)
        a.Tick(100, 50);
    EXPECT_FALSE(a.Click(50));  // pause
    EXPECT_FALSE(a.Running());
    a.Tick(100, 50);
    EXPECT_EQ(a.ScanY(), 10);
    EXPECT_FALSE(a.Click(50));  // resume
    a.Tick(100, 50);
    EXPECT_EQ(a.ScanY(), 11);
    while (!a.Tick(100, 50)) {
    }
    EXPECT_TRUE(a.Click(50));  // a finished picture starts again at once
    EXPECT_TRUE(a.Running());
    EXPECT_FALSE(a.Finished());
    EXPECT_EQ(a.ScanY(), 0);
}

TEST(AboutAnimation, BeamOnlyInTheMiddleOfThePicture) {
    AboutAnimation a(Fixed);
    const int height = 389;  // 20 % = 77, 80 % = 311
    std::vector<int> visible;
    for (int y = 1; y <= height; ++y) {
        a.Tick(260, height);
        if (a.BeamVisible(height))
            visible.push_back(y);
    }
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front(), 77);
    EXPECT_EQ(visible.back(), 311);
    EXPECT_EQ(visible.size(), 311u - 77u + 1u);
}

TEST(AboutAnimation, SourceRowsAndSparks) {
    AboutAnimation a(Fixed);
    for (int i = 0; i < 100; ++i)
        a.Tick(260, 240);
    EXPECT_EQ(a.SourceRows(389, 240), 100 * 389 / 240);
    EXPECT_EQ(a.SourceRows(389, 0), 100 * 389);
    const auto sparks = a.Sparks();
    ASSERT_EQ(sparks.size(), 4u);
    EXPECT_EQ(sparks[0].dx, 23 % 15 - 7);
    EXPECT_EQ(sparks[0].dy, -(23 % 10) - 2);
}

}  // namespace
}  // namespace halvorn
