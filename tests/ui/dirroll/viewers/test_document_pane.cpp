/*
 * Tests how DocumentPane shows a PDF, either as a picture of its first page or as a full scrolling
 * view, and how it falls back to a note. Each test writes real PDFs with writePdf and calls
 * showDocument(path, quick). It then uses shown() to check which page of the pane's QStackedWidget
 * is current, and also checks pageCount, currentPath, the log and the fake platform. Converting a
 * non-PDF file runs an external program found through PATH or through the soffice setting, so the
 * tests control that program.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPixmap>
#include <QScrollBar>
#include <QStackedWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "platform/platform.h"
#include "ui/dirroll/viewers/document_pane.h"
#include "ui/dirroll/window_fixture.h"

using dr::ui::DocumentPane;

namespace {

// A PDF of `pages` A4 pages, each saying its number.
void writePdf(const std::string& path, int pages) {
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&pdf);
    QFont f = p.font();
    f.setPointSize(40);
    p.setFont(f);
    for (int i = 0; i < pages; ++i) {
        // QPdfWriter already starts on a page, so a new page is needed only from the second one
        // on.
        if (i > 0) pdf.newPage();
        p.drawText(QRect(0, 0, pdf.width(), pdf.height()), Qt::AlignCenter, QString("Page %1").arg(i + 1));
    }
}

// Expects the pane to own a QStackedWidget and reads its current page; the switch between quick
// view, full view and note is checked through this.
QWidget* shown(const DocumentPane& pane) { return pane.findChild<QStackedWidget*>()->currentWidget(); }

} // namespace

class DocumentPaneTest : public drtest::WindowTest {
protected:
    DocumentPaneTest() {
        // The platform is installed before the pane can use it, and the destructor sets it back to
        // nullptr so no later code reaches this fixture's FakePlatform.
        dr::setPlatform(&plat);
        pane.resize(600, 800);
        dr::roll::ConverterSettings s;
        // Conversions keep their output in a cache inside the test's folder.
        s.cacheFolder = env.path("cache");
        pane.setConverterSettings(s);
    }
    ~DocumentPaneTest() override { dr::setPlatform(nullptr); }
    DocumentPane pane;
};

TEST_F(DocumentPaneTest, QuickViewIsTheFirstPageAsAPicture) {
    writePdf(env.path("three pages.pdf"), 3);
    ASSERT_TRUE(pane.showDocument(QString::fromStdString(env.path("three pages.pdf")), true));
    EXPECT_EQ(shown(pane)->objectName(), "oleQuickView");
    EXPECT_EQ(pane.pageCount(), 3);
    QPixmap page = pane.quickPage()->pixmap();
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.height(), page.width()); // an upright A4 page
    // Checking the pixel near the corner shows that the page's own white background was rendered,
    // not an empty label.
    EXPECT_EQ(page.toImage().pixelColor(2, 2), QColor(Qt::white)); // white paper, not the pane's grey
    EXPECT_NE(env.read("dirroll.log").find("About to view " + env.path("three pages.pdf") + " as QUICK OLE"),
              std::string::npos);
}

TEST_F(DocumentPaneTest, FullViewScrollsThroughTheWholeDocument) {
    writePdf(env.path("doc.pdf"), 5);
    ASSERT_TRUE(pane.showDocument(QString::fromStdString(env.path("doc.pdf")), false));
    EXPECT_EQ(shown(pane), pane.fullView());
    ASSERT_NE(pane.fullView()->document(), nullptr);
    EXPECT_EQ(pane.fullView()->document()->pageCount(), 5);
    EXPECT_EQ(pane.fullView()->pageMode(), QPdfView::PageMode::MultiPage);
    EXPECT_EQ(pane.fullView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_NE(env.read("dirroll.log").find(" as FULL OLE"), std::string::npos);
}

TEST_F(DocumentPaneTest, NothingOfThePreviousDocumentStaysUnderANewName) {
    writePdf(env.path("first.pdf"), 1);
    env.write("broken.pdf", "%PDF-1.4 and then nothing a PDF needs");
    env.write("notes.doc", "a word document");
    // The current PATH is kept so it can be put back after the loop, which hides every converter.
    const char* empty = std::getenv("PATH");
    const std::string savedPath = empty ? empty : "";
    ::setenv("PATH", env.path("no-programs").c_str(), 1); // no LibreOffice
    struct Case {
        const char* name;
        const char* note; // part of the note shown
    } cases[] = {
        {"gone.pdf", "cannot be read"},
        {"broken.pdf", "cannot be shown"},
        {"notes.doc", "libreoffice-writer-nogui"},
    };
    for (const Case& c : cases) {
        // Each case first shows a good document, so a failure that left its picture, path or page
        // count behind would be caught.
        ASSERT_TRUE(pane.showDocument(QString::fromStdString(env.path("first.pdf")), true));
        // showDocument returns false in each case: a missing file, a PDF that will not load, and a
        // .doc with no converter on PATH.
        EXPECT_FALSE(pane.showDocument(QString::fromStdString(env.path(c.name)), true)) << c.name;
        EXPECT_EQ(shown(pane), pane.note()) << c.name;
        EXPECT_TRUE(pane.note()->text().contains(c.note)) << c.name;
        EXPECT_TRUE(pane.quickPage()->pixmap().isNull()) << c.name;
        EXPECT_EQ(pane.currentPath(), "") << c.name;
        EXPECT_EQ(pane.pageCount(), 0) << c.name;
    }
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_TRUE(env.host.boxes.empty()); // problems go to the log only

    ASSERT_TRUE(pane.showDocument(QString::fromStdString(env.path("first.pdf")), false));
    pane.clear(); // mode 6 answered No
    // Clearing must move away from the full view and also drop its loaded document.
    EXPECT_NE(shown(pane), pane.fullView());
    EXPECT_EQ(pane.fullView()->document(), nullptr);
}

TEST_F(DocumentPaneTest, ADoubleClickOpensTheFileForWork) {
    writePdf(env.path("work.pdf"), 1);
    ASSERT_TRUE(pane.showDocument(QString::fromStdString(env.path("work.pdf")), true));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // The event is sent straight to the quick-view label; the pane passes the file to the
    // platform's opener, which FakePlatform records.
    QApplication::sendEvent(pane.quickPage(), &dbl);
    ASSERT_EQ(plat.opened.size(), 1u);
    EXPECT_EQ(plat.opened[0], env.path("work.pdf"));
}

TEST_F(DocumentPaneTest, AShowMadeDuringAConversionIsNotOvertakenByIt) {
    writePdf(env.path("other.pdf"), 2);
    writePdf(env.path("made.pdf"), 1);
    // A stand-in for LibreOffice that takes a moment, letting events run.
    env.write("soffice.sh", drtest::standInConverterScript("sleep 0.3\n", env.path("made.pdf")));
    ::chmod(env.path("soffice.sh").c_str(), 0755);
    plat.runLimited = true;
    dr::roll::ConverterSettings s;
    s.soffice = env.path("soffice.sh");
    s.cacheFolder = env.path("cache");
    pane.setConverterSettings(s);
    const QString other = QString::fromStdString(env.path("other.pdf"));
    struct Case {
        const char* doc;
        std::function<void()> during;
        QString path; // what the pane holds afterwards
        int pages;
    } cases[] = {
        {"one.doc", [&] { pane.showDocument(other, true); }, other, 2},
        {"two.doc", [&] { pane.clear(); }, "", 0},
    };
    for (const Case& c : cases) {
        env.write(c.doc, c.doc);
        bool done = false;
        // The pane lets events run while it waits for the converter; this hook runs the case's
        // action once, on the first such call.
        env.host.onDoEvents = [&] {
            if (done) return;
            done = true;
            c.during();
        };
        // The conversion finishes after the other action, so it must not take the pane's state;
        // showDocument reports false.
        EXPECT_FALSE(pane.showDocument(QString::fromStdString(env.path(c.doc)), true)) << c.doc;
        env.host.onDoEvents = nullptr;
        ASSERT_TRUE(done) << c.doc;
        EXPECT_EQ(pane.currentPath().toStdString(), c.path.toStdString()) << c.doc;
        EXPECT_EQ(pane.pageCount(), c.pages) << c.doc;
        // A picture is expected exactly when a document with pages is still held, so after clear
        // the label is empty.
        EXPECT_EQ(pane.quickPage()->pixmap().isNull(), c.pages == 0) << c.doc;
    }
}
