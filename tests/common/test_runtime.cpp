#include <gtest/gtest.h>

#include "common/runtime.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace {

TEST(SiblingProgram, BesideTheExecutableElseInTheProgramFolder) {
    drtest::TestEnv env;
    // An executable that lives in its own folder, apart from the program folder.
    drtest::FakePlatform plat;
    env.mkdir("bin");
    plat.exePath = env.path("bin/dirroll");
    drtest::writeFile(plat.exePath, "");

    EXPECT_EQ(dr::siblingProgram("dr-client"), env.path("dr-client")) << "none beside it";
    drtest::writeFile(env.path("bin/dr-client"), "");
    EXPECT_EQ(dr::siblingProgram("dr-client"), env.path("bin/dr-client"));
    env.mkdir("bin/dr-server");
    EXPECT_EQ(dr::siblingProgram("dr-server"), env.path("dr-server")) << "a folder is no program";
}

} // namespace
