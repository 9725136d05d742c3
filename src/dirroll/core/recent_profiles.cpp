/*
 * Builds three recent-files profiles from the platform's recent documents. The folders of those
 * documents, each once, are written to a side text file. Each profile file is then rewritten with
 * its start line, "Etoday", its patterns, the program folder and those folders.
 * RunProfileRecentFiles runs "Recent Files" from the model's list, and UpdateRecentFilesCommand
 * calls the two steps in that order so the run reads the fresh files.
 */
#include "dirroll/core/recent_profiles.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/paths.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/default_profiles.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/profiles.h"
#include "platform/platform.h"

namespace dr::roll {

namespace {

// startLine is written as it stands. "S7" loads as LastWeek and "S31" as LastMonth.
struct RecentProfile {
    const char* fileName;
    const char* startLine;
    std::vector<const char*> patterns;
};
// Pictures and documents as they are named here, not only .JPG and .DOC.
const RecentProfile kRecentProfiles[] = {
    {"Recent Files.pro", "S7", {"*.*"}},
    {"Recent Pictures.pro", "S31", {"*.JPG", "*.JPEG", "*.PNG", "*.GIF", "*.WEBP"}},
    {"Recent Documents.pro", "S31", {"*.DOC", "*.DOCX", "*.ODT", "*.PDF", "*.RTF", "*.TXT"}},
};

} // namespace

std::string RecentFoldersPath() { return rt().sideFile("recentFolders.txt"); }

// Documents whose folder comes out empty are skipped. Duplicates are found by exact string, and
// the first occurrence keeps its place.
std::vector<std::string> FoldersOfDocuments(const std::vector<std::string>& documents) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& doc : documents) {
        std::string folder = ExtractFolder(doc);
        if (folder.empty() || !seen.insert(folder).second) continue;
        out.push_back(std::move(folder));
    }
    return out;
}

std::vector<std::string> CollectRecentFolders(const std::string& listFile) {
    std::vector<std::string> folders = FoldersOfDocuments(platform().recentDocuments());
    WriteLineFile(listFile, folders);
    return folders;
}

void CreateRecentFilesProfiles() {
    Host& h = host();
    h.setBusy(true);
    // The folders are collected once and shared by all three profiles.
    std::vector<std::string> folders = CollectRecentFolders();
    for (const RecentProfile& p : kRecentProfiles) {
        // These files have no header comments, unlike ProfileLines, and LoadProfile reads them the
        // same way.
        std::vector<std::string> lines = {p.startLine, "Etoday"};
        for (const char* x : p.patterns) lines.push_back(std::string("X") + x);
        // The program folder is always the first path, ahead of the recent folders.
        lines.push_back("P" + rt().programFolder);
        for (const std::string& f : folders) lines.push_back("P" + f);
        // Rewrite the file under the name it has on disk, so no twin appears.
        WriteLineFile(ResolveOnDisk(rt().sideFile(p.fileName)), lines);
    }
    h.setBusy(false);
}

void RunProfileRecentFiles(MainModel& m) {
    if (m.profiles.empty()) return;
    int i = m.findProfile("Recent Files");
    if (i < 0) i = 0;
    // When the entry is already selected, it is run directly with its own text rather than being
    // selected again.
    if (i == m.profileIndex) RunProfile(m, m.profileText());
    else SelectProfileIndex(m, i);
}

void UpdateRecentFilesCommand(MainModel& m) {
    CreateRecentFilesProfiles();
    RunProfileRecentFiles(m);
}

} // namespace dr::roll
