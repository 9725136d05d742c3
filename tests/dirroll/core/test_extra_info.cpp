/*
 * Tests how extra facts are read for listed files: the tag at the end of MP3 files, picture sizes
 * from PNG, GIF, BMP and JPEG headers, accessed and created date texts, owners, and the pass
 * GetExtraInfoForFiles that writes these into a model's file list. Helpers in the anonymous
 * namespace build byte-exact files so each parser sees known numbers. The pass tests fill rows
 * with placeholder cells and check which cells the pass overwrote, cleared or left alone,
 * including when it is halted, when a listed file is a named pipe, and when the menu command's
 * question is answered.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "dirroll/core/extra_info.h"
#include "dirroll/core/main_model.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

using namespace dr::roll;

namespace {

class ExtraInfoTest : public drtest::EnvTest {};

// 30-byte (or n-byte) field: the text, then NULs.
std::string field(const std::string& text, size_t n = 30) {
    // Cut to n bytes, then NUL-padded: field("Song") is 4 letters and 26 NULs, and a 40-letter
    // text keeps only 30.
    std::string f = text.substr(0, n);
    f.resize(n, '\0');
    return f;
}

std::string id3(const std::string& title, const std::string& artist, const std::string& album,
                const std::string& year, const std::string& comment) {
    // 3 + 30 + 30 + 30 + 4 + 30 bytes plus the genre byte make 128, the fixed ID3v1 tag size at
    // the end of the file.
    std::string b = "TAG" + field(title) + field(artist) + field(album) + field(year, 4) + field(comment);
    b += '\x0c'; // genre
    return b;
}

// be16(0x0102) gives the bytes 01 02 and le16 gives 02 01; the 32-bit forms put the high half
// first or last the same way, so be32(13) is 00 00 00 0D.
std::string be16(unsigned v) { return {char(v >> 8), char(v & 0xFF)}; }
std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

std::string png(uint32_t w, uint32_t h) {
    // The 8-byte signature, the chunk length 13 and its name, width and height big-endian, then
    // five zero bytes: 29 bytes in all.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + std::string(5, '\0');
}
// Six bytes of header text, then width and height little-endian and six zero bytes: 16 bytes.
std::string gif(unsigned w, unsigned h) { return "GIF89a" + le16(w) + le16(h) + std::string(6, '\0'); }
std::string bmp(int32_t w, int32_t h) {
    // Data offset 54 is the 14 bytes before the info header plus its size 40; width and height are
    // 32-bit, and a negative height is written in two's complement.
    return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) +
           std::string(28, '\0');
}
std::string bmpCore(unsigned w, unsigned h) {
    // The smaller header: size 12, offset 14 + 12 = 26, and only 16-bit width and height.
    return "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(w) + le16(h) + std::string(4, '\0');
}
std::string segment(unsigned marker, const std::string& body) {
    // The length counts its own two bytes, so a 20-byte body is written as 00 16.
    return std::string{char(0xFF), char(marker)} + be16(unsigned(body.size() + 2)) + body;
}
// SOI, an APP0, an optional large APP1, a table, fill bytes, then the frame header.
std::string jpeg(unsigned w, unsigned h, unsigned sof = 0xC0, size_t exifBytes = 0) {
    std::string j = "\xFF\xD8";
    j += segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
    // With exifBytes 40000 the segment length is 4 + 40000 + 2 = 40006, still within the 16-bit
    // field.
    if (exifBytes) j += segment(0xE1, "Exif" + std::string(exifBytes, 'x'));
    j += segment(0xC4, std::string(20, '\0')); // a Huffman table is no frame
    // Fill bytes before the next marker, which the size reader must step over.
    j += "\xFF\xFF";
    // The frame header holds a precision byte, then height before width, then the component bytes;
    // sof chooses the marker.
    j += segment(sof, std::string("\x08", 1) + be16(h) + be16(w) + std::string("\x03\x01\x22\x00", 4));
    j += segment(0xDA, std::string(8, '\0'));
    return j;
}

} // namespace

TEST_F(ExtraInfoTest, ReadMp3TagGivesFiveLabelledLines) {
    // 500 bytes of filler, so the tag is found only at the end of the file.
    env.write("a.mp3", std::string(500, 'm') + id3("Song", "Band", "Record", "1999", "Nice one"));
    // Each label is padded to nine characters before "= ".
    EXPECT_EQ(ReadMp3Tag(env.path("a.mp3")),
              "Title    = Song\r\nArtist   = Band\r\nAlbum    = Record\r\nYear     = 1999\r\nComment  = Nice one\r\n");
}

TEST_F(ExtraInfoTest, Mp3TagCases) {
    struct Case {
        const char* name;
        std::string content;
        std::string artist, title, album; // TagValue of the result
        bool tagged;
    } cases[] = {
        {"short", "TAG" + std::string(100, 'x'), "", "", "", false},
        {"notag", std::string(300, 'x'), "", "", "", false},
        {"exact", id3("T", "A", "B", "2001", ""), "A", "T", "B", true},
        // 30 bytes without a NUL, and blanks kept at the end.
        {"full", id3(std::string(30, 'Z'), "Padded   ", "B", "", ""), "Padded   ", std::string(30, 'Z'), "B", true},
        // Line breaks in a field become blanks.
        {"breaks", id3("a\r\nb", "x\ny", "B", "", ""), "x y", "a  b", "B", true},
        // Each field from its own place: a label word inside another field is no label.
        {"word", id3("The Artist Formerly", "Prince", "Title Album", "", ""), "Prince", "The Artist Formerly",
         "Title Album", true},
    };
    // short is 103 bytes, under the 128 a tag needs; notag is long enough but has no "TAG" where a
    // tag would start; exact is the tag and nothing else.
    for (const Case& c : cases) {
        env.write(c.name, c.content);
        std::string tag = ReadMp3Tag(env.path(c.name));
        std::optional<Mp3Tag> fields = ReadMp3Fields(env.path(c.name));
        EXPECT_EQ(fields.has_value(), c.tagged) << c.name;
        if (!c.tagged) {
            // ReadMp3Tag gives "No tag" wherever ReadMp3Fields gives no value, as for the missing
            // file below.
            EXPECT_EQ(tag, "No tag") << c.name;
            continue;
        }
        // The text form and the fields must agree; in "breaks" each CR and LF became one blank, so
        // "a\r\nb" reads "a  b".
        EXPECT_EQ(TagValue(tag, "Artist"), c.artist) << c.name;
        EXPECT_EQ(TagValue(tag, "Title"), c.title) << c.name;
        EXPECT_EQ(TagValue(tag, "Album"), c.album) << c.name;
        EXPECT_EQ(fields->artist, c.artist) << c.name;
        EXPECT_EQ(fields->title, c.title) << c.name;
        EXPECT_EQ(fields->album, c.album) << c.name;
    }
    EXPECT_EQ(ReadMp3Tag(env.path("missing.mp3")), "No tag");
}

TEST(TagValue, TakesElevenCharactersAfterTheWordUpToTheLineEnd) {
    // Each label with its padding and "= " is eleven characters, e.g. "Width    = ", and the value
    // starts right after them.
    const std::string size = "Width    = 1,024 \r\nHeight   =  768\r\n";
    EXPECT_EQ(TagValue(size, "Width"), "1,024");
    EXPECT_EQ(TagValue(size, "Height"), "768");
    EXPECT_EQ(TagValue("Title    =  spaced  \r\n", "Title"), " spaced  ");
    EXPECT_EQ(TagValue("Title    = last line", "Title"), "last line");
    EXPECT_EQ(TagValue(size, "Artist"), "");
    // A label with nothing after it gives the empty text.
    EXPECT_EQ(TagValue("Width", "Width"), "");
    // Only a word that starts a line is a label.
    EXPECT_EQ(TagValue("Title    = Artist Y\r\nArtist   = Z\r\n", "Artist"), "Z");
    EXPECT_EQ(TagValue("Title    = Artist Y\r\n", "Artist"), "");
}

// The scan writes these texts digit by digit; they must read as formatDate
// writes them, down to the times whose year has no four digits.
TEST(DateTexts, ReadAsFormatDateWritesThem) {
    const std::time_t times[] = {0,           -1,          86399,       951782400,    1700000000,
                                 253402300799, 253402300800, -62135596800, -62167219200, -62198755200,
                                 drtest::kTestNow.toTimeT(), 32503680000 * 3, -30000000000, 1234567890};
    // formatDate on the same DateTime is the reference, and the append forms must add exactly the
    // text the plain forms return.
    for (std::time_t t : times) {
        const dr::DateTime d = dr::DateTime::fromTimeT(t);
        EXPECT_EQ(CreatedText(true, t), dr::formatDate(d, "yyyy-mm-dd hh:mm:ss")) << t;
        EXPECT_EQ(AccessedText(t), dr::formatDate(d, "yyyy-mm-dd")) << t;
        std::string appended = "x";
        AppendCreatedText(appended, true, t);
        AppendAccessedText(appended, t);
        EXPECT_EQ(appended, "x" + CreatedText(true, t) + AccessedText(t)) << t;
    }
    // Without a created time the text is empty and nothing is appended.
    EXPECT_EQ(CreatedText(false, 1700000000), "");
    std::string none = "x";
    AppendCreatedText(none, false, 1700000000);
    EXPECT_EQ(none, "x");
}

TEST_F(ExtraInfoTest, PictureSizesComeFromTheHeaders) {
    struct Case {
        const char* name;
        std::string content;
        int w, h;
    } cases[] = {
        {"a.png", png(1024, 768), 1024, 768},
        {"a.gif", gif(320, 200), 320, 200},
        {"a.bmp", bmp(640, 480), 640, 480},
        {"down.bmp", bmp(640, -480), 640, 480},
        {"core.bmp", bmpCore(16, 32), 16, 32},
        {"a.jpg", jpeg(1920, 1080), 1920, 1080},
        {"prog.jpg", jpeg(800, 600, 0xC2), 800, 600},
        {"exif.jpg", jpeg(4000, 3000, 0xC0, 40000), 4000, 3000},
    };
    // down.bmp stores its height negative and must still read as 480; exif.jpg puts a 40006-byte
    // segment before the frame header.
    for (const Case& c : cases) {
        env.write(c.name, c.content);
        auto s = ReadPictureDimensions(env.path(c.name));
        ASSERT_TRUE(s.has_value()) << c.name;
        EXPECT_EQ(s->width, c.w) << c.name;
        EXPECT_EQ(s->height, c.h) << c.name;
    }
    // The text form groups thousands with a comma and uses the same nine-character labels as the
    // tag.
    EXPECT_EQ(ReadPictureSize(env.path("a.png")), "Width    = 1,024\r\nHeight   = 768\r\n");
}

TEST_F(ExtraInfoTest, UnreadablePicturesHaveNoSize) {
    std::string j = jpeg(10, 10);
    // In cut.jpg the SOI and the 18-byte APP0 end at byte 20, so 30 bytes stop inside the table
    // segment; cut.png's 20 bytes hold the width but not the height; a zero width counts as no
    // size.
    const std::pair<const char*, std::string> cases[] = {
        {"text.jpg", "just some text, not a picture at all"},
        {"cut.jpg", j.substr(0, 30)},                       // ends before the frame header
        {"noframe.jpg", std::string("\xFF\xD8\xFF\xD9", 4)}, // end of image first
        {"cut.png", png(5, 5).substr(0, 20)},
        {"zero.gif", gif(0, 10)},
        {"empty.bmp", ""},
    };
    for (const auto& [name, content] : cases) {
        env.write(name, content);
        EXPECT_FALSE(ReadPictureDimensions(env.path(name)).has_value()) << name;
        EXPECT_FALSE(ReadPictureSize(env.path(name)).has_value()) << name;
    }
    // A missing file gives no size either.
    EXPECT_FALSE(ReadPictureDimensions(env.path("missing.png")).has_value());
}

namespace {

// A file list of real files of the test folder.
void addRow(MainModel& m, const drtest::TestEnv& env, const std::string& name, const std::string& type) {
    // Value-initialised fields, so every other column starts empty; the w0 and h0 placeholders
    // show whether the pass wrote a size.
    FileList::Fields f{};
    std::string folder = env.folder() + "/";
    f[Filename] = name;
    f[Path] = folder;
    f[Type] = type;
    f[Width] = "w0";
    f[Height] = "h0";
    m.files.append(f);
}

// Runs fn on a thread. When it has not returned within 5 s it is blocked on
// the pipe: a writer opens and closes the pipe to free it, and the answer is false.
bool returnsWithoutBlocking(const std::vector<std::string>& pipes, const std::function<void()>& fn) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        fn();
        done = true;
    });
    // Up to 500 waits of 10 ms, 5 s in all.
    for (int i = 0; i < 500 && !done; ++i) ::usleep(10000);
    // Taken before any help is given, so a call freed by the writer below still counts as blocked.
    const bool returned = done;
    while (!done) {
        for (const std::string& p : pipes) {
            // Opening the write end with O_NONBLOCK succeeds only while a reader has the pipe
            // open; closing it again gives that reader end of file, so a blocked open or read
            // returns.
            int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        ::usleep(10000);
    }
    // Joined before returning, since the thread uses this frame's done flag and the caller's
    // captured variables.
    t.join();
    return returned;
}

} // namespace

TEST_F(ExtraInfoTest, PipesNamedLikeSongsAndPicturesAreNotRead) {
    const std::vector<std::string> pipes = {env.path("song.mp3"), env.path("pic.jpg")};
    // Each name is a FIFO with no writer, so a plain blocking open or read of it would wait.
    for (const std::string& p : pipes) ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    std::string tag;
    // Preset to a size so that only a call returning no value passes the check below.
    std::optional<PictureSize> size{PictureSize{1, 1}};
    EXPECT_TRUE(returnsWithoutBlocking(pipes, [&] { tag = ReadMp3Tag(pipes[0]); }));
    EXPECT_EQ(tag, "No tag");
    EXPECT_TRUE(returnsWithoutBlocking(pipes, [&] { size = ReadPictureDimensions(pipes[1]); }));
    EXPECT_FALSE(size.has_value());

    // A listed file replaced by a pipe before the pass: the pass goes on past it.
    env.write("after.txt", "x");
    MainModel m;
    addRow(m, env, "song.mp3", "MP3");
    addRow(m, env, "pic.jpg", "JPG");
    addRow(m, env, "after.txt", "TXT");
    bool finished = false;
    // Two rows point at the pipes; the pass must skip them and still fill the text file's date.
    EXPECT_TRUE(returnsWithoutBlocking(pipes, [&] { finished = GetExtraInfoForFiles(m, true); }));
    EXPECT_TRUE(finished);
    EXPECT_EQ(m.files.text(0, Artist), "");
    EXPECT_EQ(m.files.text(1, Width), "");
    EXPECT_FALSE(m.files.text(2, Accessed).empty());
}

TEST_F(ExtraInfoTest, ThePassFillsDatesOwnersTagsAndPictureSizes) {
    const dr::DateTime made{2026, 12, 1, 8, 0, 0};
    // The last date given to write is the one the Accessed column is expected to show, as the
    // table below lists.
    env.write("song.mp3", std::string(200, 'x') + id3("Title1", "Artist1", "Album1", "2020", ""), made,
              dr::DateTime{2026, 12, 10, 9, 0, 0});
    env.write("photo.jpg", jpeg(300, 200), made, dr::DateTime{2026, 11, 30, 23, 59, 0});
    env.write("icon.png", png(16, 16), made, dr::DateTime{2025, 12, 31, 12, 0, 0});
    env.write("notes.txt", "hello", dr::DateTime{2025, 3, 4, 5, 6, 7});
    drtest::FakePlatform plat;
    // Owners come from the fake platform, keyed by full path.
    plat.owners = {{env.path("song.mp3"), "alice"}, {env.path("photo.jpg"), "bob"},
                   {env.path("icon.png"), "alice"}, {env.path("notes.txt"), "carol"}};
    MainModel m;
    addRow(m, env, "song.mp3", "MP3");
    addRow(m, env, "photo.jpg", "JPG");
    addRow(m, env, "icon.png", "PNG");
    addRow(m, env, "notes.txt", "TXT");
    // gone.txt was never written, so its row must get an empty date and owner.
    addRow(m, env, "gone.txt", "TXT");

    m.setHalt(true); // left over from an earlier click
    // The pass must still finish and return true, so a halt set before it starts is not taken as a
    // stop.
    EXPECT_TRUE(GetExtraInfoForFiles(m, true));
    FileList& f = m.files;
    EXPECT_EQ(f.text(0, Artist), "Artist1");
    EXPECT_EQ(f.text(0, Title), "Title1");
    EXPECT_EQ(f.text(0, Album), "Album1");
    EXPECT_EQ(f.text(1, Width), "300");
    EXPECT_EQ(f.text(1, Height), "200");
    EXPECT_EQ(f.text(2, Width), "w0") << "PNG files get no size from the pass";
    const char* accessed[] = {"2026-12-10", "2026-11-30", "2025-12-31", "2025-03-04", ""};
    const char* owners[] = {"alice", "bob", "alice", "carol", ""};
    for (size_t r = 0; r < 5; ++r) {
        EXPECT_EQ(f.text(r, Accessed), accessed[r]) << r;
        EXPECT_EQ(f.text(r, Owner), owners[r]) << r;
    }
    // Once MP3 tags are read, the tag columns are renamed.
    EXPECT_EQ(f.headers[Artist], "MP3 Artist");
    EXPECT_EQ(f.headers[Album], "MP3 Album");
    // The progress display is hidden again when the pass ends.
    EXPECT_FALSE(m.progressVisible());
}

TEST_F(ExtraInfoTest, WithoutPicturesTheSizeColumnsAreHiddenAndLeftAlone) {
    env.write("photo.jpg", jpeg(300, 200));
    MainModel m;
    addRow(m, env, "photo.jpg", "JPG");
    // false means no picture sizes: the cells keep their placeholders and both columns get width
    // 0, while dates are still filled.
    EXPECT_TRUE(GetExtraInfoForFiles(m, false));
    EXPECT_EQ(m.files.text(0, Width), "w0");
    EXPECT_EQ(m.files.text(0, Height), "h0");
    EXPECT_EQ(m.files.widths[Width], 0);
    EXPECT_EQ(m.files.widths[Height], 0);
    EXPECT_FALSE(m.files.text(0, Accessed).empty());
}

TEST_F(ExtraInfoTest, HaltLeavesTheRowsNotYetVisited) {
    env.write("a.txt", "a");
    MainModel m;
    for (int i = 0; i < 100; ++i) addRow(m, env, "a.txt", "TXT");
    // The halt is set from inside the pass whenever it pumps events, so it stops part way and
    // returns false.
    env.host.onDoEvents = [&] { m.setHalt(true); };
    EXPECT_FALSE(GetExtraInfoForFiles(m, false));
    EXPECT_FALSE(m.files.text(0, Accessed).empty());
    size_t visited = 0;
    while (visited < m.files.size() && !m.files.text(visited, Accessed).empty()) ++visited;
    // Rows are visited in order: a prefix, neither none nor all of the 100, has dates, and every
    // later row is untouched.
    EXPECT_GT(visited, 0u);
    EXPECT_LT(visited, 100u);
    for (size_t r = visited; r < 100; ++r) EXPECT_EQ(m.files.text(r, Accessed), "") << r;
}

TEST_F(ExtraInfoTest, TheMenuEntryAsksAboutPictures) {
    env.write("photo.jpg", jpeg(30, 20));
    struct Case {
        dr::Answer answer;
        const char* width;
        bool visited;
    } cases[] = {{dr::Answer::Cancel, "w0", false}, {dr::Answer::No, "w0", true}, {dr::Answer::Yes, "30", true}};
    // Cancel skips the pass, No runs it without sizes, and Yes runs it with them.
    for (const Case& c : cases) {
        MainModel m;
        addRow(m, env, "photo.jpg", "JPG");
        env.host.expectBox(c.answer, "Do you also want to get Picture width and height?");
        ExtraInfoCommand(m);
        EXPECT_EQ(m.files.text(0, Width), c.width);
        EXPECT_EQ(m.files.text(0, Accessed).empty(), !c.visited);
    }
}

TEST_F(ExtraInfoTest, ManyRowsOfOneFolderGetTheirOwnFacts) {
    // Enough rows in one folder for a single listing to serve them, in an
    // order other than the folder's, with a vanished file and a link among them.
    MainModel m;
    std::vector<std::string> want;
    // Files are written from f11 down to f0, each with its own time: i = 11 gives 2011-12-12 and i
    // = 0 gives 2000-01-01.
    for (int i = 11; i >= 0; --i) {
        std::string name = "f" + std::to_string(i) + ".txt";
        env.write(name, "x");
        drtest::setFileTime(env.path(name), dr::DateTime{2000 + i, 1 + i, 1 + i, 12, 0, 0});
        addRow(m, env, name, "TXT");
        char buf[16];
        // Ten characters and a NUL fit the 16-byte buffer.
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 2000 + i, 1 + i, 1 + i);
        want.push_back(buf);
        // After f6 come a row for a file that never existed and a link to f0, which must report
        // f0's date.
        if (i == 6) {
            addRow(m, env, "vanished.txt", "TXT");
            want.push_back("");
            ASSERT_EQ(::symlink(env.path("f0.txt").c_str(), env.path("link.txt").c_str()), 0);
            addRow(m, env, "link.txt", "TXT");
            want.push_back("2000-01-01");
        }
    }
    EXPECT_TRUE(GetExtraInfoForFiles(m, false));
    ASSERT_EQ(m.files.size(), want.size());
    // Each row must get its own file's date, whatever the row order.
    for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(m.files.text(r, Accessed), want[r]) << m.files.text(r, Filename);
}
