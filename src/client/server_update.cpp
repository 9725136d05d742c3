/*
 * Copies the users file and the saved lists from the configured server folder into the program
 * folder. RunServerUpdate first probes the folder through CheckServerFolder, which gives up after
 * a timeout. It then calls UpdateListsFromServer, which copies the users file and every regular or
 * linked ".DR" file through UpdateFileIfNeeded. A file is copied when there is no local copy or
 * when its modification day differs from the server's, and each copy takes on the server file's
 * times and its list index. Copies are counted in the settings' updatedCount, which becomes the
 * caption suffix.
 */
#include "client/server_update.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "client/list_model.h"
#include "common/format.h"
#include "common/list_index.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"

namespace dr::client {

namespace {

// How long CheckServerFolder waits for the stat before it calls the folder not responding.
constexpr auto kFolderCheckTimeout = std::chrono::seconds(10);

// A path that exists but is not a directory counts as Missing, as do ENOENT and ENOTDIR; any other
// stat failure is Error, which RunServerUpdate reports as not responding.
FolderCheck statFolder(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? FolderCheck::Exists : FolderCheck::Missing;
    return errno == ENOENT || errno == ENOTDIR ? FolderCheck::Missing : FolderCheck::Error;
}

// The path with links and "." / ".." resolved; "" when it cannot be resolved.
std::string realFolder(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return {};
    return buf;
}

// A lone "/" is kept, so "/srv/lists//" becomes "/srv/lists" while "/" stays "/".
std::string withoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Whether the server folder is the program folder itself, however it is spelt.
bool isProgramFolder(const std::string& serverPath) {
    // Resolved paths are compared when both resolve; otherwise the texts are compared without
    // trailing slashes. A match stops UpdateFileIfNeeded from copying a file onto itself.
    std::string a = realFolder(serverPath), b = realFolder(rt().programFolder);
    if (!a.empty() && !b.empty()) return a == b;
    return withoutTrailingSlash(serverPath) == withoutTrailingSlash(rt().programFolder);
}

// Compared as "yyyymmdd", so two times on the same day match even when their hours differ.
std::string dayText(std::time_t t) { return formatDate(DateTime::fromTimeT(t, true), "yyyymmdd"); }

// The copy keeps the server's modification time, so the day rule and the
// out-of-date mark see the list's age rather than the time of the copy.
void keepModificationTime(const std::string& target, const FileStat& source) {
    // Only whole seconds are carried over; the nanosecond parts are set to zero.
    struct timespec times[2];
    times[0].tv_sec = source.accessed;
    times[0].tv_nsec = 0;
    times[1].tv_sec = source.modified;
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
}

// ".DR" is matched case-insensitively and needs at least one character before it: "a.dr" is a list
// name, ".DR" alone is not.
bool isListName(std::string_view name) { return name.size() > 3 && iendsWith(name, ".DR"); }

} // namespace

// An empty path is Missing without starting a thread.
FolderCheck CheckServerFolder(const std::string& folder) {
    if (folder.empty()) return FolderCheck::Missing;
    // A dead network share can block stat for minutes: wait a while, then
    // call it not responding and leave the call to finish on its own.
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        FolderCheck result = FolderCheck::Error;
    };
    // The state is shared so that the detached thread can still write its result after this
    // function has returned on a timeout.
    auto state = std::make_shared<State>();
    try {
        std::thread([state, folder] {
            FolderCheck r = statFolder(folder);
            std::lock_guard<std::mutex> lock(state->m);
            state->result = r;
            state->done = true;
            state->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // When no thread can be started, the stat runs here directly and may block for as long as
        // it takes.
        return statFolder(folder);
    }
    std::unique_lock<std::mutex> lock(state->m);
    // On timeout the answer is Error, and the thread finishes later against the shared state.
    if (!state->cv.wait_for(lock, kFolderCheckTimeout, [&] { return state->done; })) return FolderCheck::Error;
    return state->result;
}

bool UpdateFileIfNeeded(const std::string& name, ClientSettings& s) {
    // Nothing is copied when the server path is blank or resolves to the program folder.
    if (name.empty() || s.serverUpdatePath.empty() || isProgramFolder(s.serverUpdatePath)) return false;
    const std::string& server = s.serverUpdatePath;
    const std::string& folder = rt().programFolder;
    const std::string source = JoinPath(server, name);
    const std::string target = JoinPath(folder, name);
    Platform& p = platform();
    FileStat src, dst;
    // The server file must exist and be a regular file.
    if (!p.fileStat(source, src) || !src.isRegular) return false;
    bool haveTarget = p.fileStat(target, dst) && dst.exists;
    // A large local list is not replaced by a nearly empty server copy.
    if (haveTarget && dst.size > 300000 && src.size < 1000) return false;

    bool copied = false;
    // Only the days are compared, so a server copy changed later on the local copy's day is not
    // copied.
    if (!haveTarget || dayText(dst.modified) != dayText(src.modified)) {
        appLog().log("TIMING - About to update " + name + " from " + s.serverUpdatePath, 0);
        // A failed copy leaves updatedCount alone and returns false.
        if (SafeFileCopy(source, target, true)) {
            keepModificationTime(target, src);
            // The list's index follows it, stamped with the copy's size and time.
            if (isListName(name)) CopyListIndex(source, target, int64_t(src.modified));
            ++s.updatedCount;
            copied = true;
            appLog().log("TIMING - Done updating " + name + " to " + rt().programFolder, 0);
        }
    } else {
        appLog().log("UpdateFileIfNeeded = skipping " + name + " because it has same date", 0);
    }
    // Reached on every path that gets past the checks above; the early returns leave the busy
    // state untouched.
    host().setBusy(false);
    return copied;
}

void UpdateListsFromServer(MainScreen* screen, ClientSettings& s) {
    if (s.serverUpdatePath.empty()) {
        appLog().log("Blank Server path, so not updating", 0);
        return;
    }
    // The users file goes first so that fillUsers reads the new copy; the count is reset after it,
    // so it never counts as an update.
    UpdateFileIfNeeded(kUsersFile, s);
    if (screen) screen->fillUsers();
    s.updatedCount = 0;

    // The names are collected during the listing, and the copies are made only after the listing
    // is done.
    std::vector<std::string> names;
    names.reserve(1000);
    const std::string& folder = s.serverUpdatePath;
    platform().listFolder(folder, false, [&](const Platform::DirEntry& e) {
        std::string_view name(e.name, e.nameLen);
        // Directories are skipped. Links count only when they lead to a regular file, and entries
        // that are neither regular nor links are dropped.
        if (!isListName(name) || e.isDir) return true;
        if (e.isRegular) {
            names.emplace_back(name);
        } else if (e.isLink) {
            FileStat st;
            if (platform().fileStat(JoinPath(folder, name), st) && st.isRegular) names.emplace_back(name);
        }
        return true;
    });
    // Each result is ignored here; the copies are counted through updatedCount.
    for (const std::string& name : names) UpdateFileIfNeeded(name, s);
}

ServerUpdateResult RunServerUpdate(MainScreen* screen, ClientSettings& s) {
    ServerUpdateResult r;
    s.updatedCount = 0;
    if (s.serverUpdatePath.empty()) {
        // Called only for its log line; no folder check is made.
        UpdateListsFromServer(screen, s); // logs the blank path
        return r;
    }
    r.check = CheckServerFolder(s.serverUpdatePath);
    // Error, from a timeout or a failed stat, shows the message and copies nothing; Missing
    // returns silently.
    if (r.check == FolderCheck::Error) {
        host().message("Check your options for the server updates\r\n" + s.serverUpdatePath + "\r\nis not responding",
                       "Dirroll Client", Buttons::OK, Icon::Information);
        return r;
    }
    if (r.check != FolderCheck::Exists) return r;
    UpdateListsFromServer(screen, s);
    r.updated = s.updatedCount;
    // The combo is refilled and the suffix is set only after at least one copy; 3 copies give "
    // ( 3 updates)".
    if (r.updated >= 1) {
        if (screen) screen->fillListCombo();
        r.captionSuffix = "   ( " + std::to_string(r.updated) + " updates)";
    }
    return r;
}

} // namespace dr::client
