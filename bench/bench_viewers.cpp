// The viewer panes offscreen: the first screen of a 1 GiB text and a jump to
// its end, an 8 MB text in the ordinary view, 50-megapixel JPEG and PNG
// pictures, and a new picture asked for while a large one still decodes.
// Usage: bench_viewers <work folder> [text MiB]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "dirroll/viewers/viewer_plan.h"
#include "ui/dirroll/viewers/lazy_text_view.h"
#include "ui/dirroll/viewers/picture_pane.h"
#include "ui/dirroll/viewers/text_pane.h"

using namespace dr::ui;

namespace {

// Scans /proc/self/status for the line starting with key and parses the number after it, in kB.
// stol skips the spaces after the key, and a missing key gives 0.
long rssKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// CPU seconds of the process (all threads), in ms.
double cpuMs() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

bool exists(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}

// An existing file is reused as it is. Otherwise a block of about 1 MiB of lines, numbered from 0,
// is written repeatedly, with the last piece cut at `bytes` even mid-line, and LAST LINE is
// appended after it.
void makeText(const std::string& path, uint64_t bytes) {
    if (exists(path)) return;
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    for (int i = 0; chunk.size() < (1 << 20); ++i)
        chunk += "line " + std::to_string(i) + " of the benchmark text, with some words to make it longer\n";
    for (uint64_t n = 0; n < bytes; n += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), bytes - n)));
    out << "LAST LINE\n";
}

// 8660 by 5775 is 50,013,500 pixels, painted in 200-pixel tiles whose hue changes with position;
// an existing file is reused.
void makePicture(const std::string& path, const char* format, int quality) {
    if (exists(path)) return;
    QImage img(8660, 5775, QImage::Format_RGB32); // 50 megapixels
    QPainter p(&img);
    for (int y = 0; y < img.height(); y += 200)
        for (int x = 0; x < img.width(); x += 200)
            p.fillRect(x, y, 200, 200, QColor::fromHsv((x / 200 * 7 + y / 200 * 13) % 360, 160, 220));
    p.end();
    img.save(QString::fromStdString(path), format, quality);
}

// Pumps events, waiting up to 5 ms at a time, until the pane stops loading, then grabs it to force
// a paint. Returns the milliseconds since the caller last restarted t.
double waitShown(PicturePane& pane, QElapsedTimer& t) {
    while (pane.loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    (void)pane.grab();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : "bench-viewers";
    const uint64_t textMiB = argc > 2 ? std::stoull(argv[2]) : 1024;
    ::mkdir(dir.c_str(), 0755);
    const std::string big = dir + "/big.txt", eight = dir + "/eight.txt", jpg = dir + "/photo.jpg", png = dir + "/photo.png";
    std::printf("preparing files in %s ...\n", dir.c_str());
    std::fflush(stdout);
    // textMiB << 20 turns MiB into bytes, so the default 1024 gives 1 GiB.
    makeText(big, textMiB << 20);
    makeText(eight, 8'000'000);
    const std::string two = dir + "/two.txt";
    // 1000 bytes under kPlainTextBytes, so the run shows which view a file just below that size
    // gets.
    makeText(two, dr::roll::kPlainTextBytes - 1000);
    makePicture(jpg, "JPG", 90);
    makePicture(png, "PNG", 50);

    QWidget window;
    window.resize(1400, 900);
    auto* text = new TextPane(&window);
    text->setGeometry(400, 0, 1000, 900);
    auto* pic = new PicturePane(&window);
    pic->setGeometry(400, 0, 1000, 900);
    window.show();
    // Until the window is exposed, a repaint paints nothing.
    for (QElapsedTimer w; !w.isValid() || w.elapsed() < 300;) {
        if (!w.isValid()) w.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // 1 GiB text: first screen, then the end.
    const long before = rssKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    const dr::roll::ViewerPlan plan = dr::roll::PlanDisplay(1, big);
    text->loadFile(big, plan);
    QCoreApplication::processEvents();
    (void)text->lazy->viewport()->grab(); // painted, exposed or not
    const double first = t.nsecsElapsed() / 1e6;
    // makeText's first line is exactly this text, so the check passes only when the view starts at
    // the file's beginning.
    const bool firstOk = !text->lazy->visibleLines().isEmpty() && text->lazy->visibleLines().first() == "line 0 of the benchmark text, with some words to make it longer";
    t.restart();
    text->lazy->scrollToEnd();
    (void)text->lazy->viewport()->grab(); // painted, exposed or not
    const double end = t.nsecsElapsed() / 1e6;
    // The text is cut at its size wherever a line stands, so the last line ends with the marker.
    const bool endOk = !text->lazy->visibleLines().isEmpty() && text->lazy->visibleLines().last().endsWith("LAST LINE");
    const long grown = rssKb("VmRSS:") - before;
    std::printf("text %llu MiB, large view: first screen %.1f ms (%s), jump to the end %.1f ms (%s), memory +%.1f MB\n",
                static_cast<unsigned long long>(textMiB), first, firstOk ? "first lines shown" : "WRONG", end,
                endOk ? "last line shown" : "WRONG", grown / 1024.0);
    // Index the whole file while "idle".
    t.restart();
    QElapsedTimer guard;
    guard.start();
    while (!text->lazy->text().indexed() && guard.elapsed() < 120000) QCoreApplication::processEvents();
    std::printf("  line index of the whole file built in %.2f s while idle, %llu lines, memory +%.1f MB\n",
                t.nsecsElapsed() / 1e9, static_cast<unsigned long long>(text->lazy->text().lineCount()),
                (rssKb("VmRSS:") - before) / 1024.0);

    // 8 MB in the ordinary view.
    for (const std::string& f : {eight, two})
        for (int round = 0; round < 3; ++round) {
            text->clear();
            t.restart();
            const double c0 = cpuMs();
            text->loadFile(f, dr::roll::PlanDisplay(1, f));
            QCoreApplication::processEvents();
            (void)(text->showsLazy() ? text->lazy->viewport() : text->plain->viewport())->grab();
            if (round == 2)
                std::printf("text %s: %.1f ms, cpu %.1f ms (%s)\n", f == eight ? "8 MB" : "just under the ordinary view's limit",
                            t.nsecsElapsed() / 1e6, cpuMs() - c0, text->showsLazy() ? "large-file view" : "ordinary view");
        }
    text->clear();

    // 50-megapixel pictures.
    for (const std::string& f : {jpg, png}) {
        // Two rounds per picture; only the second is printed.
        for (int round = 0; round < 2; ++round) {
            pic->clear();
            t.restart();
            const double c0 = cpuMs();
            pic->showFile(f);
            const double ms = waitShown(*pic, t);
            if (round == 1)
                std::printf("picture %s %dx%d: shown in %.1f ms, cpu %.1f ms, decoded %dx%d\n", f.substr(f.size() - 3).c_str(),
                            pic->pictureSize().width(), pic->pictureSize().height(), ms, cpuMs() - c0,
                            pic->image().width(), pic->image().height());
        }
    }
    // A new picture while the PNG still decodes: the JPEG shows without waiting for it.
    pic->clear();
    t.restart();
    pic->showFile(png);
    // Up to 50 ms of events lets the PNG decode get under way before the JPEG is asked for.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QElapsedTimer t2;
    t2.start();
    pic->showFile(jpg);
    const double next = waitShown(*pic, t2);
    std::printf("picture asked for while the PNG decodes: shown %.1f ms after the click (%s)\n", next,
                pic->file() == jpg && !pic->image().isNull() ? "the new one" : "WRONG");
    // VmHWM is the peak resident size, in kB.
    std::printf("peak resident memory %.0f MB\n", rssKb("VmHWM:") / 1024.0);
    return 0;
}
