/*
 * Tests for clsFileProp, which reads a file's times, size, attributes, type name and version texts
 * through FindFileInfo and returns them as text. Every test runs in the temporary environment of
 * EnvTest. The fixture replaces the platform's stat through a FakePlatform, so the test sets the
 * birth time through hasBirth and created, since the real file system may not keep one. Each test
 * first makes the files on disk, then calls FindFileInfo, then reads the getters, which report
 * whatever the last successful lookup left. GetFileOwner is checked with a known account, then in
 * a child process where the owner has no account.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fileprop.h"
#include "common/format.h"
#include "common/listrules.h"
#include "support/child_process.h"
#include "support/fake_platform.h"
#include "pe_fixture.h"
#include "support/test_env.h"

using namespace dr;
using drtest::EnvTest;

namespace {

class FilePropTest : public EnvTest {
protected:
    // Creates or truncates the file to exactly size bytes with ftruncate, so large sizes need no
    // written data, and returns its full path; the EXPECTs report a failure without ending the
    // test.
    std::string sized(const std::string& name, int64_t size) {
        int fd = ::open(env.path(name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return env.path(name);
    }
    // Steers the birth time, which not every file system keeps.
    FilePropTest() {
        // The replacement calls the real fileStat first and fails when it fails, then overwrites
        // only the two birth-time fields. The lambda reads hasBirth and created through this on
        // each call, so changing them between FindFileInfo calls changes what the next lookup
        // sees.
        plat.stat = [this](const std::string& p, FileStat& out, bool noFollow) {
            if (!plat.real().fileStat(p, out, noFollow)) return false;
            out.hasCreated = hasBirth;
            out.created = created;
            return true;
        };
    }
    // The default is no birth time, so lookups report an empty created date unless a test sets
    // hasBirth.
    bool hasBirth = false;
    std::time_t created = 0;
    drtest::FakePlatform plat;
};

// Before any lookup, each date getter reports the same fixed date; the accessed form has no time
// part.
TEST_F(FilePropTest, AFreshObjectShowsTheZeroDate) {
    clsFileProp fp;
    EXPECT_EQ(fp.GetDateCreated(), "1899-12-30 00:00:00");
    EXPECT_EQ(fp.GetDateModified(), "1899-12-30 00:00:00");
    EXPECT_EQ(fp.GetDateAccessed(), "1899-12-30");
}

// setFileTime sets the modification and access times together, which is why both read 2004-3-7.
// The created time is converted from local time, matching the local-time display. The "at" forms
// leave numbers unpadded (9:5:30), while the GetDate forms pad them to two digits (09:05:30).
TEST_F(FilePropTest, TimesInLocalTimeWithTheirTextForms) {
    env.write("note.txt", "hello");
    drtest::setFileTime(env.path("note.txt"), DateTime{2004, 3, 7, 9, 5, 30});
    hasBirth = true;
    created = DateTime{2003, 12, 25, 18, 0, 1}.toTimeT(true);
    clsFileProp fp;
    fp.FindFileInfo(env.path("note.txt"));
    EXPECT_EQ(fp.LastWriteTime(), "2004-3-7 at 9:5:30");
    EXPECT_EQ(fp.LastAccessTime(), "2004-3-7 at 9:5:30");
    EXPECT_EQ(fp.CreationTime(), "2003-12-25 at 18:0:1");
    EXPECT_EQ(fp.GetDateModified(), "2004-03-07 09:05:30");
    EXPECT_EQ(fp.GetDateCreated(), "2003-12-25 18:00:01");
    EXPECT_EQ(fp.GetDateAccessed(), "2004-03-07");
    EXPECT_EQ(fp.modified(), (DateTime{2004, 3, 7, 9, 5, 30}));

    // The summary gives the three dates in dd-MMM-yyyy (DDD) form with CRLF line ends, then empty
    // version fields and the attribute flags; a plain text file is Normal only.
    EXPECT_EQ(fp.GetAllFileInfo(),
              "File Created on = 25-Dec-2003 (Thu) at 18:00:01  "
              "Last Written on = 07-Mar-2004 (Sun) at 09:05:30  "
              "Last Accessed on= 07-Mar-2004 (Sun)\r\n"
              "OriginalFileName= \r\n"
              "ProductName     = \r\n"
              "FileVersion     = \r\n"
              "Temporary       = False\r\n"
              "IconIndex       = 0\r\n"
              "\r\n"
              "Normal          = True\r\n"
              "Archive         = False\r\n"
              "ReadOnly        = False\r\n"
              "System          = False\r\n"
              "Hidden          = False\r\n"
              "Compress        = False\r\n");

    // Without a birth time the created date is empty.
    hasBirth = false;
    // A second lookup on the same object without a birth time empties the created fields instead
    // of keeping 2003-12-25. The 44-character prefix shows an empty date and an empty time around
    // "at".
    fp.FindFileInfo(env.path("note.txt"));
    EXPECT_EQ(fp.GetDateCreated(), "");
    EXPECT_EQ(fp.CreationTime(), "");
    EXPECT_EQ(fp.GetDateModified(), "2004-03-07 09:05:30");
    EXPECT_EQ(fp.GetAllFileInfo().substr(0, 44), "File Created on =  at   Last Written on = 07");
}

// A size of zero gives " bytes" with no digit. This matches the ###,### pattern printing nothing
// for zero in the format tests. The two sizes above 2^31 and 2^32 (2<<30 plus 1 is 2,147,483,649)
// check that sizes keep all 64 bits.
TEST_F(FilePropTest, ByteSizeWithGroupingAndSixtyFourBits) {
    struct Case {
        int64_t size;
        const char* want;
    } const cases[] = {
        {0, " bytes"},
        {5, "5 bytes"},
        {1234567, "1,234,567 bytes"},
        {(int64_t(2) << 30) + 1, "2,147,483,649 bytes"},
        {(int64_t(5) << 30) + 3, "5,368,709,123 bytes"},
    };
    clsFileProp fp;
    for (const auto& c : cases) {
        // The same file name and the same object are reused, so each lookup must replace the size
        // left by the one before.
        fp.FindFileInfo(sized("f.bin", c.size));
        EXPECT_EQ(fp.ByteSize(), c.want) << c.size;
    }
}

// A leading dot makes a file Hidden, and mode 0444 makes it ReadOnly. Normal holds only when no
// other flag is set. The type name is the extension in capitals plus " File", plain "File" without
// one, and "File Folder" for a directory.
TEST_F(FilePropTest, AttributesAndTypeNames) {
    env.write("photo.jpg", "x");
    env.write(".profile", "x");
    env.write("README", "x");
    env.write("locked.txt", "x");
    ::chmod(env.path("locked.txt").c_str(), 0444);
    env.mkdir("docs");
    struct Case {
        const char* name;
        bool dir, readOnly, hidden, normal;
        const char* type;
    } const cases[] = {
        {"photo.jpg", false, false, false, true, "JPG File"},
        {".profile", false, false, true, false, "File"}, // a dot file has no extension
        {"README", false, false, false, true, "File"},
        {"locked.txt", false, true, false, false, "TXT File"},
        {"docs", true, false, false, false, "File Folder"},
    };
    for (const auto& c : cases) {
        clsFileProp fp;
        fp.FindFileInfo(env.path(c.name), true);
        EXPECT_EQ(fp.Directory(), c.dir) << c.name;
        EXPECT_EQ(fp.ReadOnly(), c.readOnly) << c.name;
        EXPECT_EQ(fp.Hidden(), c.hidden) << c.name;
        EXPECT_EQ(fp.Normal(), c.normal) << c.name;
        EXPECT_EQ(fp.FileType(), c.type) << c.name;
        // For every case, these four flags stay false and the icon index stays 0.
        EXPECT_FALSE(fp.System() || fp.Archive() || fp.Temporary() || fp.Compress()) << c.name;
        EXPECT_EQ(fp.IconIndex(), 0);
    }
    clsFileProp fp;
    fp.FindFileInfo(env.path("photo.jpg"));
    // FileName returns the full path in capitals.
    EXPECT_EQ(fp.FileName(), UCase(env.path("photo.jpg")));
    // Only the text after the last dot counts as the extension; a trailing dot leaves it empty,
    // giving plain "File".
    EXPECT_EQ(fileTypeName("/a/b.tar.gz", false), "GZ File");
    EXPECT_EQ(fileTypeName("/a/trailingdot.", false), "File");
}

// An empty path raises no message box. A missing file raises exactly one OK box with the quoted
// text and leaves every output from the earlier lookup as it was.
TEST_F(FilePropTest, AFileThatCannotBeExaminedKeepsThePreviousValues) {
    env.write("a.txt", "abc");
    clsFileProp fp;
    fp.FindFileInfo("");
    EXPECT_TRUE(env.host.boxes.empty());
    fp.FindFileInfo(env.path("a.txt"));
    const std::string before = fp.GetAllFileInfo() + fp.ByteSize() + fp.FileName();
    env.host.expectBox(Answer::OK, "Can't open the file");
    fp.FindFileInfo(env.path("gone.txt"));
    EXPECT_EQ(fp.GetAllFileInfo() + fp.ByteSize() + fp.FileName(), before);
    // scriptUsedUp confirms that the scripted box was actually shown.
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(FilePropTest, VersionTextsOfAnExecutable) {
    // peImage wraps a version block built from fullTable in an executable image; the expected
    // strings are the ones that table holds.
    drtest::Bytes img = drtest::peImage(drtest::versionBlock({drtest::fullTable()}));
    env.write("app.exe", std::string(img.begin(), img.end()));
    clsFileProp fp;
    fp.FindFileInfo(env.path("app.exe"));
    EXPECT_EQ(fp.CompanyName(), "Acme Ltd");
    EXPECT_EQ(fp.OriginalFileName(), "DIRROLL.EXE");
    EXPECT_EQ(fp.ProductVersion(), "3.4.1");
    // The summary line carries the four-part file version, while ProductVersion gives the table's
    // three-part text.
    EXPECT_NE(fp.GetAllFileInfo().find("FileVersion     = 3.4.0.1\r\n"), std::string::npos);
    // A later file without a version block leaves the texts as they were.
    env.write("plain.txt", "x");
    fp.FindFileInfo(env.path("plain.txt"));
    EXPECT_EQ(fp.ProductName(), "Dirroller");
}

// GetFileOwner returns the owner's account name and, when given a list, appends "Owner = " and
// that name. For a missing file it returns empty but still appends the line with nothing after the
// equals sign. Without a list it only returns the name.
TEST_F(FilePropTest, GetFileOwnerAddsItsLine) {
    env.write("mine.txt", "x");
    ListBox box;
    const std::string me = drtest::accountOf(::geteuid());
    ASSERT_FALSE(me.empty());
    EXPECT_EQ(GetFileOwner(env.path("mine.txt"), &box), me);
    EXPECT_EQ(GetFileOwner(env.path("gone.txt"), &box), "");
    EXPECT_EQ(box.items, (std::vector<std::string>{"Owner = " + me, "Owner = "}));
    EXPECT_EQ(GetFileOwner(env.path("mine.txt")), me) << "no list is fine";

    // An owner without an account: "unknown", and no line.
    env.write("orphan.txt", "x");
    const std::string orphan = env.path("orphan.txt");
    // runWithoutAccount runs the lambda in a child where the file's owner has no account, and the
    // lambda's return value becomes r. The child resets the platform with setPlatform(nullptr)
    // first. It returns 0 only if the result is "unknown" and the two existing items are all the
    // list holds.
    int r = drtest::runWithoutAccount([&] {
        setPlatform(nullptr);
        ListBox two;
        two.items = {"a", "b"};
        return GetFileOwner(orphan, &two) == "unknown" && two.items.size() == 2 ? 0 : 1;
    });
    // kNoUserNamespace means the child could not be set up, so the test is skipped rather than
    // failed.
    if (r == drtest::kNoUserNamespace) GTEST_SKIP() << "this system allows no user namespace";
    EXPECT_EQ(r, 0);
}

} // namespace
