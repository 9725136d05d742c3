#include "dirroll/core/default_profiles.h"

#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "common/log.h"
#include "common/paths.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/recent_profiles.h"
#include "platform/platform.h"

namespace dr::roll {

namespace {

// Every folder the default profiles name on this system, in one place.
//   "P$x/*"  a folder line; $program, $home, $documents, $pictures, $music and
//            $downloads stand for those folders
//   "P?..."  the same, written only when the folder (without the '*') exists
//   "P~..."  the same, with the home folder in its place when it does not
//            exist (a fresh account has no XDG folders)
//   "@docs"  the documents block
//   anything else is written as it stands
struct ProfileTemplate {
    const char* fileName;
    std::vector<const char*> lines;
};

const std::vector<const char*> kDocumentsBlock = {"P~$documents/*", "~/.cache/", "~/.local/share/Trash/"};

const std::vector<ProfileTemplate>& templates() {
    static const std::vector<ProfileTemplate> s = {
        {"Dirroll Directory.pro", {"P$program", "X*.*"}},
        {"Graphics Files.pro",
         {"P$program", "@docs", "P~$pictures/*", "X*.BMP", "X*.GIF", "X*.ICO", "X*.WMF", "X*.PNG", "X*.JPG",
          "X*.JPEG", "X*.SVG", "X*.WEBP", "X*.TIF*"}},
        {"Audio and Music.pro",
         {"P?$downloads/*", "P~$music/*", "@docs", "X*.MP3", "X*.OGG", "X*.WAV", "X*.FLAC", "X*.OPUS", "X*.M4A",
          "~/.cache/"}},
        {"Document Files.pro",
         {"@docs", "X*.do*", "X*.xl*", "X*.md*", "X*.pu*", "X*.htm*", "X*.txt", "X*.od*", "X*.pdf", "X*.rtf"}},
        {"Source Code.pro",
         {"@docs", "P?$home/src/*", "P?$home/dev/src/*", "~/backup/", "~/bk/", "X*.VBW", "X*.VBP",
          "X*.FRM", "X*.BAS", "X*.CLS", "X*.C", "X*.CPP", "X*.H", "X*.HH", "X*.ASP", "X*.HTM*", "X*.CJB", "X*.INC",
          "X*.JAVA", "X*.JS", "X*.VBS", "X*.CC", "X*.CXX", "X*.HPP", "X*.PY", "X*.SH", "X*.RS", "X*.GO", "X*.TS",
          "X*.PL", "X*.RB"}},
        // Programs, scripts and desktop entries: everything in the folders that hold them.
        {"Applications.pro",
         {"P?/usr/local/bin/", "P?/usr/bin/", "P?$home/bin/", "P?$home/.local/bin/", "P?/usr/share/applications/",
          "P?/usr/local/share/applications/", "P?$home/.local/share/applications/", "X*.*"}},
        // Everything below /etc is configuration, with or without an extension.
        {"System Configuration Files.pro", {"P/etc/*", "P?/usr/local/etc/*", "X*.*"}},
    };
    return s;
}

struct Folders {
    std::string program, home, documents, pictures, music, downloads;
};

Folders currentFolders(const std::string& programFolder) {
    Platform& p = platform();
    return {programFolder, p.specialFolder(SpecialFolder::Home), p.specialFolder(SpecialFolder::Documents),
            p.specialFolder(SpecialFolder::Pictures), p.specialFolder(SpecialFolder::Music),
            p.specialFolder(SpecialFolder::Downloads)};
}

bool isFolder(const std::string& path) {
    FileStat st;
    return !path.empty() && platform().fileStat(path, st) && st.isDir;
}

// Expands one folder line; false when it is not to be written.
bool expandFolderLine(std::string_view line, const Folders& f, std::string& out) {
    const bool onlyIfExists = line.starts_with("P?");
    const bool orHome = line.starts_with("P~");
    line.remove_prefix(onlyIfExists || orHome ? 2 : 1);
    std::string path;
    if (line.starts_with("$")) {
        size_t end = line.find('/');
        std::string_view var = line.substr(1, end == std::string_view::npos ? line.npos : end - 1);
        const std::string* base = var == "program"     ? &f.program
                                  : var == "home"      ? &f.home
                                  : var == "documents" ? &f.documents
                                  : var == "pictures"  ? &f.pictures
                                  : var == "music"     ? &f.music
                                  : var == "downloads" ? &f.downloads
                                                       : nullptr;
        if (orHome && (!base || !isFolder(*base))) base = &f.home;
        if (!base || base->empty()) return false;
        path = *base;
        if (end != std::string_view::npos) {
            std::string_view rest = line.substr(end);
            if (!path.empty() && path.back() == '/') rest.remove_prefix(1);
            path += rest;
        }
    } else {
        path = line;
    }
    if (onlyIfExists) {
        std::string folder = path;
        if (!folder.empty() && folder.back() == '*') folder.pop_back();
        if (!isFolder(folder)) return false;
    }
    out = "P" + path;
    return true;
}

void expandInto(const std::vector<const char*>& templateLines, const Folders& f, std::vector<std::string>& out) {
    for (const char* line : templateLines) {
        std::string_view s(line);
        if (s == "@docs") {
            expandInto(kDocumentsBlock, f, out);
        } else if (s.starts_with("P")) {
            std::string l;
            if (expandFolderLine(s, f, l)) out.push_back(std::move(l));
        } else {
            out.emplace_back(s);
        }
    }
}


// A folder line's folder without '*' and trailing '/', and whether it takes the tree.
std::pair<std::string, bool> folderOfLine(std::string_view line) {
    std::string_view p = line.substr(1);
    const bool tree = p.ends_with('*');
    if (tree) p.remove_suffix(1);
    while (p.size() > 1 && p.ends_with('/')) p.remove_suffix(1);
    return {std::string(p), tree};
}

bool below(const std::string& folder, const std::string& root) {
    if (root == "/") return folder.size() > 1 && folder[0] == '/';
    return folder.size() > root.size() && folder.starts_with(root) && folder[root.size()] == '/';
}

// Drops folder lines that another line already covers (the same folder, or a
// folder inside another's tree), which would list their files twice: with
// the home folder standing in for missing ones, several lines meet.
void dropCoveredFolders(std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    std::vector<std::pair<std::string, bool>> folders;
    for (const std::string& l : lines)
        if (l.starts_with("P")) folders.push_back(folderOfLine(l));
    size_t i = 0;
    for (const std::string& l : lines) {
        if (!l.starts_with("P")) {
            kept.push_back(l);
            continue;
        }
        const auto& [fi, ti] = folders[i];
        bool covered = false;
        for (size_t j = 0; j < folders.size() && !covered; ++j) {
            if (j == i) continue;
            const auto& [fj, tj] = folders[j];
            if (fi == fj) covered = (tj && !ti) || (tj == ti && j < i);
            else covered = tj && below(fi, fj);
        }
        if (!covered) kept.push_back(l);
        ++i;
    }
    lines = std::move(kept);
}

} // namespace

std::vector<DefaultProfile> DefaultProfiles(const std::string& programFolder) {
    Folders f = currentFolders(programFolder);
    std::vector<DefaultProfile> out;
    for (const ProfileTemplate& s : templates()) {
        DefaultProfile p{s.fileName, {kAnyDatesStart, kAnyDatesEnd}};
        expandInto(s.lines, f, p.lines);
        dropCoveredFolders(p.lines);
        out.push_back(std::move(p));
    }
    return out;
}

bool WriteLineFile(const std::string& path, const std::vector<std::string>& lines, const char* eol, std::string* why) {
    const std::string_view end(eol);
    std::string text;
    size_t n = 0;
    for (const auto& l : lines) n += l.size() + end.size();
    text.reserve(n);
    for (const auto& l : lines) {
        text += l;
        text += end;
    }
    return writeFileAtomic(path, text, why);
}

void CreateDefaultProfileFiles(const std::string& folder) {
    WriteLogLine("Setup - CreateDefaultProfileFiles");
    std::vector<DefaultProfile> all = DefaultProfiles(folder);
    auto writeUnlessThere = [&](const DefaultProfile& p) {
        std::string path = folder + "/" + p.fileName;
        if (FileExists(ResolveOnDisk(path))) return;
        if (!WriteLineFile(path, p.lines)) WriteLogLine("Setup - could not write the profile " + path);
    };
    writeUnlessThere(all.front());
    CreateRecentFilesProfiles();
    for (size_t i = 1; i < all.size(); ++i) writeUnlessThere(all[i]);
}

} // namespace dr::roll
