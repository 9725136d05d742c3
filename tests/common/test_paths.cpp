/*
 * Tests the path helpers: the write probe of CheckFolderWritable, special folders, the folder
 * walks and scans that fill lists, extension lookup in any case, and file sizes. Most tests build
 * real files, links and pipes in the EnvTest folder with POSIX calls. Where a case needs an
 * unreadable folder, a repeated mount or a slow listing, FakePlatform stat and list hooks wrap
 * fake.real(). Boxes and the log are checked through env.host and log().
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "common/format.h"
#include "common/listrules.h"
#include "common/paths.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

using namespace dr;
using drtest::EnvTest;

namespace {

class PathsTest : public EnvTest {
protected:
    std::string log() const { return env.read("dirroll.log"); }
};

// Sorted, so the comparisons do not depend on the order in which the directory lists its entries.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PathsTest, WritableFolderGainsASeparatorAndKeepsOnlyTheUsersFiles) {
    env.mkdir("data");
    // The user's own files, one of them bearing the old fixed probe name.
    env.write("data/dirroll.tmp", "the user's notes");
    env.write("data/other.txt", "x");
    std::string folder = env.path("data");
    // folder is taken by reference and gains one trailing "/", with no second one on the repeat
    // call. The user's dirroll.tmp is neither overwritten nor joined by a leftover probe file.
    EXPECT_TRUE(CheckFolderWritable(folder));
    EXPECT_EQ(folder, env.path("data") + "/");
    EXPECT_TRUE(CheckFolderWritable(folder));
    EXPECT_EQ(folder, env.path("data") + "/");
    EXPECT_EQ(env.read("data/dirroll.tmp"), "the user's notes");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"dirroll.tmp", "other.txt"})) << "no probe stays";
    EXPECT_TRUE(env.host.boxes.empty());
}

TEST_F(PathsTest, BlankFolderIsRefusedWithoutABox) {
    // Empty and all-space names fail before any probe, box or log line.
    for (std::string f : {"", "   "}) {
        EXPECT_FALSE(CheckFolderWritable(f));
        EXPECT_EQ(Trim(f), "");
    }
    EXPECT_TRUE(env.host.boxes.empty());
    EXPECT_EQ(log(), "");
}

TEST_F(PathsTest, UnwritableFolderLogsAndShowsTheProblem) {
    env.write("plainfile", "x");
    for (std::string name : {"missing", "plainfile"}) {
        std::string folder = env.path(name);
        // The scripted text adds "/" by hand because it is set before the call. The checks after
        // the call use folder as the call left it, already ending in "/", which is why the
        // temporary name follows it directly.
        env.host.expectBox(Answer::OK, "There was an error writing to the directory '" + folder + "/' ");
        EXPECT_FALSE(CheckFolderWritable(folder));
        const drtest::ShownBox& box = env.host.boxes.back();
        EXPECT_EQ(box.req.title, "Problem writing to Directory");
        EXPECT_EQ(box.req.icon, Icon::Critical);
        EXPECT_EQ(box.req.text,
                  "There was an error writing to the directory '" + folder + "' \r\n"
                  "It may not exist, or you may not have write permissions to it.\r\n"
                  "Another reason could be that the temporary file \r\n(" + folder + "dirroll.XXXXXX.tmp)\r\n"
                  " is in use by another application.");
        EXPECT_NE(log().find("There was an error creating the file in the directory '" + folder + "' \r\n"),
                  std::string::npos);
    }
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(PathsTest, ProbeNeverTouchesWhatBearsTheProgramsName) {
    env.write("victim", "precious");
    // A folder, or a link, where the old fixed probe name was: both stay as they are.
    env.mkdir("withdir/dirroll.tmp");
    env.mkdir("withlink");
    ASSERT_EQ(::symlink(env.path("victim").c_str(), env.path("withlink/dirroll.tmp").c_str()), 0);
    // A folder and a symlink named dirroll.tmp both stay untouched, the link's target keeps its
    // content, and the folder still counts as writable.
    for (const char* name : {"withdir", "withlink"}) {
        std::string folder = env.path(name);
        EXPECT_TRUE(CheckFolderWritable(folder)) << name;
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"dirroll.tmp"})) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(env.path("withdir/dirroll.tmp")));
    EXPECT_EQ(env.read("victim"), "precious");
    EXPECT_EQ(env.read("withlink/dirroll.tmp"), "precious");
}

TEST_F(PathsTest, SpecialFoldersComeWithoutTrailingSeparator) {
    drtest::FakePlatform fake;
    // Paths from the fake come back without the trailing separator. Recent has no entry and
    // returns "" without a box, while MyMusic and the id 12345 return "" with a box each.
    fake.folders[SpecialFolder::Documents] = "/home/u/Documents/";
    EXPECT_EQ(GetSpecialFolder(csidl::kPersonal), "/home/u/Documents");
    EXPECT_EQ(GetMyDocumentsFolder(), "/home/u/Documents");
    EXPECT_EQ(GetRecentFolder(), "");
    EXPECT_TRUE(env.host.boxes.empty());

    env.host.expectBox(Answer::OK, "The folder does not exist");
    EXPECT_EQ(GetSpecialFolder(csidl::kMyMusic), "");
    env.host.expectBox(Answer::OK, "An invalid folder ID was specified");
    EXPECT_EQ(GetSpecialFolder(12345), "");
    EXPECT_TRUE(env.host.scriptUsedUp());
}

std::vector<std::string> texts(const ListView& lv) {
    std::vector<std::string> r;
    for (const auto& row : lv.rows) r.push_back(row.text);
    return r;
}

TEST_F(PathsTest, ScanFolderTreeAddsFoldersDepthFirstOnce) {
    env.mkdir("root/a/deep");
    env.mkdir("root/b");
    env.write("root/a/file.txt", "x");
    env.write("root/.hid/f", "x");
    const std::string root = env.path("root");

    ListView lv;
    // The root comes first, without the separator it was given with, followed by every folder
    // below it, hidden ones included, and no files. The host is no longer busy afterwards, and
    // events were pumped at least 4 times.
    ScanFolderTree(lv, root + "/");
    ASSERT_EQ(lv.rows.size(), 5u);
    EXPECT_EQ(lv.rows[0].text, root);
    // Subfolders come in the file system's order, each with its tree right after it.
    std::vector<std::string> got = texts(lv);
    auto pos = [&](const std::string& p) { return std::find(got.begin(), got.end(), p) - got.begin(); };
    EXPECT_EQ(pos(root + "/a/deep"), pos(root + "/a") + 1);
    EXPECT_LT(pos(root + "/.hid"), 5);
    EXPECT_LT(pos(root + "/b"), 5);
    EXPECT_FALSE(env.host.busy);
    EXPECT_GE(env.host.doEventsCount, 4);

    // Scanning again while the folder is the last row: its first row is not repeated.
    ListView again;
    again.rows.push_back({root, false, {}});
    ScanFolderTree(again, root);
    EXPECT_EQ(again.rows.size(), 5u);

    ListBox box;
    box.items.push_back(root);
    ScanFolderTree(box, root);
    EXPECT_EQ(box.items.size(), 5u);
    // A different last item does not stop the folder from being added.
    ScanFolderTree(box, root + "/b");
    ASSERT_GE(box.items.size(), 5u);
    EXPECT_EQ(box.items.back(), root + "/b");
    size_t n = box.items.size();
    ScanFolderTree(box, root + "/b");
    EXPECT_EQ(box.items.size(), n);
}

// Each folder comes with the regular files of its one listing: no folders,
// links or special files, none of another folder's.
TEST_F(PathsTest, WalkWithFilesHandsEachFolderItsRegularFiles) {
    env.write("w/a.txt", "a");
    env.write("w/b", "b");
    env.write("w/sub/c.txt", "c");
    env.mkdir("w/sub/empty");
    // A link and a named pipe are made so the test shows that neither is handed over as a file.
    ASSERT_EQ(::symlink("a.txt", env.path("w/link.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo(env.path("w/pipe").c_str(), 0600), 0);
    std::map<std::string, std::set<std::string>> seen;
    std::vector<std::string> order, plain;
    walkFolderTreeWithFiles(env.path("w"), [&](const std::string& folder, std::string_view names) {
        order.push_back(folder);
        std::set<std::string>& files = seen[folder];
        // names holds each file name followed by a NUL, so a name without its terminator fails the
        // check.
        for (size_t at = 0; at < names.size();) {
            size_t end = names.find('\0', at);
            EXPECT_NE(end, std::string_view::npos);
            files.insert(std::string(names.substr(at, end - at)));
            at = end + 1;
        }
        return true;
    });
    walkFolderTree(env.path("w"), [&](const std::string& folder) {
        plain.push_back(folder);
        return true;
    });
    EXPECT_EQ(order, plain); // the same walk
    EXPECT_EQ(seen[env.path("w")], (std::set<std::string>{"a.txt", "b"}));
    EXPECT_EQ(seen[env.path("w/sub")], (std::set<std::string>{"c.txt"}));
    EXPECT_TRUE(seen[env.path("w/sub/empty")].empty());
    // The link adds no folder of its own, since it points at a file.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PathsTest, ScanFolderTreeSkipsLinksUnreadableAndVanishedFolders) {
    env.mkdir("root/a");
    env.mkdir("root/secret/inner");
    env.mkdir("elsewhere/x");
    const std::string root = env.path("root");
    ASSERT_EQ(::symlink(root.c_str(), env.path("root/a/loop").c_str()), 0); // a link loop
    ASSERT_EQ(::symlink(env.path("elsewhere").c_str(), env.path("root/away").c_str()), 0);
    drtest::FakePlatform fake;
    std::set<std::string> unreadable{root + "/secret"};
    std::map<std::string, std::string> sameAs; // path -> the folder it is mounted from
    // A mapped path answers with the stats of the folder it maps to, so the walk takes the two for
    // one folder.
    fake.stat = [&](const std::string& p, FileStat& out, bool noFollow) {
        auto it = sameAs.find(p);
        return fake.real().fileStat(it == sameAs.end() ? p : it->second, out, noFollow);
    };
    fake.list = [&](const std::string& f, bool withStat, const std::function<bool(const Platform::DirEntry&)>& fn) {
        return !unreadable.count(f) && fake.real().listFolder(f, withStat, fn);
    };

    ListView lv;
    ScanFolderTree(lv, root);
    // Neither link is followed, and the unreadable secret is left out entirely, not just its
    // contents.
    EXPECT_EQ(texts(lv), (std::vector<std::string>{root, root + "/a"}));

    // A folder mounted again below itself ends the walk there.
    env.mkdir("root/a/mnt");
    // mnt now looks like root itself, so it is not walked and the rows are the same.
    sameAs[root + "/a/mnt"] = root;
    ListView bound;
    ScanFolderTree(bound, root);
    EXPECT_EQ(texts(bound), (std::vector<std::string>{root, root + "/a"}));

    // The folder asked for may be a link itself: it is scanned under the name given.
    env.mkdir("target/sub");
    const std::string viaLink = env.path("rootlink");
    ASSERT_EQ(::symlink(env.path("target").c_str(), viaLink.c_str()), 0);
    ListView linked;
    ScanFolderTree(linked, viaLink);
    EXPECT_EQ(texts(linked), (std::vector<std::string>{viaLink, viaLink + "/sub"}));

    ListView none;
    ScanFolderTree(none, env.path("vanished"));
    ScanFolderTree(none, "");
    EXPECT_TRUE(none.rows.empty());
    EXPECT_TRUE(env.host.boxes.empty());

    // A walk can be told of every folder it leaves out, with the reason.
    std::vector<std::string> skipped;
    auto tell = [&](const std::string& f, const std::string& why) { skipped.push_back(f + ": " + why); };
    // Only the unreadable folder and the missing root are told of, with their error text; the
    // links and the repeated mount are left out silently.
    walkFolderTree(root, [](const std::string&) { return true; }, tell);
    walkFolderTree(env.path("vanished"), [](const std::string&) { return true; }, tell);
    EXPECT_EQ(skipped, (std::vector<std::string>{root + "/secret: Permission denied",
                                                 env.path("vanished") + ": " + std::strerror(ENOENT)}));
}

// Helpers list folders ahead of the walk, in whatever order they get to them;
// the walk is still the one a single thread makes: the same folders with the
// same files in the same order, the same folders left out and told of, the
// first of two mounts of one folder walked and the other not, a loop ended.
TEST_F(PathsTest, HelpersListingAheadLeaveTheWalkAsItIs) {
    const std::string root = env.path("t");
    // The 40 folders, each with three subfolders, make 160 folders, enough for the helpers to get
    // ahead of the walk.
    for (int d = 0; d < 40; ++d) {
        const std::string dir = "t/many/d" + std::to_string(d);
        env.write(dir + "/f.txt", "");
        for (int e = 0; e < 3; ++e) env.write(dir + "/e" + std::to_string(e) + "/g" + std::to_string(e), "");
    }
    env.write("t/a/a.txt", "");
    env.write("t/a/inner/i.txt", "");
    env.write("t/b/mnt/below.txt", ""); // mounted from t/a: its own files are never seen
    env.write("t/c/loop/l.txt", "");    // mounted from t: a loop
    env.write("t/secret/s.txt", "");
    env.write("t/other/o.txt", ""); // another file system
    env.write("t/other/deeper/x.txt", "");
    drtest::FakePlatform fake;
    std::map<std::string, std::string> sameAs{{root + "/b/mnt", root + "/a"}, {root + "/c/loop", root}};
    std::string slow; // listed slowly, so that helpers get ahead of it
    fake.stat = [&](const std::string& p, FileStat& out, bool noFollow) {
        auto it = sameAs.find(p);
        if (!fake.real().fileStat(it == sameAs.end() ? p : it->second, out, noFollow)) return false;
        // Bumping mountId makes t/other look like another file system; this walk neither enters it
        // nor reports it.
        if (p == root + "/other") out.mountId += 1;
        return true;
    };
    // Listed in name order, so that t/a comes before t/b/mnt.
    fake.list = [&](const std::string& f, bool, const std::function<bool(const Platform::DirEntry&)>& fn) {
        if (f == slow) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (f == root + "/secret") return false;
        std::map<std::string, Platform::DirEntry> sorted;
        if (!fake.real().listFolder(f, false, [&](const Platform::DirEntry& e) {
                // Entries are kept in a map by name so that fn sees them in name order. e.name is
                // pointed at the map key so that it stays valid through the loop.
                sorted[std::string(e.name, e.nameLen)] = e;
                return true;
            }))
            return false;
        for (auto& [name, e] : sorted) {
            e.name = name.c_str();
            if (!fn(e)) break;
        }
        return true;
    };
    // Each folder becomes its path relative to root, a colon and its sorted file names. Once seen
    // holds stopAfter lines, the callback returns false and the walk stops.
    auto walk = [&](int helpers, size_t stopAfter = 0) {
        std::vector<std::string> seen;
        walkFolderTreeWithFiles(
            root,
            [&](const std::string& folder, std::string_view names) {
                std::vector<std::string> files;
                for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1)
                    files.emplace_back(names.substr(at, names.find('\0', at) - at));
                std::sort(files.begin(), files.end());
                std::string line = folder.substr(root.size()) + ":";
                for (const std::string& n : files) line += " " + n;
                seen.push_back(line);
                return stopAfter == 0 || seen.size() < stopAfter;
            },
            [&](const std::string& folder, const std::string& why) { seen.push_back("left out " + folder + ": " + why); },
            true, helpers);
        return seen;
    };
    const std::vector<std::string> one = walk(0);
    // b/mnt repeats t/a, which was already walked, c/loop repeats root, and other has a different
    // mount id, so none of them adds a line.
    EXPECT_EQ(one.size(), 1u + 1 + 40 * 4 + 2 + 1 + 1 + 1); // each folder once, and the one left out
    EXPECT_EQ(one.front(), ":");
    EXPECT_EQ(std::count(one.begin(), one.end(), "left out " + root + "/secret: Permission denied"), 1);
    EXPECT_EQ(std::count(one.begin(), one.end(), "/a: a.txt"), 1);
    for (const char* never : {"/b/mnt: below.txt", "/c/loop: l.txt", "/other: o.txt", "/other/deeper: x.txt"})
        EXPECT_EQ(std::count(one.begin(), one.end(), never), 0) << never;
    // Either of the two mounts may be listed first by a helper.
    for (const std::string& s : {std::string(), root + "/a", root + "/b/mnt", root + "/many"}) {
        slow = s;
        for (int helpers : {1, 3}) {
            EXPECT_EQ(walk(helpers), one) << helpers << " helpers, slow: " << s;
            EXPECT_EQ(walk(helpers, 30), std::vector<std::string>(one.begin(), one.begin() + 30)) << helpers;
        }
    }
}

TEST_F(PathsTest, WalkFolderTreeStopsWhenAsked) {
    env.mkdir("r/a/b/c");
    int seen = 0;
    // Returning false for the second folder ends the walk there.
    walkFolderTree(env.path("r"), [&](const std::string&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    std::vector<std::string> all;
    // From "/" the first folder is "/" itself, and the next starts with a single slash, not "//".
    walkFolderTree("/", [&](const std::string& p) {
        all.push_back(p);
        return all.size() < 3;
    });
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], "/");
    EXPECT_EQ(all[1].rfind("/", 0), 0u);
    EXPECT_NE(all[1].substr(0, 2), "//");
}

TEST_F(PathsTest, ResolveOnDiskFindsTheExtensionInAnyCase) {
    for (const char* f : {"a.pro", "B.PRO", "x.tar.GZ", "sub/C.Pro"}) env.write(f, "");
    struct Case {
        const char* asked;
        const char* found;
    } cases[] = {
        {"B.pro", "B.PRO"},   {"a.pro", "a.pro"},
        {"b.pro", "b.pro"},   // the name before the extension keeps its case
        {"x.tar.gz", "x.tar.GZ"}, {"X.TAR.gz", "X.TAR.gz"},
        {"sub/C.PRO", "sub/C.Pro"}, {"none.DR", "none.DR"}, {"noext", "noext"},
    };
    // Only the extension after the last dot is matched in any case, and the name before it must
    // match as written, so "X.TAR.gz" stays as asked. Unmatched and extensionless names come back
    // unchanged.
    for (const Case& c : cases) EXPECT_EQ(ResolveOnDisk(env.path(c.asked)), env.path(c.found)) << c.asked;
}

TEST_F(PathsTest, FileSizeOfRegularFilesOnly) {
    env.write("five", "12345");
    env.write("empty", "");
    env.mkdir("dir");
    ASSERT_EQ(::symlink(env.path("five").c_str(), env.path("link").c_str()), 0);
    EXPECT_EQ(FileSizeOf(env.path("five")), 5u);
    // A link gives its target's size, while a folder, a missing path and an empty name give 0.
    EXPECT_EQ(FileSizeOf(env.path("link")), 5u);
    EXPECT_EQ(FileSizeOf(env.path("empty")), 0u);
    EXPECT_EQ(FileSizeOf(env.path("dir")), 0u);
    EXPECT_EQ(FileSizeOf(env.path("missing")), 0u);
    EXPECT_EQ(FileSizeOf(""), 0u);
    // Past 4 GiB without writing the bytes.
    int fd = ::open(env.path("sparse").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate sets a size past 4 GiB without writing data, which checks that the size is not cut
    // to 32 bits.
    ASSERT_EQ(::ftruncate(fd, (int64_t(5) << 30) + 3), 0);
    ::close(fd);
    EXPECT_EQ(FileSizeOf(env.path("sparse")), (uint64_t(5) << 30) + 3);
}

} // namespace
