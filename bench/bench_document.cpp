// The document view: a 50-page PDF's first page, the jump to its last page,
// and an office document's conversion (the longest gap between two event
// pumps, so the window stays responsive) and its second view from the cache.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/host.h"
#include "common/runtime.h"
#include "common/work_file.h"
#include "dirroll/viewers/document_convert.h"
#include "platform/platform.h"
#include "ui/dirroll/viewers/document_pane.h"

namespace {

// Notes the longest time between two pumps.
class PumpHost : public dr::HeadlessHost {
public:
    PumpHost() : dr::HeadlessHost({}, false) {}
    // Each pump records the gap since the previous one, then lets Qt handle pending events so the
    // window keeps painting.
    void doEvents() override {
        auto now = std::chrono::steady_clock::now();
        // Pumps at 0, 40 and 250 ms give gaps of 0.04 and 0.21 s, leaving maxGap at 0.21.
        if (seen) maxGap = std::max(maxGap, std::chrono::duration<double>(now - last).count());
        last = now;
        seen = true;
        QApplication::processEvents();
    }
    // In seconds; printed times 1000 as milliseconds.
    double maxGap = 0;
    // False until the first pump, so no gap is measured from the default time_point.
    bool seen = false;
    std::chrono::steady_clock::time_point last;
};

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before the PDF writer, the painter and the pane are made.
    QApplication app(argc, argv);
    PumpHost host;
    // Installed before the pane exists, so its pumps reach PumpHost.
    dr::rt().host = &host;
    dr::WorkFolder work("bench-document");
    const std::string pdf = work.file("fifty.pdf");
    {
        QPdfWriter w(QString::fromStdString(pdf));
        QPainter p(&w);
        for (int i = 0; i < 50; ++i) {
            // A new page before every page but the first gives exactly 50 pages.
            if (i) w.newPage();
            // Forty lines a page, from y 300 down to 300 + 39 × 220 = 8880.
            for (int line = 0; line < 40; ++line)
                p.drawText(200, 300 + line * 220, QString("Page %1, line %2: some text to draw").arg(i + 1).arg(line));
        }
    }
    dr::ui::DocumentPane pane;
    pane.resize(700, 900);
    pane.show();
    dr::roll::ConverterSettings s;
    // The cache lies inside the work folder, where the second office view is served from.
    s.cacheFolder = work.file("cache");
    pane.setConverterSettings(s);
    QElapsedTimer t;
    t.start();
    // true is the quick view that shows the first page; the later call with false is the full
    // view.
    pane.showDocument(QString::fromStdString(pdf), true);
    std::printf("50-page PDF, quick view, first page shown: %.1f ms\n", t.nsecsElapsed() / 1e6);
    t.restart();
    pane.showDocument(QString::fromStdString(pdf), false);
    // repaint paints at once, so the figure includes the painting.
    pane.repaint();
    std::printf("50-page PDF, full view shown: %.1f ms\n", t.nsecsElapsed() / 1e6);
    t.restart();
    // Page numbers count from zero: 49 is the last of 50.
    pane.goToPage(49);
    pane.repaint();
    QApplication::processEvents();
    std::printf("jump to the last page, painted: %.1f ms\n", t.nsecsElapsed() / 1e6);

    // An empty path means soffice is not on the search path; the run ends with status 0 after the
    // PDF figures.
    const std::string soffice = dr::findOnSearchPath("soffice");
    if (soffice.empty()) {
        std::printf("soffice not installed: no conversion figures\n");
        return 0;
    }
    // An office document made by LibreOffice itself from a text file.
    {
        std::FILE* f = std::fopen(work.file("letter.txt").c_str(), "w");
        // Two hundred lines of text to be converted.
        for (int i = 0; i < 200; ++i) std::fprintf(f, "Line %d of a letter that fills a few pages.\n", i);
        std::fclose(f);
        dr::RunLimits l;
        // Up to 120000 ms, two minutes, for the conversion, without its output.
        l.timeoutMs = 120000;
        l.quiet = true;
        // A separate LibreOffice profile under the work folder, and output to the work folder,
        // where letter.odt appears.
        dr::platform().runProgramLimited({soffice, "-env:UserInstallation=file://" + work.file("maker"), "--headless",
                                          "--convert-to", "odt", "--outdir", work.path(), work.file("letter.txt")},
                                         {}, l);
    }
    const QString odt = QString::fromStdString(work.file("letter.odt"));
    t.restart();
    bool ok = pane.showDocument(odt, true);
    std::printf("office document, first view (conversion): %.0f ms, %s; longest gap between event pumps %.0f ms\n",
                t.nsecsElapsed() / 1e6, ok ? "shown" : "NOT shown", host.maxGap * 1000);
    t.restart();
    // The same file again, now expected from the cache.
    ok = pane.showDocument(odt, true);
    std::printf("office document, second view (cache): %.1f ms, %s\n", t.nsecsElapsed() / 1e6,
                ok ? "shown" : "NOT shown");
    return 0;
}
