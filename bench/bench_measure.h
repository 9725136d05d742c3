#pragma once
// What the benchmark programs measure besides wall time: the process's CPU
// seconds (user + system, so a copy into the page cache counts) and its peak
// resident memory.
#include <sys/resource.h>
#include <time.h>

namespace benchmeasure {

inline double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double peakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

} // namespace benchmeasure
