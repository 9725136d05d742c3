// The viewer panes in the main window: the mode a row's file gets, what each
// pane shows of real files made here, Find, the clipboard, and the File Types
// dialog.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <arpa/inet.h>
#include <fcntl.h>

#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ini.h"
#include "common/runtime.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/file_types.h"
#include "dirroll/viewers/viewer_plan.h"
#include "ui/common/page_view.h"
#include "ui/common/qt_host.h"
#include "ui/common/twips.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/viewers/document_pane.h"
#include "ui/dirroll/viewers/frm_file_types.h"
#include "ui/dirroll/viewers/lazy_text_view.h"
#include "ui/dirroll/viewers/picture_pane.h"
#include "ui/dirroll/viewers/text_pane.h"
#include "window_fixture.h"

using namespace dr;
using namespace dr::ui;
using drtest::settle;

namespace {

// Names the one pane of the four that shown() finds visible.
enum class Shown { Text, Picture, Page, Document };

// A local TCP port that counts the connections made to it.
class Listener {
public:
    Listener() {
        // Non-blocking, so that accept in connected() returns at once when nothing has connected
        // instead of waiting.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // Zeroed, so the port is 0 and bind takes any free port; getsockname then reads back the
        // port chosen.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // ok_ is true only if every step succeeded; each call runs only after the one before it
        // succeeded.
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0 &&
              ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return ok_; }
    int port() const { return port_; }
    // Takes at most one pending connection per call and closes it; false means nothing had
    // connected by the time of the call.
    bool connected() const {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c >= 0) ::close(c);
        return c >= 0;
    }

private:
    int fd_ = -1, port_ = 0;
    bool ok_ = false;
};

class ViewerTest : public drtest::WindowTest {
protected:
    // A window whose list holds the named files of folder "v" (made by the caller).
    void startWith(const std::vector<std::string>& names) {
        std::vector<std::tuple<std::string, std::string, int>> rows;
        // Each row is (name, folder with a trailing slash, 1) for the saved list written below.
        for (const std::string& n : names) rows.emplace_back(n, env.path("v") + "/", 1);
        writeProfile("Viewer", "v");
        writeSavedList("Viewer", rows);
        start();
        // At 15 twips a pixel, this is 1000 by 600 pixels, large enough for the panes to lay out.
        w->resize(toPx(15000), toPx(9000));
        w->show();
        settle();
        // Choosing the profile loads the saved list into the window, so rows exist only after
        // this.
        chooseProfile("Viewer");
    }
    void put(const std::string& name, const std::string& bytes) {
        env.mkdir("v");
        env.write("v/" + name, bytes);
    }
    std::string path(const std::string& name) const { return env.path("v/" + name); }
    void click(const std::string& name) {
        // Finds the row by its Filename column and makes it current, which makes the window show
        // that row's file. The loop returns at the first match.
        for (size_t r = 0; r < w->model.files.size(); ++r)
            if (w->model.files.text(r, roll::Filename) == name) {
                w->lvwFiles->setCurrentIndex(w->filesModel->index(static_cast<int>(r), roll::Filename));
                waitForPicture();
                return;
            }
        // A name with no row fails the test without stopping it, so the later checks still run.
        ADD_FAILURE() << "no row " << name;
    }
    void waitForPicture() {
        // Pictures load in the background. This polls the events in 20 ms slices until the picture
        // pane reports that it is not loading, or 10 s pass.
        QElapsedTimer t;
        t.start();
        while (w->picFile->loading() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
    }
    Shown shown() const {
        // Exactly one of the four panes must be visible after any display step.
        EXPECT_EQ(int(w->txtFile->isVisible()) + int(w->picFile->isVisible()) + int(w->WebBrowser1->isVisible()) +
                      int(w->oleDoc->isVisible()),
                  1);
        // Falls through to Text when none of the other three panes is visible.
        return w->picFile->isVisible()      ? Shown::Picture
               : w->WebBrowser1->isVisible() ? Shown::Page
               : w->oleDoc->isVisible()      ? Shown::Document
                                             : Shown::Text;
    }
    // A stand-in for LibreOffice: after `before` (shell lines) it puts the PDF
    // made.pdf where the conversion's output belongs.
    void standInConverter(const std::string& before = "") {
        // The PDF is made once up front, and the script copies it into place, so a "conversion"
        // always yields this one-page file.
        writePdf(env.path("made.pdf"), "converted page");
        env.write("soffice.sh", drtest::standInConverterScript(before, env.path("made.pdf")));
        ::chmod(env.path("soffice.sh").c_str(), 0755);
        plat.runLimited = true;
        roll::ConverterSettings s;
        s.soffice = env.path("soffice.sh");
        s.cacheFolder = env.path("cache");
        // The document pane takes the settings from here on; converted files go under the cache
        // folder.
        w->oleDoc->setConverterSettings(s);
    }
    static void writePdf(const std::string& file, const char* text) {
        // The painter is declared after the writer, so it is destroyed first and ends the painting
        // before the writer goes away, which completes the PDF file.
        QPdfWriter pdf(qs(file));
        QPainter p(&pdf);
        p.drawText(200, 200, text);
    }
    // Reads the ordinary text view; large files use the lazy view, which has its own accessors.
    QString plainText() const { return w->txtFile->plain->toPlainText(); }
    std::string log() const { return env.read("dirroll.log"); }

    static std::string picture(const char* format, QSize size = QSize(40, 30)) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::blue);
        // The top-left quarter is red and the rest is blue, so pixel (0, 0) reads red and tells a
        // decoded picture from a blank one.
        QPainter(&img).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::red);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // The format string selects the encoder; a format the build lacks fails here with its name
        // shown.
        EXPECT_TRUE(img.save(&buf, format)) << format;
        return bytes.toStdString();
    }
};

} // namespace

TEST_F(ViewerTest, EachFileShowsInThePaneItsTypeAsksFor) {
    put("notes.txt", "plain words\r\nsecond line\r\n");
    put("main.c", "int main(void) { return 0; }\n");
    put("head.h", "#define X 1\n");
    put("README", "no extension\n");
    put("page.htm", "<html><body><h1>Title</h1><p>Body text</p></body></html>");
    put("photo.jpg", picture("JPG"));
    put("shot.png", picture("PNG"));
    put("letter.rtf", "{\\rtf1\\ansi {\\b Dear} reader\\par second}");
    // The list's order matches the put calls above; click looks rows up by name, so the order does
    // not matter for the checks.
    startWith({"notes.txt", "main.c", "head.h", "README", "page.htm", "photo.jpg", "shot.png", "letter.rtf"});
    struct Case {
        const char* name;
        int mode;
        Shown pane;
        // nullptr for pictures, whose checks use size and colour instead of text.
        const char* text; // the text pane's text, or the page's
    } cases[] = {
        {"notes.txt", roll::kModeFixedText, Shown::Text, "plain words\nsecond line\n"},
        {"main.c", roll::kModeFixedText, Shown::Text, "int main(void) { return 0; }\n"},
        {"head.h", roll::kModeFixedText, Shown::Text, "#define X 1\n"},
        {"README", roll::kModeFixedText, Shown::Text, "no extension\n"},
        {"page.htm", roll::kModeWeb, Shown::Page, "Title\nBody text"},
        {"photo.jpg", roll::kModePicture, Shown::Picture, nullptr},
        {"shot.png", roll::kModeWeb, Shown::Picture, nullptr},
        {"letter.rtf", roll::kModeFixedText, Shown::Text, "Dear reader\nsecond"},
    };
    // Each case names the mode the row's type chooses and the pane that mode shows. A PNG chosen
    // for the web mode still shows in the picture pane, and the RTF's text loses its markup but
    // keeps its line breaks.
    for (const Case& c : cases) {
        click(c.name);
        EXPECT_EQ(w->currentFile, path(c.name));
        EXPECT_EQ(w->cmbView->currentIndex(), c.mode) << c.name;
        EXPECT_EQ(shown(), c.pane) << c.name;
        if (c.pane == Shown::Text) {
            EXPECT_EQ(plainText().toStdString(), c.text) << c.name;
        }
        if (c.pane == Shown::Page) {
            EXPECT_EQ(w->WebBrowser1->toPlainText().toStdString(), c.text) << c.name;
        }
        if (c.pane == Shown::Picture) {
            EXPECT_EQ(w->picFile->pictureSize(), QSize(40, 30)) << c.name;
            // JPEG is lossy, so the red corner is checked with thresholds, not exact values.
            const QColor top = w->picFile->image().pixelColor(0, 0); // JPEG is near enough
            EXPECT_GT(top.red(), 200) << c.name;
            EXPECT_LT(top.blue(), 60) << c.name;
        }
    }
    // Rich text keeps its formatting; mode 1 uses the fixed-width font at 8 points.
    click("letter.rtf");
    QTextBlock first = w->txtFile->plain->document()->firstBlock();
    EXPECT_EQ(first.begin().fragment().text().toStdString(), "Dear");
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(w->txtFile->fontPointSize(), 8);
    EXPECT_TRUE(QFontInfo(w->txtFile->plain->font()).fixedPitch());
}

TEST_F(ViewerTest, TheModeBoxTheDisplayMenuAndAutomaticChoiceOff) {
    put("a.txt", "hello");
    put("b.jpg", picture("JPG"));
    startWith({"a.txt", "b.jpg"});
    click("a.txt");
    // Variable width shows the same text in a proportional font, which the fixed-pitch check
    // confirms.
    w->mnuDisplay[0]->trigger(); // F4: variable width
    EXPECT_EQ(w->cmbView->currentIndex(), 0);
    EXPECT_EQ(shown(), Shown::Text);
    EXPECT_EQ(plainText(), "hello");
    EXPECT_FALSE(QFontInfo(w->txtFile->plain->font()).fixedPitch());
    w->mnuDisplay[3]->trigger(); // F7: the text as a page
    EXPECT_EQ(shown(), Shown::Page);
    EXPECT_EQ(w->WebBrowser1->toPlainText(), "hello");

    // Automatic choice off: every file keeps the mode of the box.
    w->mnuOptionsAutoChoose->trigger();
    EXPECT_FALSE(w->chkAutoselect->isChecked());
    // Emitting activated stands for the user's choice, and setCurrentIndex makes the box show it,
    // since emitting the signal does not move the index.
    emit w->cmbView->activated(1);
    w->cmbView->setCurrentIndex(1);
    click("b.jpg");
    EXPECT_EQ(w->cmbView->currentIndex(), 1);
    // The JPEG shows in the text pane because the box's mode wins over the file's type.
    EXPECT_EQ(shown(), Shown::Text);
    EXPECT_TRUE(plainText().startsWith(QString::fromUtf8("\xc3\xbf\xc3\x98"))); // a JPEG's bytes as Windows-1252 text
}

TEST_F(ViewerTest, TextInEachEncodingAndLineEnd) {
    struct Case {
        const char* name;
        // Held as std::string so that cases built with an explicit length keep their zero bytes,
        // where a C string would stop at the first one.
        std::string bytes;
        const char* text;
    } cases[] = {
        {"crlf.txt", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"cr.txt", "one\rtwo", "one\ntwo"},
        {"bom.txt", "\xef\xbb\xbf" "caf\xc3\xa9\n", "caf\xc3\xa9\n"},
        {"u16.txt", std::string("\xff\xfe" "h\0i\0\r\0\n\0\xac\x20", 12), "hi\n\xe2\x82\xac"},
        {"ansi.txt", "caf\xe9 \x80\r\n", "caf\xc3\xa9 \xe2\x82\xac\n"},
        {"nul.txt", std::string("a\0b", 3), "a\xef\xbf\xbd" "b"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        put(c.name, c.bytes);
        names.push_back(c.name);
    }
    startWith(names);
    for (const Case& c : cases) {
        click(c.name);
        EXPECT_EQ(plainText().toStdString(), c.text) << c.name;
    }
}

TEST_F(ViewerTest, LargeTextsOpenInTheViewThatReadsOnlyWhatIsOnScreen) {
    std::string big;
    // Keeps appending numbered lines until the text passes kPlainTextBytes, the size above which
    // the lazy view is used. "THE END" follows with no newline, so it is the last line.
    for (int i = 0; big.size() <= roll::kPlainTextBytes; ++i) big += "row " + std::to_string(i) + " of a large file\n";
    put("big.txt", big + "THE END");
    startWith({"big.txt"});
    click("big.txt");
    ASSERT_TRUE(w->txtFile->showsLazy());
    LazyTextView* v = w->txtFile->lazy;
    v->repaint();
    ASSERT_FALSE(v->visibleLines().isEmpty());
    EXPECT_EQ(v->visibleLines().first(), "row 0 of a large file");
    v->scrollToEnd();
    v->repaint();
    EXPECT_EQ(v->visibleLines().last(), "THE END");
    // Few block reads after showing the top and the end show that the view reads only the parts on
    // screen.
    EXPECT_LT(v->text().blockReads(), 10u);
    // Find, and Find Next from the end of the selection.
    env.host.expectInput("OF A LARGE FILE");
    w->findTextCommand();
    // The search ignores case and "row 0 " is 6 characters, so the first match starts at offset 6.
    EXPECT_EQ(v->selectionStart(), 6u);
    // Clearing the selection makes Find Next start from offset 0, so the next match found is the
    // file's last line.
    v->select(0, 0);
    w->search.text = "the end";
    w->findNextCommand();
    // "THE END" is 7 bytes placed right after big, so the match ends at big.size() + 7.
    EXPECT_EQ(v->selectionEnd(), big.size() + 7);
    bool cut = false;
    EXPECT_EQ(w->txtFile->selectedText(1000, &cut), "THE END");
    // The limit of 10 cuts the text to its first 10 characters and sets cut.
    EXPECT_EQ(w->txtFile->entireText(10, &cut), "row 0 of a");
    EXPECT_TRUE(cut);
}

TEST_F(ViewerTest, FindStartsAtTheTopAndFindNextRightAfterTheSelection) {
    // In "abab x AB", "ab" matches at 0-2 and 2-4, and "AB" at 7-9 without regard to case.
    put("f.txt", "abab x AB");
    startWith({"f.txt"});
    click("f.txt");
    auto selection = [&] {
        QTextCursor c = w->txtFile->plain->textCursor();
        return std::make_pair(c.selectionStart(), c.selectionEnd());
    };
    env.host.expectInput("ab");
    w->findTextCommand();
    EXPECT_EQ(selection(), std::make_pair(0, 2));
    // The prompt text is read from the host's record of the input request.
    ASSERT_EQ(env.host.inputs.size(), 1u);
    EXPECT_EQ(env.host.inputs[0], "Enter Text to search for");
    w->findNextCommand();
    EXPECT_EQ(selection(), std::make_pair(2, 4)); // the match that follows at once
    w->findNextCommand();
    EXPECT_EQ(selection(), std::make_pair(7, 9)); // without regard to case
    w->findNextCommand();
    EXPECT_EQ(selection(), std::make_pair(7, 9)); // no more: the selection stays

    // Cancel gives an empty search text, which finds nothing and moves nothing.
    env.host.expectInput(std::nullopt);
    // nullopt stands for Cancel in the scripted host.
    w->findTextCommand();
    EXPECT_EQ(w->search.text, "");
    w->findNextCommand();
    EXPECT_EQ(selection(), std::make_pair(7, 9));
}

TEST_F(ViewerTest, ClipboardCopiesWrapAndFontSize) {
    put("c.txt", "first line\nsecond line");
    startWith({"c.txt"});
    click("c.txt");
    QClipboard* cb = QApplication::clipboard();
    w->mnuPopUpTextCopyAll->trigger();
    EXPECT_EQ(cb->text(), "first line\nsecond line");
    QTextCursor c = w->txtFile->plain->textCursor();
    // "first line\nsecond line" has "line" at 6-9, the newline at 10 and "second" at 11-16, so 6
    // to 17 selects "line\nsecond".
    c.setPosition(6);
    c.setPosition(17, QTextCursor::KeepAnchor);
    w->txtFile->plain->setTextCursor(c);
    w->mnuPopUpTextCopySelected->trigger();
    EXPECT_EQ(cb->text(), "line\nsecond");
    w->mnuPopUpTextCopyName->trigger();
    EXPECT_EQ(cb->text().toStdString(), path("c.txt"));

    // The two wrap marks are independent; the margin is the one set last.
    EXPECT_EQ(w->txtFile->plain->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    w->mnuOptWrapText->trigger();
    EXPECT_EQ(w->txtFile->plain->lineWrapMode(), QPlainTextEdit::NoWrap);
    w->mnuPopUpTextWrapText->trigger(); // unchecks the pop-up's mark: still no wrap
    EXPECT_FALSE(w->mnuPopUpTextWrapText->isChecked());
    w->mnuPopUpTextWrapText->trigger();
    EXPECT_EQ(w->txtFile->plain->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_FALSE(w->mnuOptWrapText->isChecked());

    // The step is 3 points each way: one step up and two down end 3 below the start.
    const int size = w->txtFile->fontPointSize();
    w->mnuPopUpTextFontUp->trigger();
    EXPECT_EQ(w->txtFile->fontPointSize(), size + 3);
    w->mnuPopUpTextFontDown->trigger();
    w->mnuPopUpTextFontDown->trigger();
    EXPECT_EQ(w->txtFile->fontPointSize(), size - 3);
    // Many steps down stop at a size the pane accepts instead of reaching zero or less.
    for (int i = 0; i < 10; ++i) w->mnuPopUpTextFontDown->trigger();
    EXPECT_GE(w->txtFile->fontPointSize(), 1); // a size the pane refuses leaves it
}

TEST_F(ViewerTest, PicturesOfEveryFormatDrawnAtTheirOwnSizeAndCutAtThePane) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"p.bmp", picture("BMP")}, {"p.jpeg", picture("JPEG")}, {"p.gif", picture("PNG")}, // GIF list, PNG bytes
        {"big.jpg", picture("JPG", QSize(4000, 3000))},
        {"broken.jpg", "\xff\xd8 not a picture"},
    };
    std::vector<std::string> names;
    for (auto& [n, b] : files) {
        put(n, b);
        names.push_back(n);
    }
    // TIFF and WebP support depends on the Qt image plugins installed, so those files are added
    // only when a writer exists.
    for (const char* fmt : {"tiff", "webp"})
        if (QImageWriter::supportedImageFormats().contains(fmt)) {
            std::string n = std::string("p.") + fmt;
            put(n, picture(fmt));
            names.push_back(n);
        }
    put("p.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='40' height='30' fill='red'/></svg>");
    names.push_back("p.svg");
    startWith(names);
    // Set after startup and before the clicks, so every extension used here is in the picture list
    // when each row is shown.
    roll::fileTypeTable().lists[roll::kModePicture] = "BMP,JPEG,JPG,GIF,TIFF,WEBP,SVG,";
    for (const std::string& n : names) {
        // big.jpg and broken.jpg get their own checks below.
        if (n == "big.jpg" || n == "broken.jpg") continue;
        click(n);
        EXPECT_EQ(shown(), Shown::Picture) << n;
        EXPECT_EQ(w->picFile->pictureSize(), QSize(40, 30)) << n;
        EXPECT_FALSE(w->picFile->image().isNull()) << n;
    }
    click("big.jpg");
    EXPECT_EQ(w->picFile->pictureSize(), QSize(4000, 3000));
    // The pane keeps only a copy no wider than the pane, or 1920 pixels, and shorter than the full
    // 3000.
    EXPECT_LE(w->picFile->image().width(), std::max(w->picFile->width(), 1920)); // only what the pane shows
    EXPECT_LT(w->picFile->image().height(), 3000);
    QApplication::clipboard()->clear();
    w->mnuPopUpPicCopy->trigger();
    // Copy puts the full-size picture on the clipboard, not the cut copy held for the screen.
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(4000, 3000)); // the whole picture

    click("broken.jpg");
    EXPECT_EQ(shown(), Shown::Picture);
    // A file that does not decode leaves the pane showing with no image and writes the error to
    // dirroll.log.
    EXPECT_TRUE(w->picFile->image().isNull());
    EXPECT_NE(log().find("Error reading the picture " + path("broken.jpg")), std::string::npos);
}

TEST_F(ViewerTest, PagesNeverFetchOrRunAnythingAndLinksGoWhereTheyBelong) {
    Listener server;
    ASSERT_TRUE(server.ok());
    // Every remote reference in the page points at this listener, so any fetch would show up as a
    // connection.
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.port());
    put("other.htm", "<p>Other page</p>");
    put("tool.sh", "#!/bin/sh\necho ran\n");
    // The page holds a script, two remote images and four kinds of link, each checked below.
    put("page.htm", "<html><head><script>document.write('SCRIPT RAN')</script></head><body>"
                    "<p>Text</p><img src='" + remote + "/x.png'><img src='" + remote + "/y.png' width=10>"
                    "<a href='other.htm'>local</a> <a href='" + remote + "/site'>web</a> "
                    "<a href='mailto:a@b.c'>mail</a> <a href='tool.sh'>tool</a></body></html>");
    startWith({"page.htm", "other.htm", "tool.sh"});
    click("page.htm");
    EXPECT_EQ(shown(), Shown::Page);
    // Gives any fetch 200 ms of event processing to happen before the listener is polled.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_FALSE(server.connected());
    EXPECT_FALSE(w->WebBrowser1->toPlainText().contains("SCRIPT RAN"));

    w->WebBrowser1->activateLink(QString::fromStdString(remote + "/site"));
    w->WebBrowser1->activateLink("mailto:a@b.c");
    // Web and mail links go to the platform's opener, which records them here.
    EXPECT_EQ(plat.opened, (std::vector<std::string>{remote + "/site", "mailto:a@b.c"}));
    w->WebBrowser1->activateLink("tool.sh");
    EXPECT_EQ(plat.opened.size(), 2u); // a local program is never started from a page
    // A link to another local page loads that page in the same pane.
    w->WebBrowser1->activateLink("other.htm");
    EXPECT_EQ(w->WebBrowser1->toPlainText(), "Other page");
    EXPECT_FALSE(server.connected());
}

TEST_F(ViewerTest, PagesAboveTheLayoutLimitShowAsTextWithANote) {
    std::string page = "<html><body>";
    while (page.size() <= roll::kPageLayoutBytes) page += "<p>paragraph of a very large page</p>\n";
    put("huge.htm", page + "</body></html>");
    startWith({"huge.htm"});
    click("huge.htm");
    EXPECT_EQ(shown(), Shown::Text);
    EXPECT_TRUE(w->txtFile->note->isVisible());
    EXPECT_TRUE(w->txtFile->note->text().contains("Open in browser"));
    // The page's source shows as plain text.
    EXPECT_TRUE(plainText().startsWith("<html><body><p>paragraph"));
}

TEST_F(ViewerTest, PipesAndDevicesNamedAsATextAPictureAndAPageShowNothing) {
    env.mkdir("v");
    // A FIFO with no writer and a link to /dev/zero can block a reader or never end, so each name
    // tests that opening such a file shows nothing in its pane.
    ASSERT_EQ(::mkfifo(path("pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero.htm").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero.txt").c_str()), 0);
    put("real.txt", "real");
    startWith({"real.txt", "pipe.txt", "pipe.jpg", "zero.htm", "zero.txt"});
    for (const char* n : {"pipe.txt", "pipe.jpg", "zero.htm", "zero.txt"}) {
        // A real file is shown before each special one, so text left from it would show up as a
        // failure.
        click("real.txt");
        ASSERT_EQ(plainText(), "real");
        click(n);
        EXPECT_EQ(w->currentFile, path(n));
        EXPECT_TRUE(plainText().isEmpty()) << n;
        EXPECT_TRUE(w->picFile->image().isNull()) << n;
        EXPECT_TRUE(w->WebBrowser1->toPlainText().isEmpty()) << n;
    }
}

TEST_F(ViewerTest, AFileDeletedSinceTheListWasMadeClearsEveryPane) {
    put("here.txt", "still here");
    put("pic.jpg", picture("JPG"));
    put("gone.jpg", picture("JPG"));
    writePdf(path("paper.pdf"), "page one");
    startWith({"here.txt", "pic.jpg", "gone.jpg", "paper.pdf"});
    click("here.txt");
    ::unlink(path("gone.jpg").c_str());
    click("gone.jpg");
    // The text pane is emptied and forgets its file, so nothing of here.txt is left.
    EXPECT_TRUE(plainText().isEmpty());
    EXPECT_TRUE(w->txtFile->file().empty());
    click("pic.jpg");
    ASSERT_FALSE(w->picFile->image().isNull());
    click("gone.jpg");
    EXPECT_EQ(w->lblCaption->text().toStdString(),
              "gone.jpg  (FILE DOES NOT EXIST - Click 'Refresh' to update dirroll)");
    // The blank picture of the program folder, never the previous file's.
    EXPECT_EQ(w->picFile->file(), env.path("empty.jpg"));
    // The blank picture is empty.jpg from the program folder, one pixel square, and the page pane
    // loads empty.htm from there too.
    EXPECT_EQ(w->picFile->pictureSize(), QSize(1, 1));
    EXPECT_EQ(w->WebBrowser1->localFile().toStdString(), env.path("empty.htm"));

    // Nor the previous document: a double-click would open it.
    click("paper.pdf");
    // The PDF is not in the OLE list, so asking for the OLE mode puts up the question; Yes opens
    // it in the document pane.
    env.host.expectBox(Answer::Yes, "view this file as an OLE object");
    w->mnuDisplay[roll::kModeOle]->trigger();
    ASSERT_EQ(ss(w->oleDoc->currentPath()), path("paper.pdf"));
    click("gone.jpg");
    // The document pane is emptied and holds no pages.
    EXPECT_TRUE(w->oleDoc->currentPath().isEmpty());
    EXPECT_EQ(w->oleDoc->pageCount(), 0);
}

TEST_F(ViewerTest, AClickOnTheNextRowWhileAPictureLoadsShowsTheNewRowsFile) {
    // 5000 by 5000 pixels takes long enough to load that the next click comes while it is still
    // loading.
    put("huge.png", picture("PNG", QSize(5000, 5000)));
    put("next.txt", "next file");
    startWith({"huge.png", "next.txt"});
    w->lvwFiles->setCurrentIndex(w->filesModel->index(0, roll::Filename)); // no waiting
    EXPECT_TRUE(w->picFile->loading());
    click("next.txt");
    EXPECT_EQ(shown(), Shown::Text);
    EXPECT_EQ(plainText(), "next file");
    // Gives the old load three seconds to finish; its late result must not replace the text pane
    // or fill the picture pane.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 3000);
    settle();
    EXPECT_EQ(shown(), Shown::Text);
    EXPECT_TRUE(w->picFile->image().isNull());
}

TEST_F(ViewerTest, FileTypesDialogRoundTripKeepsEveryOtherByte) {
    put("a.xyz", picture("PNG"));
    startWith({"a.xyz"});
    // The INI exists once the window has started and holds the Picture line written here.
    std::string ini = env.read("dirroll.INI");
    // A hand-written line with blanks around "=", and a comment.
    const size_t at = ini.find("Picture=");
    ASSERT_NE(at, std::string::npos);
    const size_t end = ini.find("\r\n", at);
    ini.replace(at, end - at, "Picture = GIF,JPG,");
    // The comment line must survive the round trip byte for byte, as the final comparison checks.
    ini.insert(ini.find("[HowToDisplayFiles]"), "; hand edited\r\n");
    env.write("dirroll.INI", ini);

    // Cancel writes nothing.
    w->runFileTypes = [](frmFileTypes& d) { d.cmdCancel->click(); };
    w->mnuOptionsChooseXtn->trigger();
    // The file compares equal to the hand-edited text, so Cancel wrote nothing.
    EXPECT_EQ(env.read("dirroll.INI"), ini);

    w->runFileTypes = [this](frmFileTypes& d) {
        EXPECT_EQ(d.lstViewMethod->count(), 6);
        // Row 1 is the picture mode; selecting it fills lstXtn with that mode's list.
        d.lstViewMethod->setCurrentRow(1);
        EXPECT_EQ(d.lblHeading->text(), "View as Pictures");
        ASSERT_EQ(d.lstXtn->count(), 2);
        EXPECT_EQ(d.lstXtn->item(1)->text(), "JPG");
        // The "*." is dropped and the extension upper-cased, giving "XYZ".
        d.txtXtn->setText("*.xyz");
        d.addClicked();
        EXPECT_EQ(d.lstXtn->item(2)->text(), "XYZ");
        // Typed without "Add": Ok asks; Cancel keeps the dialog, Yes adds it.
        d.txtXtn->setText(" .Abc");
        emit d.txtXtn->textEdited(" .Abc");
        env.host.expectBox(Answer::Cancel);
        d.okClicked();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // After Cancel the dialog stays open and nothing is written yet.
        EXPECT_EQ(env.read("dirroll.INI").find("XYZ"), std::string::npos);
        env.host.expectBox(Answer::Yes);
        d.okClicked();
        ASSERT_EQ(env.host.boxes.size(), 2u);
        EXPECT_EQ(env.host.boxes[0].req.title, "Include this Extension ?");
        // The question quotes the typed text as it stands, blank included.
        EXPECT_EQ(env.host.boxes[0].req.text,
                  "Do you want to include the extension ' .Abc' in the \r\nlist for View as Pictures");
    };
    w->mnuOptionsChooseXtn->trigger();
    std::string want = ini;
    // 18 is the length of "Picture = GIF,JPG,". The rewritten line drops the blanks around "=" and
    // adds XYZ and ABC, and all other bytes stay.
    want.replace(want.find("Picture = GIF,JPG,"), 18, "Picture=GIF,JPG,XYZ,ABC,");
    EXPECT_EQ(env.read("dirroll.INI"), want);
    // The table is read again: the file now shows as a picture.
    click("a.xyz");
    EXPECT_EQ(w->cmbView->currentIndex(), roll::kModePicture);
}

TEST_F(ViewerTest, StringsDetailsAndDocumentsShowInTheirPanes) {
    // The runs of printable text sit between control and zero bytes, which the strings view leaves
    // out.
    put("prog.bin", std::string("\x01\x02", 2) + "hello strings" + std::string("\x00\x03", 2) + "second run\n");
    put("notes.txt", "plain words");
    env.mkdir("v");
    writePdf(path("doc.pdf"), "page one");
    startWith({"prog.bin", "notes.txt", "doc.pdf"});
    click("prog.bin");

    w->mnuDisplay[4]->trigger(); // F8: the printable runs, one a line
    EXPECT_EQ(shown(), Shown::Text);
    EXPECT_TRUE(plainText().contains("hello strings")) << plainText().toStdString();
    EXPECT_TRUE(plainText().contains("second run"));
    EXPECT_FALSE(w->oleDoc->isVisible());
    EXPECT_TRUE(QFontInfo(w->txtFile->plain->font()).fixedPitch());

    w->mnuDisplay[5]->trigger(); // F9: the details report
    EXPECT_EQ(shown(), Shown::Text);
    // The strings view's text is replaced, not appended to.
    EXPECT_TRUE(plainText().startsWith("  File Details")) << plainText().toStdString();
    EXPECT_TRUE(plainText().contains("Filename = prog.bin"));
    EXPECT_FALSE(plainText().contains("hello strings")) << "nothing of the strings view stays";
    EXPECT_TRUE(QFontInfo(w->txtFile->plain->font()).fixedPitch()); // its values stand in columns
    w->mnuDisplay[0]->trigger();
    // The details report uses the fixed-width font even when the mode before it used the variable
    // one.
    w->mnuDisplay[5]->trigger(); // also after a mode in the variable-width font
    EXPECT_TRUE(QFontInfo(w->txtFile->plain->font()).fixedPitch());

    // A file not named as a document asks first; No leaves the document pane empty.
    click("notes.txt");
    env.host.expectBox(Answer::No, "view this file as an OLE object");
    w->mnuDisplay[6]->trigger();
    EXPECT_TRUE(w->oleDoc->isVisible());
    EXPECT_FALSE(w->txtFile->isVisible());
    EXPECT_TRUE(w->oleDoc->currentPath().isEmpty());

    click("doc.pdf");
    env.host.expectBox(Answer::Yes, "view this file as an OLE object");
    w->mnuDisplay[6]->trigger();
    settle();
    EXPECT_TRUE(w->oleDoc->isVisible());
    EXPECT_EQ(ss(w->oleDoc->currentPath()), path("doc.pdf"));
    EXPECT_GE(w->oleDoc->pageCount(), 1);
    // Both scripted answers were used, so each question was asked.
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(ViewerTest, AClickDuringAWaitIsShownAfterItAndTheWaitsResultDropped) {
    put("prog.bin", std::string("\x01", 1) + "hello strings" + std::string("\x00", 1));
    put("notes.txt", "plain words");
    put("sheet.xls", "a spreadsheet");
    startWith({"prog.bin", "notes.txt", "sheet.xls"});
    // A history tool and a converter that would answer only after a long wait.
    env.write("tool.sh", "#!/bin/sh\necho old history > \"$3\"\nsleep 120\n");
    ::chmod(env.path("tool.sh").c_str(), 0755);
    WriteIniValue("chronal", "fileExtractionEXE", env.path("tool.sh"), env.path("dirroll.INI"));
    WriteIniValue("chronal", "dataPath", env.path("data"), env.path("dirroll.INI"));
    w->mnuOptionsShowHistory->setChecked(true);
    standInConverter("sleep 120\n");
    auto details = [this] {
        click("prog.bin");
        w->mnuDisplay[roll::kModeDetails]->trigger();
    };
    auto convert = [this] { click("sheet.xls"); }; // the OLE list's kind: mode 6 at once
    // Unlike click, row does not wait for pictures to load, so it can run inside the host's event
    // hook.
    auto row = [this](const char* name) {
        for (size_t r = 0; r < w->model.files.size(); ++r)
            if (w->model.files.text(r, roll::Filename) == name)
                w->lvwFiles->setCurrentIndex(w->filesModel->index(static_cast<int>(r), roll::Filename));
    };
    struct Case {
        const char* what;
        std::function<void()> wait, during;
        const char* caption;
        int mode;
        const char* text; // what the text pane shows afterwards
    } cases[] = {
        {"a text row during the history", details, [&] { row("notes.txt"); }, "notes.txt", roll::kModeFixedText,
         "plain words"},
        {"a text row during a conversion", convert, [&] { row("notes.txt"); }, "notes.txt", roll::kModeFixedText,
         "plain words"},
        {"the variable-width mode during the history", details, [&] { w->mnuDisplay[0]->trigger(); }, "prog.bin",
         roll::kModeVariableText, nullptr},
    };
    for (const Case& c : cases) {
        click("notes.txt");
        bool done = false;
        // The hook runs while a wait processes events; done makes the other click happen once, on
        // the first call.
        env.host.onDoEvents = [&] {
            if (done) return;
            done = true;
            c.during();
        };
        QElapsedTimer t;
        t.start();
        c.wait();
        env.host.onDoEvents = nullptr;
        ASSERT_TRUE(done) << c.what;
        // The stand-ins sleep two minutes and the history gives up after 30 s:
        // a wait the click did not end shows here, however busy the machine.
        EXPECT_LT(t.elapsed(), 25000) << c.what << ": the wait ends at the click";
        EXPECT_EQ(w->lblCaption->text().toStdString(), c.caption) << c.what;
        EXPECT_EQ(w->cmbView->currentIndex(), c.mode) << c.what;
        EXPECT_EQ(shown(), Shown::Text) << c.what;
        if (c.text) {
            EXPECT_EQ(plainText().toStdString(), c.text) << c.what;
        }
        EXPECT_FALSE(plainText().contains("File Details")) << c.what;
        // Nothing the wait would have produced reaches the document pane.
        EXPECT_TRUE(w->oleDoc->currentPath().isEmpty()) << c.what; // a double-click opens nothing old
        EXPECT_EQ(w->oleDoc->pageCount(), 0) << c.what;
    }
    // The variable-width mode shows prog.bin's own bytes.
    EXPECT_TRUE(plainText().contains("hello strings"));
}

TEST_F(ViewerTest, DocumentsInTheWebListAreReadInTheDocumentPane) {
    env.mkdir("v");
    writePdf(path("paper.pdf"), "page one");
    put("letter.doc", "a word document");
    put("archive.mht", "MIME-Version: 1.0\r\n\r\narchived page");
    startWith({"paper.pdf", "letter.doc", "archive.mht"});
    standInConverter();
    for (const char* name : {"paper.pdf", "letter.doc"}) {
        click(name);
        EXPECT_EQ(w->cmbView->currentIndex(), roll::kModeWeb) << name;
        EXPECT_EQ(shown(), Shown::Document) << name;
        EXPECT_EQ(ss(w->oleDoc->currentPath()), path(name)) << name;
        EXPECT_EQ(w->oleDoc->pageCount(), 1) << name;
        EXPECT_TRUE(w->WebBrowser1->toPlainText().isEmpty()) << name;
    }
    // Types in the web list that are documents go to the document pane without asking.
    EXPECT_TRUE(env.host.boxes.empty()); // no "View non-OLE file as OLE" question
    // Other kinds of the list stay pages.
    click("archive.mht");
    EXPECT_EQ(shown(), Shown::Page);
    EXPECT_TRUE(w->oleDoc->currentPath().isEmpty());
    EXPECT_TRUE(w->WebBrowser1->toPlainText().contains("archived page"));
}
