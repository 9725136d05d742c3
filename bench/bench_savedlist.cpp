// Saved lists at scale: generates a deterministic list of N records, then
// times loading it into the file list (with the peak resident memory),
// writing it back, and sorting it by the Filename column.
//
//   bench_savedlist gen <file> [records]    write the list (default 1,000,000)
//   bench_savedlist run <file> <out>        load, save to <out>, sort; prints the figures
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/runtime.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/saved_list.h"
#include "bench_savedlist_gen.h"
#include "platform/big_memory.h"

using namespace dr::roll;

namespace {

// Seed 42 is fixed, so a given record count always yields the same file. The average divides the
// record bytes by the count and prints 0 when there are no records.
int generate(const char* path, long records) {
    uint64_t bytes = 0;
    if (!benchgen::writeSavedList(path, records, 42, &bytes)) return 1;
    std::printf("generated      %ld records, %.0f bytes a record\n", records,
                records ? static_cast<double>(bytes) / static_cast<double>(records) : 0.0);
    return 0;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// User plus system CPU of the process, with the two microsecond parts added before scaling to
// seconds.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ru_maxrss is the process's high-water mark, in KiB on Linux; callers divide by 1024 to print MB.
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int run(const char* in, const char* out) {
    using clock = std::chrono::steady_clock;
    MainModel m;
    m.unattended = true;
    // The best of three loads: the build machine is shared.
    double loadWall = 1e9, loadCpu = 1e9;
    long peak = 0;
    for (int rep = 0; rep < 3; ++rep) {
        auto a = clock::now();
        double c = cpuSeconds();
        LoadResult r = LoadSavedList(m, in);
        loadWall = std::min(loadWall, seconds(a, clock::now()));
        loadCpu = std::min(loadCpu, cpuSeconds() - c);
        // Read after the first load only; as a high-water mark it cannot drop, so later loads
        // could only report the same or more.
        if (rep == 0) peak = peakKiB();
        // Any result other than Loaded ends the run before the save and the sorts are timed.
        if (r != LoadResult::Loaded) {
            std::fprintf(stderr, "not loaded\n");
            return 1;
        }
    }
    // t1 to t4 and c1 to c4 bracket the save, the Filename sort and the Size sort, and each is
    // printed as the difference of neighbouring marks.
    auto t1 = clock::now();
    double c1 = cpuSeconds();
    bool saved = SaveListViewToDATFile(m.files, out);
    auto t2 = clock::now();
    double c2 = cpuSeconds();
    m.files.setSortKey(Filename, false);
    m.files.setSorting(true);
    auto t3 = clock::now();
    double c3 = cpuSeconds();
    // The first and last names after the sort are printed, so a wrong order shows in the output.
    const std::string firstName(m.files.field(0, Filename)), lastName(m.files.field(m.files.size() - 1, Filename));
    m.files.columnClick(Size);
    auto t4 = clock::now();
    double c4 = cpuSeconds();
    long peakEnd = peakKiB();
    // A failed save is checked only after the sorts, and then exits 1 with none of the figures
    // printed.
    if (!saved) return 1;
    std::printf("records        %zu\n", m.files.size());
    std::printf("               wall      cpu\n");
    std::printf("load           %.3f s   %.3f s   (best of three)\n", loadWall, loadCpu);
    std::printf("peak memory    %.1f MB  (resident, whole process, after the load)\n", peak / 1024.0);
    std::printf("save           %.3f s   %.3f s\n", seconds(t1, t2), c2 - c1);
    std::printf("sort Filename  %.3f s   %.3f s   first/last %s / %s\n", seconds(t2, t3), c3 - c2, firstName.c_str(),
                lastName.c_str());
    std::printf("sort Size      %.3f s   %.3f s   (descending) first/last \"%s\" / \"%s\"\n", seconds(t3, t4), c4 - c3,
                std::string(m.files.field(0, Size)).c_str(), std::string(m.files.field(m.files.size() - 1, Size)).c_str());
    std::printf("peak memory    %.1f MB  (at the end)\n", peakEnd / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    dr::keepLargeBlocksOffTheHeap(); // as the main program does
    // gen needs a path and takes an optional count, 1,000,000 by default. run needs input and
    // output paths. Anything else prints usage and returns 2.
    if (argc >= 3 && std::strcmp(argv[1], "gen") == 0)
        return generate(argv[2], argc >= 4 ? std::atol(argv[3]) : 1000000);
    if (argc >= 4 && std::strcmp(argv[1], "run") == 0) return run(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s gen <file> [records] | run <file> <out>\n", argv[0]);
    return 2;
}
