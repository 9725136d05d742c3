/*
 * Tests the atomic writer, both writeFileAtomic and the AtomicFile object. The writer writes to a
 * temporary beside the target and replaces the target whole on commit. The cases check that
 * permissions survive the replacement and that links are followed unless Options.replaceLink is
 * set. They also check that abandoned or failing writes leave the old file and no temporary, that
 * stale temporaries of dead writers are swept, and that a 40 MiB write lands byte for byte or
 * fails with the device's reason. Every test runs in the EnvTest scratch folder, and namesIn lists
 * a folder to prove no leftovers remain.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "support/system_fixtures.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using drtest::EnvTest;

namespace {

// Sorted so comparisons with expected listings do not depend on the order the directory yields
// entries.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(EnvTest, AtomicWriteReplacesWholeAndKeepsThePermissions) {
    env.write("a.txt", "old");
    ::chmod(env.path("a.txt").c_str(), 0640);
    std::string why;
    ASSERT_TRUE(dr::writeFileAtomic(env.path("a.txt"), "new contents", &why)) << why;
    EXPECT_EQ(env.read("a.txt"), "new contents");
    struct stat st{};
    ASSERT_EQ(::stat(env.path("a.txt").c_str(), &st), 0);
    // The 0640 set above must carry over, although the target is now a new file put in place of
    // the old one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(env.folder()), (std::vector<std::string>{"a.txt"}));
}

TEST_F(EnvTest, AtomicWriteGoesThroughALinkToItsRealFile) {
    env.write("real/list.DR", "old");
    fs::create_symlink(env.path("real/list.DR"), env.path("link.DR"));
    // Without options the link is resolved: the link stays a link, and the temporary is made in
    // real/, whose listing is then checked to hold only the target.
    ASSERT_TRUE(dr::writeFileAtomic(env.path("link.DR"), "new"));
    EXPECT_TRUE(fs::is_symlink(env.path("link.DR")));
    EXPECT_EQ(env.read("real/list.DR"), "new");
    EXPECT_EQ(namesIn(env.path("real")), (std::vector<std::string>{"list.DR"}));
}

TEST_F(EnvTest, AtomicWriteCanReplaceALinkInsteadOfFollowingIt) {
    env.write("other/theirs.txt", "not ours");
    ::chmod(env.path("other/theirs.txt").c_str(), 0600);
    fs::create_symlink(env.path("other/theirs.txt"), env.path("page.htm"));
    // A dangling link is included to show replaceLink does not need the link's target to exist.
    fs::create_symlink(env.path("other/none.txt"), env.path("dangling.htm"));
    dr::AtomicFile::Options o;
    o.replaceLink = true;
    for (const char* name : {"page.htm", "dangling.htm"}) {
        std::string why;
        ASSERT_TRUE(dr::writeFileAtomic(env.path(name), "ours", &why, o)) << why;
        EXPECT_FALSE(fs::is_symlink(env.path(name))) << name;
        EXPECT_EQ(env.read(name), "ours");
        struct stat st{};
        ASSERT_EQ(::stat(env.path(name).c_str(), &st), 0);
        EXPECT_NE(st.st_mode & 0777, 0777u) << name; // not the link's own bits
    }
    // The file the first link pointed at keeps its contents, and no temporary was left beside it.
    EXPECT_EQ(env.read("other/theirs.txt"), "not ours");
    EXPECT_EQ(namesIn(env.path("other")), (std::vector<std::string>{"theirs.txt"}));
}

TEST_F(EnvTest, AFailedOrAbandonedWriteLeavesTheTargetAndNoTemporaryFile) {
    env.write("keep.txt", "precious");
    {
        // open alone makes the temporary; the target changes only on commit.
        dr::AtomicFile f;
        ASSERT_TRUE(f.open(env.path("keep.txt")));
        f.write("half");
        // Going out of scope without commit abandons the write.
    }
    EXPECT_EQ(env.read("keep.txt"), "precious");
    EXPECT_EQ(namesIn(env.folder()), (std::vector<std::string>{"keep.txt"}));

    // A target that is a folder cannot be replaced: the reason is told.
    env.mkdir("folder");
    std::string why;
    EXPECT_FALSE(dr::writeFileAtomic(env.path("folder"), "x", &why));
    // The reason is matched on a fixed phrase here; for the missing folder below, it is matched on
    // the strerror text of ENOENT.
    EXPECT_NE(why.find("cannot replace the file"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_directory(env.path("folder")));
    EXPECT_EQ(namesIn(env.folder()), (std::vector<std::string>{"folder", "keep.txt"}));

    // A folder that does not exist: nothing is made.
    EXPECT_FALSE(dr::writeFileAtomic(env.path("none/x.txt"), "x", &why));
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

TEST_F(EnvTest, LeftoversOfAKilledWriterAreRemovedByTheNextWriteOfTheSameFile) {
    // A pid that cannot be running: above the kernel's limit.
    const std::string dead = ".list.DR.drtmp.99999999.0";
    env.write(dead, std::string(1000, 'x'));
    // The parent's pid names a writer that is still running, so its temporary must survive; the
    // name is a dot, the target name, .drtmp., the pid and a final number.
    const std::string alive = ".list.DR.drtmp." + std::to_string(::getppid()) + ".0";
    env.write(alive, "someone else is writing");
    // A temporary of another target, and one whose pid part is not a number, do not belong to
    // list.DR and must both be kept.
    env.write(".other.DR.drtmp.99999999.0", "not ours");
    env.write(".list.DR.drtmp.notapid.0", "not a temp of ours");
    ASSERT_TRUE(dr::writeFileAtomic(env.path("list.DR"), "list"));
    EXPECT_FALSE(env.exists(dead));
    EXPECT_TRUE(env.exists(alive));
    EXPECT_TRUE(env.exists(".other.DR.drtmp.99999999.0"));
    EXPECT_TRUE(env.exists(".list.DR.drtmp.notapid.0"));
    // isAtomicTempOf judges names only; the target's own name is not one of its temporaries.
    EXPECT_TRUE(dr::isAtomicTempOf("list.DR", dead));
    EXPECT_FALSE(dr::isAtomicTempOf("list.DR", "list.DR"));
}

// A large file is handed to the disk while it is still being written: what
// lands is exactly what was written, and a file system that fills up midway
// fails the write with its reason and keeps the old file.
TEST_F(EnvTest, ALargeWriteLandsWholeOrNotAtAll) {
    std::string big;
    // Each record is a number, a separator byte, 0 to 96 x's and CR LF; records are added until
    // the text reaches 40 MiB (40 << 20 bytes).
    for (int i = 0; big.size() < (size_t(40) << 20); ++i)
        big += "record " + std::to_string(i) + "\x1f" + std::string(size_t(i % 97), 'x') + "\r\n";
    auto writeBig = [&](const std::string& path, std::string& why) {
        dr::AtomicFile f;
        if (!f.open(path)) return false;
        // Pieces through the buffer, and one too large for it.
        const size_t directFrom = size_t(9) << 20, directTo = size_t(13) << 20;
        f.write(std::string_view(big).substr(0, directFrom));
        f.write(std::string_view(big).substr(directFrom, directTo - directFrom));
        for (size_t at = directTo; at < big.size(); at += 1000) f.write(std::string_view(big).substr(at, 1000));
        const bool ok = f.commit();
        why = f.error();
        return ok;
    };
    env.write("list.DR", "old list");
    std::string why;
    ASSERT_TRUE(writeBig(env.path("list.DR"), why)) << why;
    // EXPECT_TRUE on == keeps a failure from printing two 40 MiB strings.
    EXPECT_TRUE(env.read("list.DR") == big);
    EXPECT_EQ(namesIn(env.folder()), (std::vector<std::string>{"list.DR"}));

    // Everything below needs a private mount of its own.
    NEED_PRIVATE_MOUNTS();
    env.mkdir("small");
    // A 20 MB tmpfs is smaller than the 40 MiB text, so the write runs out of space partway
    // through.
    auto small = drtest::ScopedMount::tmpfs(env.path("small"), "20m");
    ASSERT_TRUE(small.ok()) << small.error();
    env.write("small/list.DR", "old list");
    EXPECT_FALSE(writeBig(env.path("small/list.DR"), why));
    // The reason is the write prefix with the strerror text of ENOSPC; the old contents and the
    // folder listing stay as they were.
    EXPECT_EQ(why, "write failed: No space left on device");
    EXPECT_EQ(env.read("small/list.DR"), "old list");
    EXPECT_EQ(namesIn(env.path("small")), (std::vector<std::string>{"list.DR"}));
}
