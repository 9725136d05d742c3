// The index beside a saved list: how long writing it takes beside writing
// the list, and how large it is.
//
//   bench_index write <list.DR> <out.DR>
//
// Loads the list into the file list, saves it to out.DR (the list and then
// its index, as dirroll saves), then writes the index of out.DR alone again,
// three times; the list's own time is the best save less the best index.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/list_index.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/saved_list.h"

using namespace dr;
using namespace dr::roll;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double fileMB(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? double(st.st_size) / 1e6 : 0;
}

int write(const char* in, const char* out) {
    using clock = std::chrono::steady_clock;
    auto secs = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    MainModel m;
    m.unattended = true;
    if (LoadSavedList(m, in) != LoadResult::Loaded) {
        std::fprintf(stderr, "not loaded\n");
        return 1;
    }
    // Rounds of the save (list then index, as dirroll saves) and the index
    // alone, alternating; the best of each, so a busy machine disturbs less.
    double saveW = 1e9, saveC = 1e9, idxW = 1e9, idxC = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto t0 = clock::now();
        double c0 = cpuSeconds();
        if (!SaveListViewToDATFile(m.files, out)) return 1;
        auto t1 = clock::now();
        double c1 = cpuSeconds();
        std::string why;
        if (!WriteListIndex(out, &why)) {
            std::fprintf(stderr, "no index: %s\n", why.c_str());
            return 1;
        }
        auto t2 = clock::now();
        double c2 = cpuSeconds();
        saveW = std::min(saveW, secs(t0, t1)), saveC = std::min(saveC, c1 - c0);
        idxW = std::min(idxW, secs(t1, t2)), idxC = std::min(idxC, c2 - c1);
    }
    const double listW = saveW - idxW, listC = saveC - idxC;
    std::printf("records          %zu\n", m.files.size());
    std::printf("                 wall      cpu\n");
    std::printf("save, list+index %.3f s   %.3f s\n", saveW, saveC);
    std::printf("index alone      %.3f s   %.3f s\n", idxW, idxC);
    std::printf("list alone       %.3f s   %.3f s   (save less index)\n", listW, listC);
    std::printf("index / list     %.0f %% wall, %.0f %% cpu   (goal at most 25 %%)\n", 100 * idxW / listW,
                100 * idxC / listC);
    const double l = fileMB(out), i = fileMB(ListIndexPath(out));
    std::printf("sizes            list %.1f MB, index %.1f MB = %.0f %%   (goal at most 50 %%)\n", l, i, 100 * i / l);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "write") == 0) return write(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s write <list.DR> <out.DR>\n", argv[0]);
    return 2;
}
