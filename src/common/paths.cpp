#include "common/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/listrules.h"
#include "common/log.h"
#include "common/runtime.h"
#include "platform/platform.h"

namespace dr {

bool CheckFolderWritable(std::string& folder) {
    if (Trim(folder).empty()) return false;
    if (folder.back() != '/') folder += '/';
    // A name of our own, created exclusively: a file of the user's that
    // happens to bear the program's name is never touched, nor a link followed.
    const std::string pattern = folder + Trim(rt().programName) + ".XXXXXX.tmp";
    std::string probe = pattern;
    static constexpr std::string_view kText =
        "this is a temp file to check the datapath   \r\n"
        "You can delete it to save space (wow - 100 bytes!)\r\n"
        "\r\n";
    bool ok = false;
    int fd = ::mkostemps(probe.data(), 4, O_CLOEXEC);
    if (fd >= 0) {
        ok = writeAll(fd, kText);
        if (::close(fd) != 0) ok = false;
        // Ours alone, and only a test: it does not stay behind.
        ::unlink(probe.c_str());
    }
    if (ok) return true;
    appLog().log("There was an error creating the file in the directory '" + folder + "' ", 0);
    host().message("There was an error writing to the directory '" + folder + "' \r\n" +
                       "It may not exist, or you may not have write permissions to it.\r\n" +
                       "Another reason could be that the temporary file \r\n" + "(" + pattern + ")\r\n" +
                       " is in use by another application.",
                   "Problem writing to Directory", Buttons::OK, Icon::Critical);
    return false;
}

std::string GetSpecialFolder(int csidlNumber) {
    SpecialFolder which;
    switch (csidlNumber) {
    case csidl::kDesktop: which = SpecialFolder::Desktop; break;
    case csidl::kPersonal: which = SpecialFolder::Documents; break;
    case csidl::kMyMusic: which = SpecialFolder::Music; break;
    case csidl::kMyVideo: which = SpecialFolder::Videos; break;
    case csidl::kMyPictures: which = SpecialFolder::Pictures; break;
    case csidl::kProfile: which = SpecialFolder::Home; break;
    case csidl::kRecent: return {}; // no such folder here
    default:
        host().message("An invalid folder ID was specified");
        return {};
    }
    std::string f = platform().specialFolder(which);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (f.empty()) host().message("The folder does not exist");
    return f;
}

std::string GetMyDocumentsFolder() { return GetSpecialFolder(csidl::kPersonal); }
std::string GetRecentFolder() { return GetSpecialFolder(csidl::kRecent); }

namespace {

void walk(const std::string& folder, const std::function<bool(const std::string&, std::string_view)>& fn,
          const std::function<void(const std::string& folder, const std::string& why)>& skipped, bool oneFileSystem,
          bool withFiles) {
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty()) return;

    // Depth first without recursion: each level keeps the subfolders still to visit.
    struct Level {
        std::vector<std::string> children; // full paths, in listing order
        size_t next = 0;
    };
    std::vector<Level> stack;
    std::string files; // the regular files of the folder being entered
    // Links are never followed, but a bind mount can still lead back up the tree.
    struct DevIno {
        size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
            return std::hash<uint64_t>()(k.second * 0x9E3779B97F4A7C15ull ^ k.first);
        }
    };
    std::unordered_set<std::pair<uint64_t, uint64_t>, DevIno> seen;
    // The folder asked for may itself be a link; only links met below it are skipped.
    // The mount of the first folder: its mount id, or its device where the
    // kernel gives no mount id (device numbers differ between btrfs subvolumes).
    FileStat rootSt;
    const bool haveRoot = oneFileSystem && platform().fileStat(root, rootSt);
    auto otherMount = [&](const std::string& path) {
        if (!haveRoot) return false;
        FileStat st;
        if (!platform().fileStat(path, st, true)) return false;
        return rootSt.mountId != 0 ? st.mountId != rootSt.mountId : st.dev != rootSt.dev;
    };
    auto enter = [&](const std::string& path, bool isRoot) -> bool {
        if (!isRoot && otherMount(path)) return true;
        Level lv;
        std::string why;
        files.clear();
        FileStat self;
        bool readable = platform().listFolderSelf(
            path, false,
            [&](const Platform::DirEntry& e) {
                if (e.isDir) {
                    std::string child = path;
                    if (child.back() != '/') child += '/';
                    child.append(e.name, e.nameLen);
                    lv.children.push_back(std::move(child));
                } else if (withFiles && e.isRegular) {
                    files.append(e.name, e.nameLen);
                    files.push_back('\0');
                }
                return true;
            },
            why, self);
        if (!readable) { // vanished, no access, too long: skipped with its tree
            if (skipped) skipped(path, why);
            return true;
        }
        // The folder opened: a link only at the top, where it is followed.
        if (self.exists && !seen.insert({self.dev, self.ino}).second) return true;
        if (!fn(path, files)) return false;
        stack.push_back(std::move(lv));
        return true;
    };
    if (!enter(root, true)) return;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.children.size()) {
            stack.pop_back();
            continue;
        }
        std::string child = std::move(top.children[top.next++]);
        host().doEvents();
        if (!enter(child, false)) return;
    }
}

} // namespace

void walkFolderTree(const std::string& folder, const std::function<bool(const std::string&)>& fn,
                    const std::function<void(const std::string& folder, const std::string& why)>& skipped,
                    bool oneFileSystem) {
    walk(folder, [&](const std::string& path, std::string_view) { return fn(path); }, skipped, oneFileSystem, false);
}

void walkFolderTreeWithFiles(const std::string& folder,
                             const std::function<bool(const std::string&, std::string_view)>& fn,
                             const std::function<void(const std::string& folder, const std::string& why)>& skipped,
                             bool oneFileSystem) {
    walk(folder, fn, skipped, oneFileSystem, true);
}

// A folder is not added twice in a row (scanning the same folder again).
void ScanFolderTree(ListBox& list, const std::string& folder) {
    host().setBusy(true);
    walkFolderTree(folder, [&](const std::string& path) {
        if (list.items.empty() || list.items.back() != path) list.items.push_back(path);
        return true;
    });
    host().setBusy(false);
}

void ScanFolderTree(ListView& list, const std::string& folder) {
    host().setBusy(true);
    walkFolderTree(folder, [&](const std::string& path) {
        if (list.rows.empty() || list.rows.back().text != path) {
            ListViewRow row;
            row.text = path;
            list.rows.push_back(std::move(row));
        }
        return true;
    });
    host().setBusy(false);
}

std::string ResolveOnDisk(const std::string& path) {
    FileStat st;
    if (platform().fileStat(path, st) && st.exists) return path;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return path;
    std::string_view stem(name.data(), dot + 1); // the name and its dot, matched exactly
    std::string found;
    platform().listFolder(folder, false, [&](const Platform::DirEntry& e) {
        std::string_view n(e.name, e.nameLen);
        if (n.size() == name.size() && n.substr(0, stem.size()) == stem &&
            iequals(n.substr(stem.size()), std::string_view(name).substr(stem.size()))) {
            found.assign(n);
            return false;
        }
        return true;
    });
    if (found.empty()) return path;
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + found;
}

uint64_t FileSizeOf(const std::string& path) {
    if (path.empty()) return 0;
    FileStat st;
    if (!platform().fileStat(path, st) || !st.isRegular) return 0;
    return st.size;
}

} // namespace dr
