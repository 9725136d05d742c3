// Printing a list of N rows (default 1,000,000) to a PDF from the main
// window, offscreen: the whole printout, timed, with the longest time the
// window went without its events being run; then the same printout with
// Halt pressed part-way, timed from the press until the printout has stopped
// and the chosen file is left as it was.
//
//   bench_print [rows]
//
// Prints the figures with their goals and exits non-zero when one is missed.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "common/runtime.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/listing.h"
#include "ui/dirroll/frm_files.h"
#include "bench_measure.h"
#include "bench_qt_host.h"

using benchmeasure::cpuNow;
using benchmeasure::peakMB;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each time the engine lets the window's events run, the gap since the last
// time is measured.
class BenchHost : public BenchQtHost {
public:
    void doEvents() override {
        const Clock::time_point now = Clock::now();
        if (counting) longest = std::max(longest, now - last);
        last = now;
        BenchQtHost::doEvents();
        last = Clock::now();
    }
    void startCounting() {
        counting = true;
        longest = {};
        last = Clock::now();
    }
    // The gap up to now (the end of the printout counts as a pump).
    void stopCounting() {
        longest = std::max(longest, Clock::now() - last);
        counting = false;
    }
    bool counting = false;
    Clock::time_point last;
    Clock::duration longest{};
};

void addRows(dr::roll::FileList& f, size_t n) {
    f.reserve(n, n * 80);
    for (size_t i = 0; i < n; ++i) {
        const std::string folder = "/srv/share/customer-support/projects/scan-" + std::to_string(i / 200 % 5000) +
                                   "/2016/q4-invoice/";
        const std::string name = "invoice " + std::to_string(i) + " final copy.pdf";
        const uint64_t bytes = i * 7919 % 50000000;
        dr::roll::FileList::Fields fields{};
        fields[dr::roll::Filename] = name;
        fields[dr::roll::Path] = folder;
        fields[dr::roll::Size] = dr::roll::FormatSize(bytes);
        fields[dr::roll::Type] = "PDF";
        fields[dr::roll::Modified] = "2026-12-09 17:05";
        f.append(fields);
        f.totals.files += 1;
        f.totals.bytes += bytes;
    }
    f.publish();
}

} // namespace

int main(int argc, char** argv) {
    const size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* benchDir = std::getenv("BENCH_DIR");
    std::string tmpl = std::string(benchDir && *benchDir ? benchDir : "/tmp") + "/bench-print-XXXXXX";
    if (!mkdtemp(tmpl.data())) return 1;
    const std::string folder = tmpl;

    QApplication app(argc, argv);
    BenchHost host;
    dr::initRuntime(argv[0], &host);
    dr::rt().programFolder = folder;
    int failures = 0;
    {
        dr::ui::frmFiles w;
        w.startUp();
        w.model.files.clear();
        w.model.files.totals = {};
        addRows(w.model.files, rows);
        w.model.setCaption("Big");
        QCoreApplication::processEvents();

        // The whole printout, with the file names, sizes and dates.
        const std::string pdf = folder + "/list.pdf";
        host.startCounting();
        const Clock::time_point t0 = Clock::now();
        const double c0 = cpuNow();
        std::string why;
        const bool printed = w.printListToPdf(pdf, true, &why);
        const double whole = seconds(Clock::now() - t0), wholeCpu = cpuNow() - c0;
        host.stopCounting();
        const double gap = seconds(host.longest);
        struct stat st{};
        const double mb = ::stat(pdf.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e6 : 0;
        std::printf("print %zu rows to PDF   %.1f s (cpu %.1f s), %.0f MB%s%s\n", rows, whole, wholeCpu, mb,
                    printed ? "" : "   FAILED: ", printed ? "" : why.c_str());
        std::printf("  longest time without the window's events   %.0f ms   (goal 100 ms)\n", gap * 1000);
        failures += !printed || gap > 0.1;

        // Halt pressed a while in: the earlier file stays as it was.
        {
            FILE* f = std::fopen(pdf.c_str(), "wb");
            if (!f) return 1;
            std::fputs("the earlier printout", f);
            std::fclose(f);
        }
        const double pressAt = std::min(2.0, whole / 3);
        Clock::time_point pressed{};
        QTimer::singleShot(static_cast<int>(pressAt * 1000), [&] {
            pressed = Clock::now();
            w.model.setHalt(true);
        });
        host.startCounting();
        const bool done = w.printListToPdf(pdf, true, &why);
        const Clock::time_point stopped = Clock::now();
        host.stopCounting();
        const double halt = pressed == Clock::time_point{} ? -1 : seconds(stopped - pressed);
        std::string left;
        if (FILE* f = std::fopen(pdf.c_str(), "rb")) {
            char buf[64] = {};
            left.assign(buf, std::fread(buf, 1, sizeof buf, f));
            std::fclose(f);
        }
        const bool kept = !done && left == "the earlier printout";
        std::printf("Halt %.1f s in: stopped %.1f ms after the press (%s), earlier file %s   (goal 100 ms)\n",
                    pressAt, halt * 1000, why.c_str(), kept ? "kept" : "NOT KEPT");
        std::printf("  longest time without the window's events   %.0f ms\n", seconds(host.longest) * 1000);
        failures += !kept || halt < 0 || halt > 0.1;
        std::printf("peak memory   %.0f MB\n", peakMB());
    }
    std::filesystem::remove_all(folder);
    return failures ? 2 : 0;
}
