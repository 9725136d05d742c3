// File operations at scale.
//
//   bench_fileops tags [rows]          tag, untag, invert and remove rows of a list of 1,000,000
//   bench_fileops gen <folder> <n> <kib>  n files of kib KiB each
//   bench_fileops copy <src> <dest>    copy every file of src into dest as the Tags menu does
//   bench_fileops delete <src> <prog>  delete every file of src, kept in <prog>/deleted
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/runtime.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/fileops/bulk_ops.h"
#include "dirroll/fileops/tags.h"
#include "platform/platform.h"

using namespace dr::roll;

namespace {

double seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Answers the folder picker with the destination and every box with Yes.
class BenchHost : public dr::HeadlessHost {
public:
    explicit BenchHost(std::string folder) : HeadlessHost({}, false), folder_(std::move(folder)) {}
    // A box with only OK is the summary: it is printed and answered OK; any other box gets Yes, so
    // every confirmation goes ahead unattended.
    dr::Answer messageBox(const dr::MessageRequest& req) override {
        if (req.buttons == dr::Buttons::OK) std::printf("summary        %s\n", req.text.c_str());
        return req.buttons == dr::Buttons::OK ? dr::Answer::OK : dr::Answer::Yes;
    }
    // Every folder question is answered with the destination given at construction.
    std::optional<std::string> pickFolder(const std::string&, const std::string&) override { return folder_; }

private:
    std::string folder_;
};

// Each row gets a formatted size and type TXT; the list totals are raised by hand here, one file
// and its bytes per row.
void addRow(MainModel& m, const std::string& folder, const std::string& name, uint64_t size) {
    const std::string sz = FormatSize(size);
    FileList::Fields f{};
    f[Filename] = name;
    f[Path] = folder;
    f[Size] = sz;
    f[Type] = "TXT";
    m.files.append(f, 0, true);
    m.files.totals.files += 1;
    m.files.totals.bytes += size;
}

// Row i goes into folder deptN with N = i / 200 % 40, so row 1500 lies in dept7; sizes repeat
// every 50000 rows.
int tags(long rows) {
    MainModel m;
    char name[64];
    for (long i = 0; i < rows; ++i) {
        std::snprintf(name, sizeof name, "file_%07ld.txt", i);
        addRow(m, "/srv/share/dept" + std::to_string(i / 200 % 40) + "/", name, static_cast<uint64_t>(i % 50000));
    }
    // Rows are published once after all appends, before any command runs.
    m.files.publish();
    // Rows are appended with true, so an untimed untag first lets "tag all" start from nothing
    // tagged.
    TagAllRows(m, false);
    auto t = std::chrono::steady_clock::now();
    TagAllRows(m, true);
    std::printf("tag all        %.3f s  (%ld rows)\n", seconds(t), rows);
    t = std::chrono::steady_clock::now();
    TagAllRows(m, false);
    std::printf("untag all      %.3f s\n", seconds(t));
    t = std::chrono::steady_clock::now();
    InvertAllTags(m);
    std::printf("invert         %.3f s\n", seconds(t));
    t = std::chrono::steady_clock::now();
    // With stripes of 200 rows over 40 folders, dept7 holds 25,000 of 1,000,000 rows.
    TagUntagByPath(m, "/srv/share/dept7", true);
    std::printf("tag by folder  %.3f s\n", seconds(t));
    // Every tenth row tagged, 100,000 of 1,000,000, and the status refreshed before the timed
    // removal.
    m.files.retag([](size_t i, bool) { return i % 10 == 0; });
    UpdateFileStatus(m);
    t = std::chrono::steady_clock::now();
    size_t n = RemoveRowsByTag(m, true);
    std::printf("remove tagged  %.3f s  (%zu of %ld rows)\n", seconds(t), n, rows);
    return 0;
}

// Every file is kib KiB of 'x'; its number is written into the first bytes so no two files are
// equal, e.g. file 12 starts with "12" and a NUL.
int gen(const std::string& folder, long n, long kib) {
    ::mkdir(folder.c_str(), 0755);
    std::string block(static_cast<size_t>(kib) * 1024, 'x');
    for (long i = 0; i < n; ++i) {
        std::string p = folder + "/f" + std::to_string(i) + ".txt";
        std::snprintf(block.data(), 32, "%ld", i); // every file its own bytes
        FILE* f = std::fopen(p.c_str(), "wb");
        // A file that cannot be opened ends the run with status 1.
        if (!f) return 1;
        std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    return 0;
}

// For delete, the program folder is set to <prog>, where the usage line keeps deleted files; for
// copy, other is the destination the folder picker answers with.
int run(bool copy, const std::string& src, const std::string& other) {
    BenchHost host(other);
    dr::rt().host = &host;
    if (!copy) dr::rt().programFolder = other;
    MainModel m;
    const std::string folder = src + "/";
    dr::platform().listFolder(src, true, [&](const dr::Platform::DirEntry& e) {
        // Only regular files become rows, each sized from its stat entry.
        if (e.isRegular) addRow(m, folder, std::string(e.name, e.nameLen), e.stat->size);
        return true;
    });
    m.files.publish();
    // The status is refreshed before the timed operation, not inside it.
    UpdateFileStatus(m);
    auto t = std::chrono::steady_clock::now();
    BulkCounts c = copy ? CopyTaggedFiles(m) : DeleteTaggedFiles(m);
    std::printf("%s %zu files  %.3f s\n", copy ? "copy" : "delete", c.done, seconds(t));
    // Status 0 only when every counted file was done.
    return c.done == c.total ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // The row count defaults to 1,000,000.
    if (mode == "tags") return tags(argc > 2 ? std::atol(argv[2]) : 1000000);
    if (mode == "gen" && argc > 4) return gen(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if ((mode == "copy" || mode == "delete") && argc > 3) return run(mode == "copy", argv[2], argv[3]);
    // Any other mode or too few arguments prints usage and returns 2.
    std::fprintf(stderr, "usage: bench_fileops tags [rows] | gen <folder> <n> <kib> | copy <src> <dest> | delete <src> <prog>\n");
    return 2;
}
