/*
 * Checks PlanDisplay, which takes a view mode and a path and chooses the pane to show the file in
 * and, for the text pane, how the text is laid out. Each choice follows from the file's extension
 * and its size measured against kPlainTextBytes and kPageLayoutBytes. A second test makes sure
 * pipes, device links, folders and missing paths never get a readable plan.
 */
#include <gtest/gtest.h>

#include "dirroll/core/file_types.h"
#include "dirroll/viewers/viewer_plan.h"
#include "support/test_env.h"
#include "viewer_files.h"

using namespace dr::roll;

// Gives each test env, through which the files are written and named.
class ViewerPlanTest : public drtest::EnvTest {};

TEST_F(ViewerPlanTest, PaneAndTextViewByModeTypeAndSize) {
    env.write("a.txt", "text");
    env.write("a.rtf", "{\\rtf1 x}");
    env.write("a.htm", "<p>x</p>");
    // One byte over kPageLayoutBytes turns a web page into plain text in fixed font with
    // pageAsText set, while a PDF of that size still goes to the document view.
    env.write("big.htm", std::string(kPageLayoutBytes + 1, 'x'));
    env.write("a.png", "not really");
    env.write("a.PNG", "not really");
    // kPlainTextBytes is the last size shown as Plain: plain.txt at exactly that size stays Plain,
    // and big.txt, one byte larger, is Lazy.
    env.write("big.txt", std::string(kPlainTextBytes + 1, 'x'));
    env.write("plain.txt", std::string(kPlainTextBytes, 'x'));
    env.write("a.pdf", "%PDF-1.4");
    env.write("big.PDF", std::string(kPageLayoutBytes + 1, 'x'));
    env.write("a.doc", "word");
    // Extensions match without regard to case, so a.Dot, a.PNG and big.PDF are planned like their
    // lowercase forms.
    env.write("a.Dot", "word");
    env.write("a.mht", "MIME-Version: 1.0");
    // Only the extension counts, not the name before it, so pdf.htm is still a page.
    env.write("pdf.htm", "<p>x</p>");
    struct Case {
        int mode;
        const char* name;
        Pane pane;
        TextView text;
        bool fixed, pageAsText;
    } cases[] = {
        {kModeVariableText, "a.txt", Pane::Text, TextView::Plain, false, false},
        {kModeFixedText, "a.txt", Pane::Text, TextView::Plain, true, false},
        {kModeVariableText, "a.rtf", Pane::Text, TextView::Rtf, false, false},
        {kModeFixedText, "plain.txt", Pane::Text, TextView::Plain, true, false},
        {kModeFixedText, "big.txt", Pane::Text, TextView::Lazy, true, false},
        {kModePicture, "a.txt", Pane::Picture, TextView::Plain, false, false},
        {kModeWeb, "a.htm", Pane::Page, TextView::Plain, false, false},
        {kModeWeb, "big.htm", Pane::Text, TextView::Plain, true, true},
        {kModeWeb, "a.png", Pane::Picture, TextView::Plain, false, false},
        {kModeWeb, "a.PNG", Pane::Picture, TextView::Plain, false, false},
        {kModeStrings, "a.txt", Pane::None, TextView::Plain, false, false},
        {kModeDetails, "a.txt", Pane::None, TextView::Plain, false, false},
        // The document kinds of the web list go to the document view; other pages stay pages.
        {kModeWeb, "a.pdf", Pane::Document, TextView::Plain, false, false},
        {kModeWeb, "big.PDF", Pane::Document, TextView::Plain, false, false},
        {kModeWeb, "a.doc", Pane::Document, TextView::Plain, false, false},
        {kModeWeb, "a.Dot", Pane::Document, TextView::Plain, false, false},
        {kModeWeb, "a.mht", Pane::Page, TextView::Plain, false, false},
        {kModeWeb, "pdf.htm", Pane::Page, TextView::Plain, false, false},
        {kModeVariableText, "a.pdf", Pane::Text, TextView::Plain, false, false},
        {kModeOle, "a.txt", Pane::Document, TextView::Plain, false, false},
        {9, "a.txt", Pane::None, TextView::Plain, false, false},
    };
    // Any mode outside the known ones, such as 9, gives Pane::None; every plan here must still be
    // readable, because all these files exist.
    for (const Case& c : cases) {
        ViewerPlan p = PlanDisplay(c.mode, env.path(c.name));
        const std::string what = std::string(c.name) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(p.pane, c.pane) << what;
        EXPECT_TRUE(p.readable()) << what;
        // text and fixedFont only matter when the text pane is chosen.
        if (p.pane == Pane::Text) {
            EXPECT_EQ(p.text, c.text) << what;
            EXPECT_EQ(p.fixedFont, c.fixed) << what;
        }
        EXPECT_EQ(p.pageAsText, c.pageAsText) << what;
    }
    // The note writes the byte count with thousands separators.
    EXPECT_NE(PageTooLargeNote(1048577).find("1,048,577 bytes"), std::string::npos);
}

// For paths that are not regular files, in each of the four modes, the plan carries the kind
// found, a size of zero and no page-as-text fallback.
TEST_F(ViewerPlanTest, PipesDevicesFoldersAndMissingFilesAreNotReadable) {
    // The pipe and the device link get names with extensions the viewers would otherwise open, so
    // only the kind of file can keep them out.
    ASSERT_TRUE(drtest::makeSpecialFiles(env, "pipe.htm", "zero.jpg"));
    // A folder named like a text file checks that the kind of path outweighs its extension.
    env.mkdir("dir.txt");
    struct Case {
        const char* name;
        PathKind kind;
    } cases[] = {{"pipe.htm", PathKind::Other}, {"zero.jpg", PathKind::Other}, {"dir.txt", PathKind::Folder},
                 {"gone.txt", PathKind::Missing}};
    for (const Case& c : cases)
        for (int mode : {kModeVariableText, kModeFixedText, kModePicture, kModeWeb}) {
            ViewerPlan p = PlanDisplay(mode, env.path(c.name));
            EXPECT_EQ(p.kind, c.kind) << c.name << " mode " << mode;
            EXPECT_FALSE(p.readable()) << c.name;
            EXPECT_EQ(p.size, 0u);
            EXPECT_FALSE(p.pageAsText);
        }
}
