// The shared Qt host (boxes, filters, titles), twips and the About box.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "common/runtime.h"
#include "dr_version.h"
#include "ui/common/about_box.h"
#include "ui/common/qt_host.h"
#include "ui/common/twips.h"
#include "window_fixture.h"

using namespace drtest;
using dr::Answer;
using dr::Buttons;

// Each case pairs a filter string with the Qt name filters expected. A lone pattern becomes its
// own description, "|" separates description and pattern pairs, and ";" separates patterns within
// one entry. Each extension is listed in the spelling given, then in lower and upper case, so
// "*.Gif" yields "*.Gif *.gif *.GIF". "*.*" has no case to vary, and an empty filter gives an
// empty list.
TEST(QtHostFilters, EveryPatternIsListedInBothCases) {
    struct Case {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"*.pro", {"*.pro (*.pro *.PRO)"}},
        {"*.PRO", {"*.PRO (*.PRO *.pro)"}},
        {"*.DR", {"*.DR (*.DR *.dr)"}},
        {"Text (*.txt)|*.txt|All (*.*)|*.*", {"Text (*.txt *.TXT)", "All (*.*)"}},
        {"Pictures|*.jpg;*.Gif", {"Pictures (*.jpg *.JPG *.Gif *.gif *.GIF)"}},
        {"", {}},
    };
    // The filter string is streamed after the check so that a failure names its case.
    for (const Case& c : cases) EXPECT_EQ(dr::ui::nameFilters(c.filter), c.expected) << c.filter;
}

// The program name passed in picks the title used wherever a box's own title is empty, as the box
// test below checks with "Dirroller".
TEST(QtHostTitles, AnEmptyTitleIsTheProgramsTitle) {
    EXPECT_EQ(dr::ui::programTitle("dirroll"), "Dirroller");
    EXPECT_EQ(dr::ui::programTitle("dr-client"), "Dirroller Client");
}

// At 96 dpi, 1440 twips an inch over 96 pixels gives 15 twips a pixel.
TEST(Twips, FifteenTwipsAPixelAt96Dpi) {
    qtApp();
    // Zero makes twipsPerPixel follow the primary screen's logical dpi, as the next check
    // compares. The test sets zero again at its end so that later tests do not inherit the fixed
    // value of 15.
    dr::ui::setTwipsPerPixel(0);
    QScreen* s = QGuiApplication::primaryScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(dr::ui::twipsPerPixel(), 1440.0 / s->logicalDotsPerInchX());
    // With 15 fixed, 7110 / 15 is exactly 474 and 5000 / 15 = 333.3 comes out as 333; 474 * 15
    // gives 7110 back.
    dr::ui::setTwipsPerPixel(15);
    EXPECT_EQ(dr::ui::toPx(7110), 474);
    EXPECT_EQ(dr::ui::toPx(5000), 333);
    EXPECT_EQ(dr::ui::toTwips(474), 7110);
    dr::ui::setTwipsPerPixel(0);
}

// Clicks the button with the given text in the box that opens next, and
// remembers the box's title, text and buttons.
struct BoxClicker {
    QString click, title, text;
    QStringList buttons;
    // Must be called before the call that opens the box. The zero-delay timer fires only once the
    // box's own event loop runs, so it then finds the box as the active modal widget. If no
    // message box is active, it records nothing.
    void arm() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            // All button texts are recorded before any click, since a click closes the box. '&'
            // marks a keyboard accelerator and is removed so that texts compare as they are shown.
            for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == click) b->click();
        });
    }
};

TEST(QtHostBoxes, ButtonsTitlesAndAnswers) {
    TestEnv env;
    qtApp();
    dr::ui::QtHost host;
    struct Case {
        Buttons buttons;
        const char* click;
        Answer answer;
        QStringList shown;
    } cases[] = {
        {Buttons::YesNo, "No", Answer::No, {"Yes", "No"}},
        {Buttons::YesNo, "Yes", Answer::Yes, {"Yes", "No"}},
        {Buttons::YesNoCancel, "Cancel", Answer::Cancel, {"Yes", "No", "Cancel"}},
        {Buttons::OKCancel, "OK", Answer::OK, {"OK", "Cancel"}},
        {Buttons::OK, "OK", Answer::OK, {"OK"}},
    };
    for (const Case& c : cases) {
        BoxClicker clicker{c.click, {}, {}, {}};
        clicker.arm();
        // The title is empty and the text uses CRLF, so the checks below expect the program's
        // title and the line end reduced to "\n".
        Answer a = host.messageBox({"line one\r\nline two", "", c.buttons, dr::Icon::Question, 0});
        EXPECT_EQ(a, c.answer) << c.click;
        EXPECT_EQ(clicker.title.toStdString(), "Dirroller");
        EXPECT_EQ(clicker.text.toStdString(), "line one\nline two");
        // Both lists are sorted because only which buttons appear is tested, not their order,
        // which the platform's style can change.
        QStringList shown = clicker.buttons;
        shown.sort();
        QStringList expected = c.shown;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
    BoxClicker named{"OK", {}, {}, {}};
    named.arm();
    // A title that is given is used as it stands instead of the program's title.
    host.message("x", "Halt during Refresh?");
    EXPECT_EQ(named.title.toStdString(), "Halt during Refresh?");
}

TEST(QtHostBoxes, StatusCaptionAndProgressGoToTheActiveWindow) {
    qtApp();
    dr::ui::QtHost host("Test");
    std::string status, caption;
    int progress = -1, max = -1, repaints = 0;
    // The Window holds the callbacks the host calls for status, caption, progress and repaint. Its
    // widget member tells clearWindow which window registered them.
    dr::ui::QtHost::Window win;
    win.status = [&](int i, const std::string& t) { status = std::to_string(i) + ":" + t; };
    win.caption = [&](const std::string& t) { caption = t; };
    win.progress = [&](int v, int m) { progress = v, max = m; };
    win.repaint = [&] { ++repaints; };
    QWidget mine, other;
    win.widget = &mine;
    host.setWindow(win);
    host.setStatusPanel(3, "hello");
    host.setCaption("cap");
    host.setProgress(40, 100);
    host.repaint();
    EXPECT_EQ(status, "3:hello");
    EXPECT_EQ(caption, "cap");
    EXPECT_EQ(progress, 40);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(repaints, 1);
    host.setBusy(true);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A second setBusy(true) followed by one setBusy(false) leaves no override cursor, so busy
    // calls are not counted as nested.
    host.setBusy(true);
    host.setBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    host.clearWindow(&other); // another window closing leaves this one's callbacks
    host.setCaption("after");
    EXPECT_EQ(caption, "after");
    host.clearWindow(&mine);
    host.setCaption("gone");
    EXPECT_EQ(caption, "after");
}

TEST(AboutBox, TitleVersionAndFileVersionBox) {
    struct Case {
        const char* program;
        const char* title;
    } cases[] = {{"dirroll", "Dirroller"}, {"dr-client", "Dirroller Client"}};
    for (const Case& c : cases) {
        // Each program name gets its own environment and box, because the title label follows the
        // program while the window title stays "About Dirroller".
        TestEnv env(drtest::kTestNow, c.program);
        qtApp();
        dr::ui::frmAboutDirroll box;
        EXPECT_EQ(box.windowTitle().toStdString(), "About Dirroller");
        EXPECT_EQ(box.lblTitle->text().toStdString(), c.title);
        EXPECT_EQ(box.lblVersion->text().toStdString(), "Version " + std::to_string(DR_VERSION_MAJOR) + "." +
                                                            std::to_string(DR_VERSION_MINOR) + "." +
                                                            std::to_string(DR_VERSION_BUILD));
        EXPECT_TRUE(box.cmdOK->isDefault());
        EXPECT_EQ(box.cmdSysInfo->text().toStdString(), "&System Info...");
        EXPECT_TRUE(box.lblTitle->font().bold());
        EXPECT_EQ(box.lblTitle->font().pointSize(), 12);

        // The scripted host answers OK to a box whose text is checked against this start.
        // versionClicked records its request in boxes for the checks below.
        env.host.expectBox(Answer::OK, "Dirroll.exe was last compiled on ");
        box.versionClicked();
        ASSERT_EQ(env.host.boxes.size(), 1u);
        const auto& req = env.host.boxes[0].req;
        EXPECT_EQ(req.title, "File Version");
        EXPECT_EQ(req.icon, dr::Icon::Information);
        // The folder the program runs from follows the "run from" line in the box text.
        EXPECT_NE(req.text.find("\r\nThis exe file was run from \r\n" + env.folder()), std::string::npos);
    }
}
