// The page view: local pages only, links handed out as written, nothing from
// the network.
#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <sys/stat.h>

#include "client_window_fixture.h"

using namespace drtest;
using dr::ui::PageLink;
using dr::ui::PageView;

namespace {

class PageViewTest : public ::testing::Test {
protected:
    PageViewTest() {
        view.resize(500, 300);
        view.show();
        // The callback only records each link; nothing is opened, which lets the link test count
        // exactly what the view handed out.
        view.onLink = [this](const PageLink& l) { links.push_back(l); };
    }
    // Members are built in declaration order, so keeping this first makes qtApp() run before
    // PageView's constructor below.
    QApplication& app = qtApp(); // before the first widget
    TestEnv env{drtest::kTestNow, "dr-client"};
    PageView view;
    std::vector<PageLink> links;
};

} // namespace

TEST_F(PageViewTest, ShowsLocalPagesAndBlank) {
    env.write("page.htm", "<html><body><p>Hello there</p></body></html>");
    for (const std::string& url : {"file:///" + env.path("page.htm"), "file://" + env.path("page.htm"), env.path("page.htm")}) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(view.navigate(QString::fromStdString(url)));
        EXPECT_EQ(view.toPlainText(), "Hello there");
        EXPECT_EQ(view.localFile().toStdString(), env.path("page.htm"));
        // Going to about:blank between spellings empties the view, so text left from the previous
        // iteration cannot satisfy the next check.
        ASSERT_TRUE(view.navigate("about:blank"));
        EXPECT_EQ(view.toPlainText(), "");
        EXPECT_EQ(view.location(), "about:blank");
        EXPECT_EQ(view.localFile(), "");
    }
}

// Each refused navigation must return false and leave the page loaded before it untouched.
TEST_F(PageViewTest, RefusesEverythingButLocalFiles) {
    env.write("page.htm", "<p>kept</p>");
    ASSERT_TRUE(view.navigate(QString::fromStdString(env.path("page.htm"))));
    // Remote schemes, a file URL with a host part, a script URL and a relative path are all
    // refused.
    for (const char* url : {"http://example.com/", "https://example.com/x.htm", "ftp://example.com/",
                            "file://server/share/x.htm", "javascript:alert(1)", "relative/page.htm"}) {
        EXPECT_FALSE(view.navigate(url)) << url;
        EXPECT_EQ(view.toPlainText(), "kept") << url;
    }
    // Pictures and style sheets of a page do not come from the network either.
    for (int type : {int(QTextDocument::ImageResource), int(QTextDocument::StyleSheetResource)})
        EXPECT_FALSE(view.document()->resource(type, QUrl("http://example.com/x.png")).isValid());
}

TEST_F(PageViewTest, LoadsLocalPicturesOfAPage) {
    // An 8 by 6 picture saved as PNG, so a width of 8 read back later identifies this very file.
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(env.path("pic.png"))));
    env.write("page.htm", "<img src=\"" + env.path("pic.png") + "\"><img src=\"http://example.com/y.png\">");
    ASSERT_TRUE(view.navigate(QString::fromStdString(env.path("page.htm"))));
    // The picture named by its absolute path resolves to a valid resource once the page is loaded.
    QVariant local = view.document()->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(env.path("pic.png"))));
    EXPECT_TRUE(local.isValid());
    // A picture named relative to the page comes from the page's folder.
    QVariant rel = view.document()->resource(QTextDocument::ImageResource, QUrl("pic.png"));
    // The resource may come back as raw bytes or as a pixmap, so both forms are turned into an
    // image before its width is compared.
    QImage relImage = rel.typeId() == QMetaType::QByteArray ? QImage::fromData(rel.toByteArray())
                                                            : rel.value<QPixmap>().toImage();
    EXPECT_EQ(relImage.width(), 8);
}

TEST_F(PageViewTest, PicturesThatAreNoRegularFilesAreNotRead) {
    // A pipe would block the window forever, a device would never end.
    const std::string pipe = env.path("pipe.png");
    // A named pipe with owner-only permissions; reading it would wait for a writer that never
    // comes.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The pipe and /dev/zero are each placed in the same page in turn.
    for (const std::string& src : {pipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(src);
        env.write("page.htm", "<p>shown</p><img src=\"" + src + "\">");
        ASSERT_TRUE(view.navigate(QString::fromStdString(env.path("page.htm"))));
        // repaint forces layout and image loading now, so a read that blocked would hang the test
        // at this point.
        view.repaint();
        // Only the text before the picture is compared.
        EXPECT_EQ(view.toPlainText().left(5), "shown");
        // An empty byte array means nothing was read from the pipe or the device.
        EXPECT_TRUE(view.document()->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(src))).toByteArray().isEmpty());
    }
}

TEST_F(PageViewTest, LinksAreHandedOutAsWrittenAndNeverFollowed) {
    // Four links: a bare word with a space in it, a file URL with an escaped space, a path
    // relative to the page, and an in-page anchor; the large margin puts the anchor far enough
    // down for a scroll to it.
    env.write("page.htm", "<p><a href=\"FINDreport 2026\">find</a> <a href=\"file:///tmp/x%20y.txt\">file</a> "
                          "<a href=\"notes/a.txt\">relative</a> <a href=\"#bottom\">down</a></p>"
                          "<p style=\"margin-top:2000px\"><a name=\"bottom\"></a>end</p>");
    ASSERT_TRUE(view.navigate(QString::fromStdString(env.path("page.htm"))));
    ASSERT_TRUE(clickLink(view, "2026"));
    ASSERT_TRUE(clickLink(view, "y.txt"));
    ASSERT_TRUE(clickLink(view, "a.txt"));
    ASSERT_TRUE(clickLink(view, "#bottom")); // only scrolls
    // The anchor click only scrolls, so three links reach onLink, in the order they were clicked.
    ASSERT_EQ(links.size(), 3u);
    // The href is handed out exactly as written, case and space included, with no scheme added.
    EXPECT_EQ(links[0].href, "FINDreport 2026");
    // The url field has the escaped space decoded to a plain one.
    EXPECT_EQ(links[1].url.toLocalFile(), "/tmp/x y.txt");
    // A relative href is resolved against the folder of the page that holds it.
    EXPECT_EQ(links[2].url.toLocalFile().toStdString(), env.path("notes/a.txt"));
    // No click navigated: the view still shows the page it loaded.
    EXPECT_EQ(view.localFile().toStdString(), env.path("page.htm"));
    // localPathOf turns the written href into the same decoded path as the url field.
    EXPECT_EQ(PageView::localPathOf(links[1].href), "/tmp/x y.txt");
    // Plain paths, as Preview mode and the folders box write them.
    EXPECT_EQ(PageView::localPathOf("/tmp/caf%C3%A9%23 1.txt"), QString::fromUtf8("/tmp/caf\xc3\xa9# 1.txt"));
}

TEST_F(PageViewTest, ReadsPagesInUtf8OrLatin1) {
    // Both pages hold the same word, one in UTF-8 bytes and one in Latin-1 bytes; each must come
    // out as the same text.
    env.write("utf8.htm", "<p>caf\xc3\xa9</p>");
    env.write("latin1.htm", "<p>caf\xe9</p>");
    for (const char* name : {"utf8.htm", "latin1.htm"}) {
        ASSERT_TRUE(view.navigate(QString::fromStdString(env.path(name))));
        EXPECT_EQ(view.toPlainText(), QString::fromUtf8("caf\xc3\xa9")) << name;
    }
}

// tidyMarkup is static, so it is tested as plain markup in, markup out, with no view.
TEST(PageTidyMarkup, ReadsThePagesAsALenientBrowserDoes) {
    struct Case { const char* in; const char* out; };
    // Each case pairs raw markup with its tidied form; among the uncommented ones, stray closing
    // tags after unmatched cells and a leading table close are dropped, unquoted attributes stay,
    // and tags that only begin with tr or td are left alone.
    const Case cases[] = {
        // A row closed twice would end the enclosing table.
        {"<TABLE><TR><TD><TABLE><TR><TD>x</TD></TR>\r\n</TR></TABLE></TD><TD>y</TD></TR></TABLE>",
         "<TABLE><TR><TD><TABLE><TR><TD>x</TD></TR>\r\n</TABLE></TD><TD>y</TD></TR></TABLE>"},
        // Rows left open are closed by the next row or the table's end.
        {"<table><TR><TD>a</TD>\r\n<TR><TD>b</TD>\r\n</TR></table>", "<table><TR><TD>a</TD>\r\n<TR><TD>b</TD>\r\n</TR></table>"},
        {"<td>  0<td> x</td></td></tr>", "<td>  0<td> x"},
        {"</table><p>text</p>", "<p>text</p>"},
        {"<table width=50%><tr><TD valign=top>in</td></tr></table>", "<table width=50%><tr><TD valign=top>in</td></tr></table>"},
        {"<trace>and <tdx> stay</tdx>", "<trace>and <tdx> stay</tdx>"},
        // A line break after a heading would pull the next inline tag into it.
        {"<H3>Summary</H3>\r\n<FONT size=1>updated</font><BR>", "<H3>Summary</H3><FONT size=1>updated</font><BR>"},
        {"<H3>Search</H3>\r\nSearching in <B>x</B>", "<H3>Search</H3>\r\nSearching in <B>x</B>"},
        {"<p>one</p> \r\n <b>two</b>", "<p>one</p><b>two</b>"},
        // The last cell of a table-mode row ends with a line break.
        {"<table><tr><td> <a href=\"f\">f</a><BR></td></tr> </table>",
         "<table><tr><td> <a href=\"f\">f</a></td></tr> </table>"},
        {"<table><tr><td>a<BR>b<br/>\r\n</TD></tr></table>", "<table><tr><td>a<BR>b</TD></tr></table>"},
    };
    // The input is printed on failure so the failing case can be told apart.
    for (const Case& k : cases) EXPECT_EQ(PageView::tidyMarkup(k.in).toStdString(), k.out) << k.in;
}
