/*
 * Builds a model whose file-list rows match files the test writes into its environment folder. It
 * also provides free helpers that count file contents across folders, to show that a bulk command
 * lost no data. addFile writes the file and then hands its path to addRow, which splits the path,
 * derives a type, appends and publishes the row, updates totals and refreshes the status. census
 * is taken before and after a command, and nothingLost compares the two.
 */
#include "fileops_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "dirroll/core/listing.h"

namespace fs = std::filesystem;

namespace drtest {

using namespace dr::roll;

std::string FileOpsTest::addFile(const std::string& rel, const std::string& content, bool tagged) {
    env.write(rel, content);
    const std::string path = env.path(rel);
    // The row's size is the content length, so totals.bytes agrees with the bytes on disk.
    addRow(path, content.size(), tagged);
    return path;
}

void FileOpsTest::addRow(const std::string& path, uint64_t size, bool tagged, const std::string& typeIn) {
    // The folder keeps its trailing slash: "/t/data/a.txt" gives folder "/t/data/" and name
    // "a.txt". A path with no slash gets an empty folder and is used whole as the name.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string type = typeIn;
    if (type.empty()) {
        size_t dot = name.find_last_of('.');
        // Requiring dot > 0 means a name starting with a dot, such as ".profile", gets no type.
        // "a.tar.gz" gives "GZ" after the upper-casing below.
        if (dot != std::string::npos && dot > 0) type = name.substr(dot + 1);
        for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string sizeText = FormatSize(size);
    FileList::Fields f{};
    f[Filename] = name;
    f[Path] = folder;
    f[Size] = sizeText;
    f[Type] = type;
    f[Modified] = "2026-12-11 10:30";
    m.files.append(f, 0, tagged);
    // Totals are bumped after the row is appended and published, and UpdateFileStatus runs last so
    // the status text sees the new totals.
    m.files.publish();
    m.files.totals.files += 1;
    m.files.totals.bytes += size;
    UpdateFileStatus(m);
}

std::vector<std::string> FileOpsTest::names() const {
    std::vector<std::string> r;
    for (size_t i = 0; i < m.files.size(); ++i) r.push_back(m.files.text(i, Filename));
    return r;
}

void FileOpsTest::profileOf(const std::string& rel) {
    m.lstPath.assign({env.path(rel) + "/*"});
    m.lstXtn.assign({"*.*"});
    m.dtFrom = dr::DateTime{1984, 1, 1, 0, 0, 0};
    m.dtTo = dr::DateTime{2999, 12, 31, 0, 0, 0};
    m.dateRangeIndex = AnyDates;
}

std::map<std::string, int> census(const std::vector<std::string>& roots) {
    std::map<std::string, int> out;
    for (const std::string& r : roots) {
        std::error_code ec;
        // A root that does not exist counts as empty rather than failing.
        if (!fs::exists(r, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(r, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
            // Keys are contents, not paths. A file moved into the deleted folder still counts the
            // same, and two files with equal bytes count 2 under one key.
            ++out[readFile(it->path().string())];
        }
    }
    return out;
}

::testing::AssertionResult nothingLost(const std::map<std::string, int>& before,
                                       const std::map<std::string, int>& after) {
    for (const auto& [content, n] : before) {
        auto it = after.find(content);
        // A content missing from after counts as 0. Extra contents or higher counts in after pass,
        // since copies and backups add files.
        const int have = it == after.end() ? 0 : it->second;
        if (have < n)
            return ::testing::AssertionFailure() << "content '" << content.substr(0, 60) << "' was in " << n
                                                 << " file(s), now in " << have;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> listNames(const std::string& folder) {
    std::vector<std::string> r;
    std::error_code ec;
    // On error the iterator is the end iterator, so a missing folder yields an empty list. Sorting
    // removes the unspecified directory order.
    for (auto& e : fs::directory_iterator(folder, ec)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

} // namespace drtest
