// Exports of a 1,000,000-row list: file names, folders and details, each
// written through the atomic writer, beside the same bytes written line by
// line with a plain stdio writer; "make cpu" is making the bytes alone.
// Usage: bench_exports <folder> [rows] [export]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/runtime.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/listing.h"
#include "dirroll/fileops/exports.h"
#include "platform/datetime.h"
#include "bench_measure.h"

using namespace dr::roll;
using benchmeasure::cpuNow;

namespace {

// Best of five, wall and CPU seconds (user + system: the page-cache copy counts).
struct Time {
    double wall = 1e9, cpu = 1e9;
};
// The file a round writes is removed before it (untimed): each round times
// writing a new file, not also dropping the last round's.
Time seconds(const std::function<void()>& f, const std::string& output = {}) {
    Time best;
    for (int round = 0; round < 5; ++round) {
        if (!output.empty()) std::remove(output.c_str());
        auto a = std::chrono::steady_clock::now();
        double c = cpuNow();
        f();
        double cpu = cpuNow() - c;
        auto b = std::chrono::steady_clock::now();
        best.wall = std::min(best.wall, std::chrono::duration<double>(b - a).count());
        best.cpu = std::min(best.cpu, cpu);
    }
    return best;
}

// The peer: the same bytes, line by line through a buffered FILE.
void plainWrite(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::exit(1);
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        end = end == std::string::npos ? bytes.size() : end + 1;
        std::fwrite(bytes.data() + pos, 1, end - pos, f);
        pos = end;
    }
    if (std::fclose(f) != 0) std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_exports <folder> [rows] [export]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const size_t rows = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
    dr::HeadlessHost host({}, false);
    dr::rt().host = &host;

    FileList files;
    files.reserve(rows, rows * 80);
    for (size_t i = 0; i < rows; ++i) {
        std::string folder = "/srv/share/dept " + std::to_string(i / 200 % 5000) + "/projects, 20" +
                             std::to_string(10 + i % 17) + "/";
        std::string name = "report \"" + std::to_string(i) + "\" final.docx";
        std::string size = FormatSize(uint64_t(i * 7919 % 50000000));
        FileList::Fields f{};
        f[Filename] = name;
        f[Path] = folder;
        f[Size] = size;
        f[Type] = "DOCX";
        f[Modified] = "2026-12-09 17:05";
        files.append(f, 0, i % 3 == 0);
    }
    files.publish();

    const dr::DateTime today{2026, 12, 11, 10, 30, 0};
    struct Form {
        const char* name;
        std::function<void(const ByteSink&)> produce;
    } forms[] = {
        {"file names", [&](const ByteSink& s) { FileNameListBytes(files, today, s); }},
        {"folders", [&](const ByteSink& s) { FolderListBytes(files, s); }},
        {"details", [&](const ByteSink& s) { DetailsTableBytes(files, s); }},
    };
    std::printf("%-11s %7s %9s %9s %10s %9s %9s %9s %9s\n", "export", "MB", "ours", "stdio", "wall ratio", "ours cpu",
                "stdio cpu", "cpu ratio", "make cpu");
    const std::string only = argc > 3 ? argv[3] : "";
    for (const Form& form : forms) {
        if (!only.empty() && only != form.name) continue;
        std::string bytes;
        form.produce([&](std::string_view b) { bytes.append(b); });
        const std::string ours = dir + "/ours.out", peer = dir + "/peer.out";
        std::string why;
        Time t1 = seconds([&] {
            if (!WriteExport(ours, form.produce, &why)) std::exit(1);
        }, ours);
        Time t2 = seconds([&] { plainWrite(peer, bytes); }, peer);
        // The bytes made and dropped: what the export costs beyond the writing.
        size_t made = 0;
        Time t3 = seconds([&] { form.produce([&](std::string_view b) { made += b.size(); }); });
        std::printf("%-11s %7.1f %8.3fs %8.3fs %10.2f %8.3fs %8.3fs %9.2f %8.3fs\n", form.name,
                    double(bytes.size()) / 1e6, t1.wall, t2.wall, t1.wall / t2.wall, t1.cpu, t2.cpu, t1.cpu / t2.cpu,
                    t3.cpu);
    }
    return 0;
}
