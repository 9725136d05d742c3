/*
 * Reads the server configuration file into profile entries, reads and stores the [server] copy
 * settings of the INI file, and runs automode over the entries one after another. LoadServerConfig
 * feeds both ServerListEntries, which fills the window's list, and RunServerHeadless, which hands
 * the entries and the copy folder from ReadServerSettings to UpdateAllLists. UpdateAllLists and
 * SharedListClashes both resolve entries through ServerEntryArgument, so a clash warning and the
 * run mean the same profile and list for an entry. The host is marked busy for the loop and set
 * back afterwards, also when the user stops the run.
 */
#include "dirroll/core/server_config.h"

#include <algorithm>

#include "common/fileio.h"
#include "common/format.h"
#include "common/ini.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/automode.h"
#include "dirroll/core/default_profiles.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/startup.h"
#include "platform/platform.h"

namespace dr::roll {

std::string ServerConfigPath() { return rt().sideFile("dr-server.cfg"); }

ServerConfig LoadServerConfig(const std::string& path) {
    ServerConfig cfg;
    cFileIO f(path);
    // A file that exists but cannot be opened also leaves exists false, so callers treat it as
    // missing.
    if (!f.Exists() || !f.openFile("INPUT", true)) return cfg;
    cfg.exists = true;
    std::string line;
    while (f.moreData()) {
        f.getLine(line);
        // Only the first character is tested for ';', and kept lines are stored as read.
        if (line.empty() || line[0] == ';') continue;
        cfg.profiles.push_back(line);
    }
    f.closeFile();
    return cfg;
}

std::vector<std::string> ServerListEntries(const ServerConfig& cfg, const std::string& path) {
    // The second entry is the path itself, so the list shows which file was looked for.
    if (!cfg.exists) return {"WARNING - missing Server Config File", path};
    return cfg.profiles;
}

ServerSettings ReadServerSettings(const std::string& iniPath) {
    IniSnapshot ini(iniPath);
    // copy is true only for "1" after trimming; the folder is read even when copy is off, and
    // copyFolder() then returns "".
    return {MenuFlagSet(ini.value("server", "CopyFilesAfterCreation")), ini.value("server", "FolderCopyDestination")};
}

std::string ServerLabelText(size_t i, size_t n, const std::string& fileName) {
    // i is shown 1-based: i=0, n=3, "a.PRO" gives " ( 1 of 3) Updating a.PRO ".
    return " ( " + std::to_string(i + 1) + " of " + std::to_string(n) + ") Updating " + fileName + " ";
}

std::string ServerCaptionText(size_t i, size_t n, const std::string& fileName) {
    return "Dirroller Server - updating " + ServerLabelText(i, n, fileName);
}

std::string ServerEntryArgument(const std::string& entry) {
    // An empty entry or one starting with '/' is returned unchanged.
    if (entry.empty() || entry[0] == '/') return entry;
    // A relative path of a profile file lies in the program folder; a bare
    // name is a profile of the program folder as on the command line.
    return iendsWith(entry, ".PRO") ? rt().sideFile(entry) : entry;
}

std::vector<SharedListClash> SharedListClashes(const std::vector<std::string>& entries) {
    std::vector<SharedListClash> out;
    std::vector<std::pair<std::string, std::string>> seen; // list name, profile
    for (const std::string& entry : entries) {
        const AutomodePaths paths = AutomodePathsFor(ServerEntryArgument(entry));
        FileStat st;
        // Only entries whose profile exists as a regular file take part, the same test
        // UpdateAllLists uses to run an entry.
        if (!platform().fileStat(paths.profile, st) || !st.isRegular) continue;
        const std::string name = ExtractFileName(paths.list);
        auto same = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return iequals(s.first, name); });
        // A clash pairs the entry that first claimed the name with the current one: entries A, B,
        // C that all produce x.DR give (A, B) and (A, C).
        if (same != seen.end()) out.push_back({same->second, entry, name});
        else seen.emplace_back(name, entry);
    }
    return out;
}

int UpdateAllLists(const std::vector<std::string>& entries, MainModel& owner, const std::string& copyFolder,
                   const ServerView& view) {
    Host& h = host();
    // Clashes only matter when every list is copied into one folder, so nothing is checked without
    // copyFolder.
    if (!copyFolder.empty())
        for (const SharedListClash& c : SharedListClashes(entries))
            appLog().log("WARNING - " + c.first + " and " + c.second + " are both copied to " +
                         JoinPath(copyFolder, c.listName) + "; the list of the second replaces the first");
    h.setBusy(true);
    int status = kExitOk;
    size_t ran = 0;
    const size_t n = entries.size();
    for (size_t i = 0; i < n; ++i) {
        // Asked only between entries, so a profile already running completes; i counts entries
        // passed, skipped ones included.
        if (view.stopRequested && view.stopRequested()) {
            appLog().log("dr-server - stopped by the user after " + std::to_string(i) + " of " + std::to_string(n));
            break;
        }
        const std::string& entry = entries[i];
        std::string name = ExtractFileName(entry);
        // When the entry yields no file name, the whole entry is shown instead.
        if (name.empty()) name = entry;
        if (view.setLabel) view.setLabel(ServerLabelText(i, n, name));
        std::string caption = ServerCaptionText(i, n, name);
        if (view.setCaption) view.setCaption(caption);
        else h.setCaption(caption);
        // Lets the host handle pending events so the new label and caption show before the run.
        h.doEvents();
        // Tested where it will be run from, whatever the working folder.
        const std::string argument = ServerEntryArgument(entry);
        const std::string profile = AutomodePathsFor(argument).profile;
        FileStat st;
        // Skipped entries neither count in ran nor change status.
        if (!platform().fileStat(profile, st) || !st.isRegular) {
            appLog().log("Server - skipped the entry '" + entry + "' of " + ExtractFileName(ServerConfigPath()) +
                             ": no profile " + profile,
                         0);
            continue;
        }
        ++ran;
        AutomodeResult r = RunAutomode(argument, owner, copyFolder);
        // The first failing status is kept: runs returning 0, 3, 5 give 3.
        if (r.status != kExitOk && status == kExitOk) status = r.status;
    }
    h.setBusy(false);
    // ran is also 0 for an empty entry list or a stop before the first entry, which then returns
    // kExitNothingRan.
    if (ran == 0) {
        appLog().log("Server - no entry of " + ServerConfigPath() + " names a profile: nothing ran", 0);
        h.notice("no entry of " + ServerConfigPath() + " names a profile: nothing ran (the log names each entry)");
        return kExitNothingRan;
    }
    return status;
}

std::string ApplyServerSettings(const std::string& iniPath, bool copy, const std::string& folder) {
    std::string stored;
    Host& h = host();
    if (copy) {
        WriteIniValue("server", "CopyFilesAfterCreation", "1", iniPath);
        stored = folder;
        // The folder is stored even when it is not writable; only the message differs.
        if (CheckFolderWritable(stored))
            h.message("Path has been updated - at the end of the Dirroll creation, all .DR files will be copied to "
                      "this Folder.",
                      "Path Updated", Buttons::OK, Icon::Information);
        else
            h.message("This is not a valid directory. The setting has been changed, but when it comes to do the "
                      "copy, nothing will happen",
                      "Invalid Folder Name", Buttons::OK, Icon::Critical);
    } else {
        WriteIniValue("server", "CopyFilesAfterCreation", "0", iniPath);
    }
    // With copy off, stored stays "" and the previous destination is cleared.
    WriteIniValue("server", "FolderCopyDestination", stored, iniPath);
    return stored;
}

bool CreateServerConfigFile(const std::string& path, std::string* why) {
    // Both header lines start with ';', so LoadServerConfig skips them and reads back only the
    // profiles.
    std::vector<std::string> lines = {
        "; Server Config File created by " + rt().programName + " " + GetVersionString() + " on " +
            formatDate(now(), "DDD, d-MMM-yyyy hh:mm:ss"),
        "; ",
    };
    for (const std::string& name : ProfileFiles()) lines.push_back(rt().sideFile(name));
    return WriteLineFile(path, lines, "\r\n", why);
}

int RunServerHeadless(MainModel& owner) {
    const std::string path = ServerConfigPath();
    ServerConfig cfg = LoadServerConfig(path);
    // Unlike the window list, the headless run gives up here with kExitNoConfig.
    if (!cfg.exists) {
        appLog().log("WARNING - missing Server Config File " + path);
        host().notice("missing Server Config File " + path + ": nothing to run");
        return kExitNoConfig;
    }
    ServerSettings s = ReadServerSettings(SettingsPath());
    // copyFolder() is "" unless copying is on, which turns off both the copy and the clash check.
    return UpdateAllLists(cfg.profiles, owner, s.copyFolder());
}

} // namespace dr::roll
