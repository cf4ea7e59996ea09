#include "session/core/parameter_update.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(ParameterUpdateTest, MidtoneIsWorkedOutBeforeTheNewWhiteIsStored) {
    struct Case {
        const char* name;
        double black;
        double white;
        float gamma;
    };
    for (const Case& c :
         {Case{"white_raised", 10.0, 250.0, 1.0f}, Case{"white_lowered", 10.0, 120.0, 1.0f},
          Case{"black_and_white_moved", 30.7, 180.9, 2.2f},
          Case{"white_kept", 20.0, 200.0, 0.5f}}) {
        SCOPED_TRACE(c.name);
        ProcessParameters p;
        p.black = 0;
        p.white = 200;
        p.midtone = -1;
        ParameterUpdate u = UpdateFromParameters(p);
        u.black = c.black;
        u.white = c.white;
        u.gamma = c.gamma;
        ApplyParameterUpdate(u, p);
        const auto black = static_cast<std::int32_t>(c.black);
        EXPECT_EQ(p.black, black);
        EXPECT_EQ(p.white, static_cast<std::int32_t>(c.white));
        EXPECT_EQ(p.gamma, c.gamma);
        // The new black and gamma with the white the record held before the update.
        EXPECT_EQ(p.midtone, MidtoneOnCommit(black, 200, c.gamma));
    }
}

}  // namespace
}  // namespace halvorn
