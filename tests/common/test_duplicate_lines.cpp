/*
 * Tests RemoveDuplicateLines, which rewrites a list file in place and keeps the first copy of each
 * line in its original order. Cases cover case-sensitive comparison and case-insensitive
 * comparison that folds only ASCII letters. They also cover mixed and missing line ends, since
 * every kept line is written with CR LF and empty lines are dropped. Other cases check progress
 * text every 23 lines, writing through a symlink with permissions kept, and refusal of pipes,
 * folders and missing paths with a reason. Each case writes its input into the EnvTest scratch
 * folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/duplicate_lines.h"
#include "support/test_env.h"

using namespace dr;

namespace {

class DuplicateLinesTest : public drtest::EnvTest {};

// Worked case: x LF, LF, CR LF, y CR, x CR LF splits on LF, CR LF and a lone CR into x, two empty
// lines, y and x; the empties and the second x go, leaving x and y each ended by CR LF.
TEST_F(DuplicateLinesTest, FirstOfEachLineKeptInPlace) {
    const struct {
        std::string in;
        bool caseSensitive;
        std::string out;
    } cases[] = {
        {"/b/\r\n/a/\r\n/b/\r\n/a/\r\n/c/\r\n", true, "/b/\r\n/a/\r\n/c/\r\n"},
        {"/A/\r\n/a/\r\n", true, "/A/\r\n/a/\r\n"},
        {"/A/\r\n/a/\r\n/b/\r\n", false, "/A/\r\n/b/\r\n"},
        {"x\n\n\r\ny\rx\r\n", true, "x\r\ny\r\n"},
        {"last without end\nlast without end", true, "last without end\r\n"},
        {"", true, ""},
        {"\xc3\x9c\r\n\xc3\xbc\r\n", false, "\xc3\x9c\r\n\xc3\xbc\r\n"}, // only ASCII letters fold
    };
    for (const auto& c : cases) {
        env.write("f.lis", c.in);
        std::string why;
        // An empty prefix and no callback ask for no progress.
        EXPECT_TRUE(RemoveDuplicateLines(env.path("f.lis"), c.caseSensitive, "", {}, &why)) << why;
        EXPECT_EQ(env.read("f.lis"), c.out) << c.in;
    }
    // No work file of a fixed name in the program folder.
    EXPECT_FALSE(env.exists("removeDuplicates.lis"));
}

TEST_F(DuplicateLinesTest, ProgressEvery23LinesWhenAsked) {
    std::string text;
    // Fifty lines over ten values, so forty are duplicates and the result is 0 to 9 once each.
    for (int i = 0; i < 50; ++i) text += std::to_string(i % 10) + "\r\n";
    env.write("f.lis", text);
    std::vector<std::string> shown;
    ASSERT_TRUE(RemoveDuplicateLines(env.path("f.lis"), true, "Getting Folder List ",
                                     [&](const std::string& s) { shown.push_back(s); }));
    // Progress comes at 0, 23 and 46 of 50; the count at 0 is shown as empty, which leaves two
    // spaces after the prefix.
    EXPECT_EQ(shown, (std::vector<std::string>{"Getting Folder List  of 50", "Getting Folder List 23 of 50",
                                               "Getting Folder List 46 of 50"}));
    EXPECT_EQ(env.read("f.lis"), "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
}

TEST_F(DuplicateLinesTest, ALinkedTargetIsWrittenThroughAndKeepsItsPermissions) {
    env.write("real/f.lis", "a\r\na\r\n");
    ::chmod(env.path("real/f.lis").c_str(), 0640);
    ASSERT_EQ(::symlink(env.path("real/f.lis").c_str(), env.path("link.lis").c_str()), 0);
    ASSERT_TRUE(RemoveDuplicateLines(env.path("link.lis"), true));
    EXPECT_EQ(env.read("real/f.lis"), "a\r\n");
    struct stat st{};
    // lstat shows the link itself was not replaced by a regular file.
    ASSERT_EQ(::lstat(env.path("link.lis").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(env.path("real/f.lis").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DuplicateLinesTest, WhatIsNoRegularFileIsLeftAloneAndReported) {
    // Opening a FIFO for reading blocks until a writer appears, so a return here shows the pipe
    // was refused without such an open.
    ASSERT_EQ(::mkfifo(env.path("pipe").c_str(), 0600), 0);
    env.mkdir("folder");
    for (const std::string name : {"pipe", "folder", "missing"}) {
        std::string why;
        EXPECT_FALSE(RemoveDuplicateLines(env.path(name), true, "", {}, &why)) << name; // and it returns: no hang
        EXPECT_FALSE(why.empty()) << name;
    }
    struct stat st{};
    ASSERT_EQ(::lstat(env.path("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The missing path is reported, not created.
    EXPECT_FALSE(env.exists("missing"));
}

} // namespace
