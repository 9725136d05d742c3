/*
 * Changes the rows' tags and removes rows from the list. Each tag change is one retag pass over
 * m.files, whose lambda gets a row's position and old tag and returns the new tag, followed by
 * UpdateFileStatus. RemoveRowsWhere removes rows in one removeIf pass and takes their count and
 * sizes off the totals. The match helpers decide which folder and type texts hit a row.
 */
#include "dirroll/fileops/tags.h"

#include <algorithm>
#include <cctype>

namespace dr::roll {

namespace {
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Drops one trailing '*'; tells whether there was one.
bool dropStar(std::string& text) {
    if (text.empty() || text.back() != '*') return false;
    text.pop_back();
    return true;
}

// Subtraction that stops at zero: minusClamped(5, 8) is 0.
uint64_t minusClamped(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
} // namespace

void TagAllRows(MainModel& m, bool on) {
    m.files.retag([on](size_t, bool) { return on; });
    UpdateFileStatus(m);
}

void InvertAllTags(MainModel& m) {
    m.files.retag([](size_t, bool was) { return !was; });
    UpdateFileStatus(m);
}

void TagRows(MainModel& m, const std::vector<size_t>& rows, bool on) {
    std::vector<size_t> sorted(rows);
    std::sort(sorted.begin(), sorted.end());
    size_t next = 0;
    // The cursor only moves forward, so matching relies on retag visiting rows in increasing
    // order; duplicate positions are harmless.
    m.files.retag([&](size_t i, bool was) {
        while (next < sorted.size() && sorted[next] < i) ++next;
        return next < sorted.size() && sorted[next] == i ? on : was;
    });
    UpdateFileStatus(m);
}

bool PathTextMatches(std::string_view folder, std::string_view rowPath) {
    if (folder.empty()) return rowPath.empty();
    // "/data/pro" against "/data/projects/": the prefix matches, there is no trailing '/', and the
    // next character is 'j', so false; "/data" against "/data/x/" is true through the '/' check.
    const bool slash = folder.back() == '/';
    if (!rowPath.starts_with(folder)) return false;
    if (slash || rowPath.size() == folder.size()) return true;
    return rowPath[folder.size()] == '/';
}

void TagUntagByPath(MainModel& m, std::string text, bool on) {
    const bool star = dropStar(text);
    const FileList& f = m.files;
    m.files.retag([&](size_t i, bool was) {
        // Without this case, the empty text left by "*" would match only rows whose Path is empty.
        if (star && text.empty()) return on; // "*": every folder
        return PathTextMatches(text, f.field(i, Path)) ? on : was;
    });
    UpdateFileStatus(m);
}

bool TypeTextMatches(std::string_view text, std::string_view rowType) {
    if (text.size() >= 3) return rowType.starts_with(text);
    return rowType == text;
}

void TagUnTagByXTN(MainModel& m, std::string text, bool on) {
    const bool star = dropStar(text);
    const FileList& f = m.files;
    m.files.retag([&](size_t i, bool was) {
        std::string_view type = f.field(i, Type);
        // With a star, "*" leaves text empty, and starts_with("") holds for every row.
        const bool hit = star ? type.starts_with(text) : TypeTextMatches(text, type);
        return hit ? on : was;
    });
    UpdateFileStatus(m);
}

std::string RowTypeText(std::string_view rowType) {
    size_t dot = rowType.find('.');
    // "tar.gz" gives "GZ"; "html", which has no dot, gives "HTM".
    if (dot != std::string_view::npos) rowType.remove_prefix(dot + 1);
    return upper(rowType.substr(0, 3));
}

std::string PatternTypeText(std::string_view pattern) {
    size_t dot = pattern.find('.');
    if (dot != std::string_view::npos) pattern.remove_prefix(dot + 1);
    return upper(pattern.substr(0, 3));
}

size_t RemoveRowsWhere(MainModel& m, const std::function<bool(size_t)>& pred) {
    FileList& f = m.files;
    uint64_t bytes = 0;
    size_t n = f.removeIf([&](size_t i) {
        if (!pred(i)) return false;
        // The size is read from the Size text inside the pass, while position i still names this
        // row.
        bytes += SizeTextValue(f.field(i, Size));
        return true;
    });
    Totals& t = f.totals;
    // Clamped: removing 5 rows from a total of 3 leaves 0, not a negative count.
    t.files = t.files > static_cast<int64_t>(n) ? t.files - static_cast<int64_t>(n) : 0;
    t.bytes = minusClamped(t.bytes, bytes);
    return n;
}

size_t RemoveRowsByTag(MainModel& m, bool tagged) {
    const FileList& f = m.files;
    size_t n = RemoveRowsWhere(m, [&](size_t i) { return f.tagged(i) == tagged; });
    UpdateFileStatus(m);
    return n;
}

TagMenuState UpdateTagMenus(const MainModel& m) {
    TagMenuState s;
    s.anyTagged = m.files.totals.taggedFiles > 0;
    s.clearExcluded = !m.lvExclude.empty();
    return s;
}

ListPopupTags ListPopupTagsFor(const MainModel& m, size_t row) {
    ListPopupTags p;
    std::string path, type;
    // An out-of-range row gives captions with empty quotes.
    if (row < m.files.size()) {
        path = m.files.text(row, Path);
        type = m.files.text(row, Type);
    }
    p.tagPath = "Tag all listed files in '" + path + "'";
    p.untagPath = "UnTag all listed files in '" + path + "'";
    p.tagType = "Tag all listed files of type '" + type + "'";
    p.untagType = "UnTag all listed of type '" + type + "'";
    p.untagEnabled = m.files.totals.taggedFiles > 0;
    return p;
}

} // namespace dr::roll
