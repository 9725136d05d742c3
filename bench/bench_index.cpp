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
#include <string_view>
#include <vector>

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

// What any index of every trigram of the lines costs at least: one pass over
// the list in memory that marks each trigram of each field in a bitmap of all
// 2^24 of them, skipping a field equal to the previous record's (as the index
// does), with no folding beyond ASCII and no posting written. Best of three,
// wall seconds.
double floorPass(const std::string& path) {
    std::string text;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return 0;
        char buf[1 << 16];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    std::vector<uint64_t> seen(size_t(1) << 18);
    unsigned char up[256];
    for (int c = 0; c < 256; ++c) up[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    double best = 1e9;
    uint64_t marks = 0;
    for (int round = 0; round < 3; ++round) {
        std::fill(seen.begin(), seen.end(), 0);
        const auto t0 = std::chrono::steady_clock::now();
        const char* d = text.data();
        const size_t n = text.size();
        std::vector<std::string_view> prev;
        size_t p = ListLineEnd(d, 0, n) + 2; // after the header
        while (p < n) {
            const size_t e = ListLineEnd(d, p, n);
            size_t k = 0;
            for (size_t a = p; a <= e; ++k) {
                const char* sep = static_cast<const char*>(std::memchr(d + a, 0x1F, e - a));
                const size_t b = sep ? size_t(sep - d) : e;
                const std::string_view field(d + a, b - a);
                if (k >= prev.size()) prev.resize(k + 1);
                if (prev[k] != field && field.size() >= 3) {
                    const auto* u = reinterpret_cast<const unsigned char*>(field.data());
                    uint32_t t = uint32_t(up[u[0]]) << 8 | up[u[1]];
                    for (size_t i = 2; i < field.size(); ++i) {
                        t = (t << 8 | up[u[i]]) & 0xFFFFFF;
                        seen[t >> 6] |= uint64_t(1) << (t & 63);
                    }
                }
                prev[k] = field;
                a = b + 1;
            }
            p = e + 2;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        marks = 0;
        for (uint64_t w : seen) marks += uint64_t(__builtin_popcountll(w));
    }
    std::fprintf(stderr, "floor pass: %llu trigrams\n", static_cast<unsigned long long>(marks));
    return best;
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
    const double f = floorPass(out);
    std::printf("floor            %.3f s = %.0f %% of the list alone   (marking each trigram once, nothing written)\n",
                f, 100 * f / listW);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "write") == 0) return write(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s write <list.DR> <out.DR>\n", argv[0]);
    return 2;
}
