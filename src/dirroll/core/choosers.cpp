/*
 * Gives the folder and pattern choosers their editing rules and their storage. Each chooser loads
 * its list from a side file in the program folder, edits it in memory and writes it back through
 * WriteListFile only on ok(). Folder texts carry their tick as a trailing '*' and normally end in
 * '/', so duplicates are found on keys stripped of both. Any text holding CR, LF or NUL is refused
 * with a box, since it would split into several lines of the side file. A failed write is both
 * logged and shown in a box.
 */
#include "dirroll/core/choosers.h"

#include <algorithm>
#include <cctype>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/listrules.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"

namespace dr::roll {

// ---- Folder texts ---------------------------------------------------------------

bool HasLineBreak(const std::string& text) {
    // The set is built with an explicit length of 3 so the NUL is part of it; a plain literal
    // would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

namespace {
std::string folderKey(std::string s) {
    if (!s.empty() && s.back() == '*') s.pop_back();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
} // namespace

bool SameFolder(const std::string& a, const std::string& b) { return folderKey(a) == folderKey(b); }

std::string DroppedFolder(const std::string& path, bool isDir) {
    if (isDir) return WithTrailingSlash(path);
    // A file's folder is everything up to and including its last '/': "/a/b.txt" gives "/a/". A
    // path with no slash gives an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LineBreakRefusal(const std::string& text) {
    return "This name holds a line break and cannot be used:\r\n" + FlattenLineBreaks(text);
}

// ---- Side files -------------------------------------------------------------------

std::vector<std::string> ReadSideFile(const std::string& name) {
    ListBox l;
    LoadFileToListBox(l, rt().sideFile(name));
    return l.items;
}

bool WriteSideFile(const std::string& name, const std::vector<std::string>& lines) {
    return WriteListFile(rt().sideFile(name), lines);
}

bool WriteListFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    // Every line, the last one included, ends in CR LF.
    for (const std::string& l : lines) text += l + "\r\n";
    std::string why;
    if (writeFileAtomic(path, text, &why)) return true;
    WriteLogLine("Could not write " + path + ": " + why, 0);
    rt().host->message("Could not write " + path + "\r\n" + why, "Error Saving List", Buttons::OK, Icon::Critical);
    return false;
}

// ---- Folder chooser -------------------------------------------------------------------

void FolderChooser::load() {
    items_.clear();
    for (const std::string& s : ReadSideFile("ff_paths.lis")) {
        const bool present = std::any_of(items_.begin(), items_.end(), [&](const FolderItem& i) { return i.text == s; });
        if (!present) items_.push_back({s, !s.empty() && s.back() == '*'});
    }
}

void FolderChooser::setTicked(size_t i, bool on) {
    if (i >= items_.size()) return;
    FolderItem& it = items_[i];
    it.ticked = on;
    // Keeps the text and the flag in step; ticking a text that already ends in '*' adds no second
    // star.
    const bool star = !it.text.empty() && it.text.back() == '*';
    if (on && !star) it.text += '*';
    if (!on && star) it.text.pop_back();
}

FolderChooser::AddResult FolderChooser::add(const std::string& folder) {
    if (folder.empty()) return AddResult::Empty;
    if (HasLineBreak(folder)) {
        rt().host->message(LineBreakRefusal(folder), "Adding a Folder", Buttons::OK, Icon::Exclamation);
        return AddResult::Refused;
    }
    for (const FolderItem& i : items_)
        if (SameFolder(i.text, folder)) return AddResult::Duplicate;
    items_.push_back({WithTrailingSlash(folder), false});
    return AddResult::Added;
}

int FolderChooser::addAll(const std::vector<std::string>& folders) {
    int n = 0;
    for (const std::string& f : folders)
        if (add(f) == AddResult::Added) ++n;
    return n;
}

FolderChooser::AddResult FolderChooser::browse() {
    std::optional<std::string> f = rt().host->pickFolder("Choose a Folder to add to the List", "//");
    // A cancelled picker (no value) and an empty choice both count as Empty.
    if (!f || f->empty()) return AddResult::Empty;
    return add(*f);
}

void FolderChooser::remove(size_t i) {
    // An index out of range is ignored.
    if (i < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool FolderChooser::ok() const {
    std::vector<std::string> lines;
    for (const FolderItem& i : items_) lines.push_back(i.text);
    return WriteSideFile("ff_paths.lis", lines);
}

std::string FolderChooser::FilesInText(size_t files, const std::string& folder) {
    return std::to_string(files) + " files in " + folder;
}

// ---- Pattern chooser --------------------------------------------------------------------

void PatternChooser::load() { items_ = ReadSideFile("ff_specs.lis"); }

std::string PatternChooser::Normalise(const std::string& text) {
    std::string t = text;
    // Upper-cases through unsigned char so bytes above 127 stay valid for toupper. "*." is
    // prefixed only when there is no dot, so "a.b" becomes "A.B" unchanged apart from case.
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (t.find('.') == std::string::npos) t = "*." + t;
    return t;
}

bool PatternChooser::add(const std::string& text) {
    if (HasLineBreak(text)) {
        rt().host->message(LineBreakRefusal(text), "Adding a Pattern", Buttons::OK, Icon::Exclamation);
        return false;
    }
    // The line-break check runs on the raw text, then the text is trimmed, so " jpg " becomes
    // "*.JPG". No duplicate check is made, so one pattern can be added twice.
    const std::string t = Normalise(Trim(text));
    // The box appears only when "*.*" joins a list that is not empty: Yes clears the list first,
    // No keeps the others and still adds "*.*", Cancel adds nothing.
    if (!items_.empty() && t == "*.*") {
        const Answer a = rt().host->message(
            "You will get duplicate listings if you include *.* as well as other file extenstions. Do you want to "
            "remove all other extensions in this list?",
            "Viewing All File Types - Duplicate Warning", Buttons::YesNoCancel, Icon::Question);
        if (a == Answer::Cancel) return false;
        if (a == Answer::Yes) items_.clear();
    }
    items_.push_back(t);
    return true;
}

void PatternChooser::remove(size_t i) {
    if (i < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool PatternChooser::ok() const { return WriteSideFile("ff_specs.lis", items_); }

} // namespace dr::roll
