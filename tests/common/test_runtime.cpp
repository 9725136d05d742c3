/*
 * Checks how siblingProgram finds a companion program and how ensureProgramFolder creates the
 * program folder. SearchPath points PATH at a test folder for one scope, so no real install is
 * found.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "common/runtime.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

namespace {


// PATH for one scope.
class SearchPath {
public:
    // Keeps the current PATH, if set, so the destructor can restore it.
    explicit SearchPath(const std::string& value) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~SearchPath() { ::setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

TEST(SiblingProgram, BesideTheExecutableElseOnTheSearchPathElseInTheProgramFolder) {
    drtest::TestEnv env;
    // An executable that lives in its own folder, apart from the program folder.
    drtest::FakePlatform plat;
    env.mkdir("bin");
    env.mkdir("path");
    SearchPath path(env.path("path"));
    plat.exePath = env.path("bin/dirroll");
    drtest::writeFile(plat.exePath, "");

    // With nothing beside the executable or on PATH, the program folder's path is returned.
    EXPECT_EQ(dr::siblingProgram("dr-client"), env.path("dr-client")) << "none beside it";
    drtest::writeFile(env.path("path/dr-client"), "");
    ::chmod(env.path("path/dr-client").c_str(), 0755);
    EXPECT_EQ(dr::siblingProgram("dr-client"), env.path("path/dr-client")) << "installed elsewhere on PATH";
    drtest::writeFile(env.path("bin/dr-client"), "");
    EXPECT_EQ(dr::siblingProgram("dr-client"), env.path("bin/dr-client"));
    env.mkdir("bin/dr-server");
    EXPECT_EQ(dr::siblingProgram("dr-server"), env.path("dr-server")) << "a folder is no program";
}

TEST(ProgramFolder, CreatedWithItsParentsOrTheReasonIsGiven) {
    drtest::TestEnv env;
    dr::rt().programFolder = env.path("new/deeper/dirroll");
    // An empty text means success, both for a new folder and for one that already exists.
    EXPECT_EQ(dr::ensureProgramFolder(), "");
    EXPECT_TRUE(drtest::isDirectory(env.path("new/deeper/dirroll")));
    EXPECT_EQ(dr::ensureProgramFolder(), "") << "an existing folder";

    // A plain file in the path makes creation fail. The text gives the wanted folder on its own
    // line, then the blocking entry followed by its reason.
    env.write("afile", "x");
    dr::rt().programFolder = env.path("afile/dirroll");
    const std::string text = dr::ensureProgramFolder();
    EXPECT_NE(text.find("The program folder cannot be created"), std::string::npos) << text;
    EXPECT_NE(text.find(env.path("afile/dirroll") + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(env.path("afile") + ": "), std::string::npos) << text;
}

} // namespace
