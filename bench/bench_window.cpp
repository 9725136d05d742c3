// The main window with a large list, offscreen: opening a profile whose saved
// list holds N realistic records (default 5,000,000, about 165 bytes each) until the list, its totals and the
// status bar are on screen; sorting it by a click on the Size header; and
// scrolling, counting how many cells the view asks the model for.
//
//   bench_window [records]
//
// Prints the figures with their goals and exits non-zero when one is missed.
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/runtime.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/saved_list.h"
#include "dirroll/core/startup.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/frm_files.h"
#include "bench_measure.h"
#include "bench_qt_host.h"
#include "bench_savedlist_gen.h"
#include "platform/big_memory.h"

using benchmeasure::cpuNow;
using benchmeasure::peakMB;

namespace {

bool generate(const std::string& path, long records) { return benchgen::writeSavedList(path, records, 7); }

double since(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

void paintNow(dr::ui::frmFiles& w) {
    QCoreApplication::processEvents();
    w.lvwFiles->viewport()->repaint();
    w.StatusBar1->repaint();
}

} // namespace

int main(int argc, char** argv) {
    dr::keepLargeBlocksOffTheHeap(); // as the main program does
    const long records = argc > 1 ? std::atol(argv[1]) : 5000000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // BENCH_DIR names a roomy folder for the generated list (default /tmp).
    const char* benchDir = std::getenv("BENCH_DIR");
    std::string tmpl = std::string(benchDir && *benchDir ? benchDir : "/tmp") + "/bench-window-XXXXXX";
    if (!mkdtemp(tmpl.data())) return 1;
    const std::string folder = tmpl;

    QApplication app(argc, argv);
    BenchQtHost host;
    dr::initRuntime(argv[0], &host);
    dr::rt().programFolder = folder;
    {
        FILE* p = std::fopen((folder + "/Big.pro").c_str(), "wb");
        if (!p) return 1;
        std::fputs("S01/01/1984\r\nE12/31/2999\r\nX*.*\r\nP/srv/share*\r\n", p);
        std::fclose(p);
    }
    if (!generate(folder + "/Big.DR", records)) return 1;
    dr::roll::startProgram("");
    const double baseMB = peakMB();

    // The same load without a window, for comparison.
    double engineWall = 0, engineCpu = 0;
    {
        engineWall = engineCpu = 1e9;
        for (int rep = 0; rep < 3; ++rep) {
            dr::roll::MainModel bare;
            auto t = std::chrono::steady_clock::now();
            const double c = cpuNow();
            dr::roll::LoadSavedList(bare, folder + "/Big.DR");
            engineWall = std::min(engineWall, since(t));
            engineCpu = std::min(engineCpu, cpuNow() - c);
        }
    }

    int failures = 0;
    {
        dr::ui::frmFiles w;
        w.startUp();
        w.resize(1400, 900);
        QCoreApplication::processEvents();
        const int big = w.model.findProfile("Big");
        if (big < 0) return 1;

        // The best of three opens: the build machine is shared.
        double open = 1e9, openCpu = 1e9;
        for (int rep = 0; rep < 3; ++rep) {
            auto t = std::chrono::steady_clock::now();
            const double c = cpuNow();
            w.cmdProfile->setCurrentIndex(big);
            emit w.cmdProfile->activated(big);
            paintNow(w);
            open = std::min(open, since(t));
            openCpu = std::min(openCpu, cpuNow() - c);
        }
        const double openMB = peakMB();
        const std::string panel1 = w.panels[1]->text().toStdString();
        const bool shown = w.filesModel->rowCount() == records && w.lvwFiles->isVisible() &&
                           panel1 == dr::roll::GroupDigits(static_cast<uint64_t>(records)) + " files " &&
                           w.panels[3]->text().startsWith("Loaded 'Big.DR'");
        std::printf("open %ld records   %.3f s (cpu %.3f s)   (goal 2 s)   rows %d, panel 1 \"%s\"%s\n", records,
                    open, openCpu, w.filesModel->rowCount(), panel1.c_str(), shown ? "" : "   NOT SHOWN");
        std::printf("  the same load without the window: %.3f s (cpu %.3f s)\n", engineWall, engineCpu);
        std::printf("peak memory      %.0f MB   (goal 700 MB; %.0f MB before the window)\n", openMB, baseMB);
        failures += open > 2.0 || openMB > 700 || !shown;

        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpuNow();
        emit w.lvwFiles->horizontalHeader()->sectionClicked(dr::roll::Size);
        paintNow(w);
        const double sort = since(t0), sortCpu = cpuNow() - c0;
        const std::string first = w.model.files.text(0, dr::roll::Size);
        const std::string last = w.model.files.text(w.model.files.size() - 1, dr::roll::Size);
        const bool sorted = w.model.files.sortDescending() && first >= last;
        std::printf("sort by Size     %.3f s (cpu %.3f s)   (goal 1 s)   first \"%s\", last \"%s\"%s\n", sort,
                    sortCpu, first.c_str(), last.c_str(), sorted ? "" : "   NOT SORTED");
        failures += sort > 1.0 || !sorted;

        // Scroll through the list in 50 jumps and count what the view reads.
        QScrollBar* bar = w.lvwFiles->verticalScrollBar();
        const int visible = w.lvwFiles->viewport()->height() / std::max(1, w.lvwFiles->verticalHeader()->defaultSectionSize()) + 1;
        w.filesModel->resetDataCalls();
        t0 = std::chrono::steady_clock::now();
        const int jumps = 50;
        for (int k = 1; k <= jumps; ++k) {
            bar->setValue(static_cast<int>(static_cast<int64_t>(bar->maximum()) * k / jumps));
            paintNow(w);
        }
        const double scroll = since(t0);
        const double perJump = static_cast<double>(w.filesModel->dataCalls()) / jumps;
        // A repaint asks each visible cell for a handful of roles; anything near the
        // row count would mean the view walks the list.
        const double bound = static_cast<double>(visible) * dr::roll::kColumns * 16;
        std::printf("scroll           %.1f ms a jump, %.0f data() calls a jump for %d visible rows (bound %.0f)\n",
                    scroll * 1000 / jumps, perJump, visible, bound);
        failures += perJump > bound;
        std::printf("peak memory      %.0f MB at the end\n", peakMB());
    }
    std::filesystem::remove_all(folder);
    return failures ? 2 : 0;
}
