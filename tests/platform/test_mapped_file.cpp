// The whole-file view of a list: regular files only, never blocking, at
// most the size at opening, and a file cut short under the reader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/mapped_file.h"
#include "support/system_fixtures.h"
#include "support/test_env.h"

namespace {

using drtest::EnvTest;

class MappedFileTest : public EnvTest {};

TEST_F(MappedFileTest, MappedAndReadGiveTheSameBytes) {
    std::string text;
    for (int i = 0; i < 300000; ++i) text += char('a' + i % 26);
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {{"empty", ""}, {"one byte", "x"}, {"a page and a bit", text.substr(0, 4097)}, {"large", text}};
    for (const Case& c : cases) {
        env.write("f", c.content);
        dr::MappedFile m, r;
        ASSERT_TRUE(m.open(env.path("f"))) << c.what;
        ASSERT_TRUE(r.openRead(env.path("f"))) << c.what;
        EXPECT_FALSE(r.mapped());
        EXPECT_EQ(std::string(m.data(), m.size()), c.content) << c.what;
        EXPECT_EQ(std::string(r.data(), r.size()), c.content) << c.what;
        // Letting go of a range keeps it readable.
        m.release(m.data(), m.data() + m.size());
        EXPECT_EQ(std::string(m.data(), m.size()), c.content) << c.what;
    }
}

TEST_F(MappedFileTest, OnlyRegularFilesWithoutBlocking) {
    env.mkdir("dir");
    ASSERT_EQ(::mkfifo(env.path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(env.path("dir").c_str(), env.path("link").c_str()), 0);
    for (const char* name : {"dir", "pipe", "link", "missing"}) {
        dr::MappedFile m;
        errno = 0;
        EXPECT_FALSE(m.open(env.path(name))) << name; // a pipe with no writer would block a plain open
        EXPECT_NE(errno, 0) << name;
        EXPECT_EQ(m.size(), 0u) << name;
    }
}

// A list cut short while mapped: past its new end the reader sees zeros
// where the system would end the process.
TEST_F(MappedFileTest, FileCutShortReadsZerosPastItsNewEnd) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::string text(size_t(page) * 8, 'q');
    env.write("f", text);
    dr::MappedFile m;
    ASSERT_TRUE(m.open(env.path("f")));
    ASSERT_TRUE(m.mapped());
    ASSERT_EQ(::truncate(env.path("f").c_str(), page * 2), 0);
    EXPECT_EQ(m.data()[0], 'q');
    EXPECT_EQ(m.data()[page * 2 - 1], 'q');
    EXPECT_EQ(m.data()[page * 5], '\0');
    EXPECT_EQ(m.data()[m.size() - 1], '\0');
    // Another mapping afterwards reads its file as it is.
    env.write("g", "fresh");
    dr::MappedFile g;
    ASSERT_TRUE(g.open(env.path("g")));
    EXPECT_EQ(std::string(g.data(), g.size()), "fresh");
}

} // namespace
