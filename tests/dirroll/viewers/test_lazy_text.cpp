/*
 * Tests LazyText, which reads a text file in blocks on demand. It splits lines at LF, CR LF or CR
 * and turns UTF-8 with a BOM, Windows-1252 or UTF-16LE into UTF-8 text. It walks lines forward
 * from textStart or backward from lastLineStart without reading the whole file. indexStep builds
 * an exact line index in repeated calls, and lines longer than kMaxLineBytes come back as pieces.
 * The fixture's forward and backward helpers must give the same list, which checks nextLineStart
 * and prevLineStart against each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dirroll/viewers/lazy_text.h"
#include "dirroll/viewers/text_find.h"
#include "support/test_env.h"
#include "viewer_files.h"

using namespace dr::roll;

namespace {

class LazyTextTest : public drtest::EnvTest {
protected:
    // The same LazyText member is opened again each time, so a test can move through several files
    // in turn.
    LazyText& openText(const std::string& content, const std::string& name = "t.txt") {
        env.write(name, content);
        EXPECT_TRUE(text.open(env.path(name)));
        return text;
    }
    // Every line from the top, and every line from the end backwards.
    std::vector<std::string> forward() const {
        std::vector<std::string> out;
        // The loop stops once the next line start reaches the file size, so a final line end adds
        // no empty line.
        for (uint64_t s = text.textStart(); s < text.size(); s = text.nextLineStart(s)) out.push_back(text.lineText(s));
        return out;
    }
    std::vector<std::string> backward() const {
        std::vector<std::string> out;
        // When no bytes follow textStart, the backward walk yields no lines at all.
        if (text.size() <= text.textStart()) return out;
        // Lines are gathered from the last line backwards and inserted at the front. The walk
        // stops after the line that starts at textStart.
        for (uint64_t s = text.lastLineStart();; s = text.prevLineStart(s)) {
            out.insert(out.begin(), text.lineText(s));
            if (s == text.textStart()) break;
        }
        return out;
    }
    LazyText text;
};

// Builds UTF-16LE text from ASCII: the FF FE byte order mark, then each byte followed by a zero
// byte.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xff\xfe";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

} // namespace

TEST_F(LazyTextTest, LinesInEachLineEndAndEncodingForwardAndBackward) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF", "one\ntwo\n\nfour", {"one", "two", "", "four"}},
        {"CR LF", "one\r\ntwo\r\n\r\nfour\r\n", {"one", "two", "", "four"}},
        {"CR", "one\rtwo\r\rfour\r", {"one", "two", "", "four"}},
        {"UTF-8 BOM", "\xef\xbb\xbf" "caf\xc3\xa9\nx", {"caf\xc3\xa9", "x"}},
        {"Windows-1252", "caf\xe9\r\n\x80", {"caf\xc3\xa9", "\xe2\x82\xac"}},
        {"UTF-16LE CR LF", utf16le("ab\r\ncd\r\n"), {"ab", "cd"}},
        {"one line, no end", "only", {"only"}},
    };
    for (const Case& c : cases) {
        openText(c.content);
        EXPECT_EQ(forward(), c.lines) << c.what;
        EXPECT_EQ(backward(), c.lines) << c.what;
        // indexStep returns true once indexing is complete. The small argument forces many calls,
        // which tests resuming between steps.
        while (!text.indexStep(7)) {
        }
        EXPECT_EQ(text.lineCount(), c.lines.size()) << c.what;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(text.lineText(text.lineStartOfNumber(i)), c.lines[i]) << c.what << " line " << i;
    }
}

// Once indexed, an empty file counts as one empty line, starting at offset 0.
TEST_F(LazyTextTest, AnEmptyFileIsOneEmptyLine) {
    openText("");
    EXPECT_TRUE(text.indexStep());
    EXPECT_EQ(text.lineCount(), 1u);
    EXPECT_EQ(text.lineText(text.textStart()), "");
    EXPECT_EQ(text.lastLineStart(), 0u);
}

TEST_F(LazyTextTest, LongLinesArePiecesThatNeverSplitACharacter) {
    // 3-byte characters so that a piece of 16 KB cannot end on a character boundary by luck.
    std::string line;
    while (line.size() < 3 * LazyText::kMaxLineBytes + 100) line += "a\xe2\x82\xac";
    // The line is longer than three times kMaxLineBytes, so it needs at least four pieces; five is
    // four pieces plus "end". Joining the pieces gives back the exact bytes, which shows no byte
    // is lost or repeated at a cut.
    openText(line + "\nend\n");
    std::vector<std::string> pieces = forward();
    ASSERT_EQ(pieces.size(), 5u);
    std::string joined;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].size(), LazyText::kMaxLineBytes);
        joined += pieces[i];
    }
    EXPECT_EQ(joined, line);
    EXPECT_EQ(pieces.back(), "end");
    EXPECT_EQ(backward(), pieces);
}

// Before any indexing, lineCount is only an estimate, yet lastLineStart still finds the true last
// line from the end of the file.
TEST_F(LazyTextTest, LineNumbersAreExactWhereIndexedAndEstimatedBeyond) {
    std::string content;
    for (int i = 0; i < 5000; ++i) content += "line " + std::to_string(i) + "\n";
    openText(content);
    // Nothing indexed yet: an estimate, but the last line is found from the end.
    EXPECT_FALSE(text.indexed());
    EXPECT_GT(text.lineCount(), 0u);
    EXPECT_EQ(text.lineText(text.lastLineStart()), "line 4999");
    // Part of it indexed.
    text.indexStep(20000);
    EXPECT_FALSE(text.indexed());
    EXPECT_EQ(text.lineText(text.lineStartOfNumber(1500)), "line 1500");
    EXPECT_EQ(text.lineNumberOf(text.lineStartOfNumber(1500)), 1500u);
    while (!text.indexStep(20000)) {
    }
    EXPECT_EQ(text.lineCount(), 5000u);
    // The probes sit on either side of 1024 and at 4096 and 4999. For each, lineNumberOf must
    // invert lineStartOfNumber exactly.
    for (uint64_t n : {0u, 1023u, 1024u, 1025u, 4096u, 4999u}) {
        uint64_t s = text.lineStartOfNumber(n);
        EXPECT_EQ(text.lineText(s), "line " + std::to_string(n));
        EXPECT_EQ(text.lineNumberOf(s), n);
    }
    // A line number past the end gives the last line.
    EXPECT_EQ(text.lineText(text.lineStartOfNumber(99999)), "line 4999");
}

// The file is about 8 MiB. Sixty lines from the top and sixty back from the end may cost at most 4
// block reads, so opening neither reads nor indexes the whole file.
TEST_F(LazyTextTest, TheFirstScreenAndTheEndReadOnlyAFewBlocks) {
    std::string content;
    while (content.size() < 8u << 20) content += "a line of some sixty characters, give or take a few ....\n";
    openText(content);
    uint64_t s = text.textStart();
    for (int i = 0; i < 60; ++i) s = text.nextLineStart(s);
    uint64_t e = text.lastLineStart();
    for (int i = 0; i < 60; ++i) e = text.prevLineStart(e);
    EXPECT_LE(text.blockReads(), 4u);
}

TEST_F(LazyTextTest, FindIgnoresCaseCrossesReadChunksAndFindNextTakesTheAdjacentMatch) {
    std::string content(1 << 20, '.');
    // The six-byte needle starts 3 bytes before the 1 MiB mark and overruns the string by 3 bytes,
    // so a match has to join data on both sides. The pair returned is a half-open byte range:
    // start and one past the end.
    content.replace((1 << 20) - 3, 6, "NeedLE");
    content += "abab";
    openText(content);
    auto hit = text.find("needle", 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, (1u << 20) - 3);
    EXPECT_EQ(hit->second, (1u << 20) + 3);
    // Two matches that follow each other at once: Find Next starts at the end of the first.
    auto first = text.find("ab", hit->second);
    ASSERT_TRUE(first);
    // nextStart gives where Find Next resumes after a match of the given length. The second "ab"
    // must start exactly where the first one ends.
    auto second = text.find("ab", TextSearch::nextStart(first->first, first->second - first->first));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->first, first->second);
    EXPECT_FALSE(text.find("ab", second->second));
    // An empty needle finds nothing.
    EXPECT_FALSE(text.find("", 0));
}

TEST_F(LazyTextTest, FindInUtf16AndWindows1252Files) {
    // Offsets are file byte offsets. After the 2-byte mark each character takes 2 bytes, and "AB"
    // is the sixth character, so it starts at 2 + 5 * 2 = 12.
    openText(utf16le("xaxbxAB"));
    auto hit = text.find("ab", 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, 2u + 10u); // never the misaligned "a\0b"
    // The needle is UTF-8 while the file bytes are Windows-1252, so find compares the decoded text
    // and still reports the file offset 0.
    openText("caf\xe9 CAF\xc9");
    hit = text.find("caf\xc3\xa9", 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, 0u);
    EXPECT_FALSE(text.find("caf\xc3\xa9", 1)) << "A to Z fold; \xc3\xa9 and \xc3\x89 differ";
    EXPECT_TRUE(text.find("Caf\xc3\xa9 caf", 0));
}

TEST_F(LazyTextTest, CharacterPositionsAndCopiedText) {
    openText("x\xf0\x9f\x98\x80y\xc3\xa9z\r\nsecond\r\n");
    const uint64_t s = text.textStart();
    // x is one unit and the 4-byte character is two, so the 5 bytes before s + 5 are 3 units. Unit
    // 4 follows x, the pair and y, at byte 1 + 4 + 1 = 6. Unit 99 is past the line and stops at
    // byte 9, where CR LF begins.
    EXPECT_EQ(text.unitsBefore(s, s + 5), 3u); // x, a pair for the emoji
    EXPECT_EQ(text.offsetOfUnit(s, 4), s + 6u);
    EXPECT_EQ(text.offsetOfUnit(s, 99), s + 9u);
    bool cut = true;
    // The copied text has CR LF turned into LF. With a limit of 4 bytes, the 4-byte character
    // after x would need 5 bytes, so only "x" fits and cut is set.
    EXPECT_EQ(text.textOf(0, text.size(), 100, &cut), "x\xf0\x9f\x98\x80y\xc3\xa9z\nsecond\n");
    EXPECT_FALSE(cut);
    // A cut never ends inside a character.
    EXPECT_EQ(text.textOf(0, text.size(), 4, &cut), "x");
    EXPECT_TRUE(cut);
}

// makeSpecialFiles creates the two special files named here. open refuses them, a folder and an
// absent file alike. ReadUserFile fails on them and clears its output, and KindOf reports a pipe
// as Other.
TEST_F(LazyTextTest, PipesDevicesAndFoldersAreNeverOpened) {
    ASSERT_TRUE(drtest::makeSpecialFiles(env, "pipe.txt", "zero.txt"));
    env.mkdir("folder.txt");
    for (const char* name : {"pipe.txt", "zero.txt", "folder.txt", "missing.txt"}) {
        EXPECT_FALSE(text.open(env.path(name))) << name;
    }
    std::string out = "x";
    EXPECT_FALSE(ReadUserFile(env.path("zero.txt"), 100, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(KindOf(env.path("pipe.txt")), PathKind::Other);
}

// After opening, the file is cut to 10 bytes under the reader. Reads then give stale or short
// lines, find finds nothing, and indexing still reaches its end.
TEST_F(LazyTextTest, AFileThatShrinksWhileOpenEndsEarlyInsteadOfFailing) {
    openText(std::string(200000, 'a') + "\n");
    ASSERT_EQ(::truncate(env.path("t.txt").c_str(), 10), 0);
    (void)text.lineText(text.lastLineStart()); // stale or short, but no failure
    EXPECT_FALSE(text.find("b", 0));
    while (!text.indexStep()) {
    }
}
