// The strings view on a large file: time to the first screen, the whole run
// and peak memory. The file mixes text lines with binary stretches like a
// program does. Usage: bench_strings <megabytes> [file]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/atomic_file.h"
#include "common/host.h"
#include "common/runtime.h"
#include "common/work_file.h"
#include "dirroll/viewers/strings_view.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const long mb = argc > 1 ? std::atol(argv[1]) : 500;
    dr::HeadlessHost host({}, false); // answers Yes to the large-file question
    dr::rt().host = &host;
    dr::WorkFolder work("bench-strings");
    std::string path = argc > 2 ? argv[2] : work.file("big.bin");
    if (argc <= 2) {
        // One MiB block repeated: text lines, runs too short to count, and binary.
        std::string block;
        unsigned seed = 12345;
        while (block.size() < (1u << 20)) {
            seed = seed * 1103515245u + 12345u;
            switch ((seed >> 16) % 4) {
            case 0: block += "a line of text that a program keeps " + std::to_string(seed % 1000) + "\n"; break;
            case 1: block += "ab"; block += char(0); break;
            default:
                for (int i = 0; i < 48; ++i) block += char((seed >> (i % 24)) & 0xff);
            }
        }
        block.resize(1u << 20);
        int fd = work.create("big.bin");
        for (long i = 0; i < mb; ++i) dr::writeAll(fd, block);
        ::close(fd);
    }
    auto cpu = [] {
        rusage r{};
        ::getrusage(RUSAGE_SELF, &r);
        return r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
    };
    const double cpu0 = cpu();
    auto t0 = Clock::now();
    double first = -1;
    dr::roll::StringsOptions o;
    o.firstBlock = [&] { first = std::chrono::duration<double>(Clock::now() - t0).count(); };
    dr::roll::StringsFile f = dr::roll::ExtractStringsToFile(path, o);
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    std::FILE* out = std::fopen(f.path.c_str(), "rb");
    long outSize = 0;
    if (out) {
        std::fseek(out, 0, SEEK_END);
        outSize = std::ftell(out);
        std::fclose(out);
    }
    std::printf("strings of %ld MB: first screen %.3f s, whole run %.3f s, output %.1f MB, peak memory %.1f MB\n", mb,
                first, total, outSize / 1e6, ru.ru_maxrss / 1024.0);
    std::printf("cpu of the run %.3f s (user %.3f s)\n", cpu() - cpu0,
                ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6);
    if (std::getenv("BENCH_KEEP")) std::printf("input %s\n", path.c_str());
    return f.end == dr::roll::StringsEnd::Done ? 0 : 1;
}
