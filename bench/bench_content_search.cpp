// The search in files over a folder, as the "&Search" menu runs it:
//
//   bench_content_search bytes <text> <folder>   "Search in all files in list..."
//   bench_content_search lines <text> <folder>   "Search non binary files in list..."
//   bench_content_search halt <file>             Halt pressed 0.3 s into the file, five times
//
// The folder's files become the rows of a list; the command runs headless and
// prints how many files it tagged, then its peak resident memory. `halt`
// prints the longest the command took to end after the halt flag was set.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/host.h"
#include "common/runtime.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/main_model.h"
#include "dirroll/fileops/content_search.h"

using namespace dr::roll;

namespace {

// Answers the input box with the text to search for.
class BenchHost : public dr::HeadlessHost {
public:
    explicit BenchHost(std::string text) : HeadlessHost(nullptr, false), text_(std::move(text)) {}
    std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
        return text_;
    }

private:
    std::string text_;
};

void addRow(MainModel& m, const std::filesystem::path& p) {
    FileList::Fields f{};
    const std::string folder = p.parent_path().string() + "/", name = p.filename().string();
    f[Filename] = name;
    f[Path] = folder;
    m.files.append(f);
    ++m.files.totals.files;
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (mode != "halt" && argc < 4)) {
        std::fprintf(stderr, "usage: %s bytes|lines <text> <folder> | halt <file>\n", argv[0]);
        return 2;
    }
    BenchHost host(mode == "halt" ? "needle" : argv[2]);
    dr::rt().host = &host;
    dr::rt().programFolder = std::filesystem::temp_directory_path().string();
    MainModel m;

    if (mode == "halt") {
        // Five rounds; the figure is the slowest answer, from the flag to the end of the command.
        addRow(m, std::filesystem::absolute(argv[2]));
        using Clock = std::chrono::steady_clock;
        double worst = 0;
        bool allHalted = true;
        for (int round = 0; round < 5; ++round) {
            std::atomic<int64_t> pressed{0};
            std::thread halt([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                pressed = Clock::now().time_since_epoch().count();
                host.setHalt(true);
            });
            SearchSummary s = SearchFilesCommand(m, SearchCommand::AllFiles);
            const auto ended = Clock::now().time_since_epoch().count();
            halt.join();
            allHalted = allHalted && s.halted;
            worst = std::max(worst, double(ended - pressed.load()) / 1e6);
        }
        std::printf("halted %s, at most %.2f ms after the flag was set, peak %ld KB\n", allHalted ? "yes" : "NO", worst,
                    peakKb());
        return allHalted ? 0 : 1;
    }

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(argv[3]))
        if (e.is_regular_file()) files.push_back(std::filesystem::absolute(e.path()));
    std::sort(files.begin(), files.end());
    for (const auto& p : files) addRow(m, p);
    SearchSummary s = SearchFilesCommand(m, mode == "bytes" ? SearchCommand::AllFiles : SearchCommand::TextFiles);
    std::printf("%lld\n", static_cast<long long>(s.matched));
    std::fprintf(stderr, "%lld of %lld files tagged, %lld unreadable, peak %ld KB\n",
                 static_cast<long long>(s.matched), static_cast<long long>(s.visited),
                 static_cast<long long>(s.unreadable), peakKb());
    return 0;
}
