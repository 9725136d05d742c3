/*
 * Moves list contents between text files and in-memory list boxes and list views, and restores
 * window placement from an INI file. Loading reads each non-empty line into a new item or row.
 * Saving goes through LineWriter, which writes CR LF lines in 64 KiB batches and keeps its first
 * error code; the two SaveListboxToFile overloads report that error through the host and the log.
 * Other helpers wrap text to a width, search and prune rows, size columns, and save or clamp the
 * stored window geometry.
 */
#include "common/listrules.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/fileio.h"
#include "common/format.h"
#include "common/ini.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"

namespace dr {

// Sub-items are numbered from 1. An index of 0 or past the end returns a static empty string, so
// the reference never dangles.
const std::string& ListViewRow::subItem(size_t k) const {
    static const std::string empty;
    return (k >= 1 && k <= subItems.size()) ? subItems[k - 1] : empty;
}

namespace {

// A buffered writer of CR LF lines that remembers the first failure.
class LineWriter {
public:
    // If the open fails, errno is kept and line() and close() do nothing, so a caller only needs
    // to check ok() after close().
    explicit LineWriter(const std::string& path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) err_ = errno;
        buf_.reserve(kFlushAt + 4096);
    }
    // A writer that is not closed explicitly is still flushed and closed here, but any error from
    // that is no longer seen.
    ~LineWriter() { close(); }
    bool ok() const { return err_ == 0; }
    int error() const { return err_; }
    void line(std::string_view text) {
        if (fd_ < 0) return;
        buf_ += text;
        buf_ += "\r\n";
        if (buf_.size() >= kFlushAt) flush();
    }
    void close() {
        if (fd_ < 0) return;
        flush();
        // A close failure is recorded only when no earlier error exists, so error() always reports
        // the first failure.
        if (::close(fd_) != 0 && !err_) err_ = errno;
        fd_ = -1;
    }

private:
    static constexpr size_t kFlushAt = 64 * 1024;
    void flush() {
        // The buffer is cleared even after a failed write, so lines that were lost are never
        // retried.
        if (fd_ >= 0 && !buf_.empty() && !writeAll(fd_, buf_) && !err_) err_ = errno;
        buf_.clear();
    }
    int fd_ = -1;
    int err_ = 0;
    std::string buf_;
};

// The classic runtime error numbers and texts for a failed file operation.
std::pair<int, std::string> fileError(int e) {
    // ENOENT and ENOTDIR map to 76, access errors to 75, a full disk or quota to 61, and any other
    // errno to 57.
    switch (e) {
    case ENOENT:
    case ENOTDIR: return {76, "Path not found"};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return {75, "Path/File access error"};
    case ENOSPC:
    case EDQUOT: return {61, "Disk full"};
    default: return {57, "Device I/O error"};
    }
}

// Calls fn for every non-empty line of the file.
template <class Fn>
void forEachLine(const std::string& path, Fn fn) {
    cFileIO f(path);
    // If the file cannot be opened, fn is never called and nothing is reported.
    if (!f.openFile("INPUT", true)) return;
    std::string line;
    while (f.moreData()) {
        f.getLine(line);
        if (!line.empty()) fn(line);
    }
    f.closeFile();
}

// An empty path is rejected without a log entry; only a missing file is logged.
bool findable(const std::string& path) {
    if (path.empty()) return false;
    if (!FileExists(path)) {
        appLog().log("LoadFileToListBox : cant find " + path, routineLogLevel());
        return false;
    }
    return true;
}

void reportSaveError(const std::string& path, int e) {
    auto [num, text] = fileError(e);
    host().message("An Error occurred in SaveListboxToFile: " + std::to_string(num) + " = " + text +
                   " while saving '" + path + "'");
    appLog().log("ErrorSaveListboxToFile: " + std::to_string(num) + " = " + text, 0);
}

} // namespace

void LoadFileToListBox(ListBox& list, const std::string& path, int mode) {
    if (!findable(path)) return;
    // Mode 1 appends to the existing items; any other mode replaces them.
    if (mode != 1) list.items.clear();
    forEachLine(path, [&](const std::string& line) { list.items.push_back(line); });
}

void LoadFileToListBox(ListView& list, const std::string& path, int mode) {
    if (!findable(path)) return;
    if (mode != 1) list.rows.clear();
    forEachLine(path, [&](const std::string& line) {
        ListViewRow row;
        row.text = line;
        // back() is safe here because forEachLine never passes an empty line. One trailing comma
        // is dropped, so "a,b," loads as "a,b".
        if (row.text.back() == ',') row.text.pop_back();
        // Every loaded row starts checked.
        row.checked = true;
        list.rows.push_back(std::move(row));
    });
}

void SaveListboxToFile(const ListBox& list, const std::string& path, int64_t& count, int64_t firstIndex) {
    count = 0;
    // A negative start is treated as 0. A start past the end still truncates the file and leaves
    // count at 0. For example, start 2 over five items writes three lines and sets count to 3.
    if (firstIndex < 0) firstIndex = 0;
    if (path.empty()) {
        appLog().log("Cant save listbox because a filename wasnt specified", routineLogLevel());
        return;
    }
    LineWriter w(path);
    // The loop stops at the first write error, but count can still include lines that were only
    // buffered when a later flush failed.
    for (size_t i = static_cast<size_t>(firstIndex); w.ok() && i < list.items.size(); ++i) {
        w.line(list.items[i]);
        ++count;
    }
    w.close();
    if (!w.ok()) reportSaveError(path, w.error());
}

void SaveListboxToFile(const ListView& list, const std::string& path, int64_t& count, int64_t firstIndex) {
    count = 0;
    if (firstIndex < 0) firstIndex = 0;
    if (path.empty()) {
        appLog().log("Cant save listbox because a filename wasnt specified", routineLogLevel());
        return;
    }
    LineWriter w(path);
    std::string line;
    for (size_t i = static_cast<size_t>(firstIndex); w.ok() && i < list.rows.size(); ++i) {
        const ListViewRow& r = list.rows[i];
        line = r.text;
        // The first sub-item is appended after a comma only when it is non-empty, so a row without
        // one saves as its text alone.
        if (!r.subItem(1).empty()) {
            line += ',';
            line += r.subItem(1);
        }
        w.line(line);
        ++count;
    }
    w.close();
    if (!w.ok()) reportSaveError(path, w.error());
}

// Nothing here reports an error: failures stay inside the writer, which its destructor closes.
void SaveListViewToFile(const ListView& list, const std::string& path, const std::string& separator,
                        bool withHeader, const std::string& line1, const std::string& line2,
                        const std::string& line3, const std::string& divider) {
    appLog().log("Saving List to file :" + path, routineLogLevel());
    LineWriter w(path);
    for (const std::string* l : {&line1, &line2, &line3})
        if (!l->empty()) w.line(*l);
    std::string line;
    if (withHeader) {
        if (!divider.empty()) w.line(divider);
        // Each column caption is followed by the separator, so the header row ends with one.
        for (const auto& c : list.columns) {
            line += c.text;
            line += separator;
        }
        w.line(line);
        if (!divider.empty()) w.line(divider);
    }
    const size_t ncols = list.columns.size();
    for (const auto& r : list.rows) {
        line = r.text;
        line += separator;
        // Sub-items 1 to ncols are written, and each is followed by the separator. With two
        // columns, separator "|", text "a" and sub-items {"b"}, the line is "a|b||".
        for (size_t k = 1; k <= ncols; ++k) {
            line += r.subItem(k);
            line += separator;
        }
        w.line(line);
        if (!divider.empty()) w.line(divider);
    }
}

void SaveListViewAsCsv(const ListView& list, const std::string& path, bool withHeader, bool quoted) {
    // Unquoted, a field is still quoted when it holds a comma, a quote or a
    // line break: otherwise a size of 1,234 would spread over two columns.
    const CsvQuote mode = quoted ? CsvQuote::Always : CsvQuote::IfNeeded;
    LineWriter w(path);
    std::string line;
    auto field = [&](const std::string& text) {
        appendCsvField(line, text, mode);
        line += ',';
    };
    // Every field is followed by the separator, so a quoted line ends in an empty quoted field.
    auto end = [&] {
        if (quoted) line += "\"\"";
        w.line(line);
    };
    if (withHeader) {
        line.clear();
        for (const auto& c : list.columns) field(c.text);
        end();
    }
    const size_t ncols = list.columns.size();
    for (const auto& r : list.rows) {
        line.clear();
        field(r.text);
        // Only sub-items 1 to ncols-1 are written, so every row has exactly one field per column,
        // matching the header.
        for (size_t k = 1; k < ncols; ++k) field(r.subItem(k));
        end();
    }
}

// For width 3, "abcdefg" prints " abc", "\t  def" and "\t  g". Continuation lines are indented
// with a tab and two spaces instead of one space.
void PrintLineWithWordWrap(const LineSink& print, std::string_view text, int64_t width) {
    // Width counts characters: a piece never ends inside a UTF-8 sequence.
    auto pieceEnd = [&](size_t from) {
        size_t pos = from;
        for (int64_t n = 0; n < width && pos < text.size(); ++n) {
            ++pos;
            while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
        }
        return pos;
    };
    // A width below 1, or text that fits in one piece (including empty text, printed as " "),
    // becomes a single line.
    if (width < 1 || pieceEnd(0) == text.size()) {
        print(" " + std::string(text));
        return;
    }
    for (size_t pos = 0; pos < text.size();) {
        size_t end = pieceEnd(pos);
        std::string piece = pos == 0 ? " " : "\t  ";
        piece += text.substr(pos, end - pos);
        print(piece);
        pos = end;
    }
}

// Returns the 1-based position of the first row whose text gives InStr a positive result. When
// subItemNumber is at least 1, a row whose sub-item at that number equals text exactly also
// matches. Returns 0 when no row matches.
int64_t FindListIndex(std::string_view text, const ListView& list, int64_t subItemNumber) {
    for (size_t i = 0; i < list.rows.size(); ++i) {
        const ListViewRow& r = list.rows[i];
        if (InStr(r.text, text) > 0) return static_cast<int64_t>(i) + 1;
        if (subItemNumber >= 1 && r.subItem(static_cast<size_t>(subItemNumber)) == text)
            return static_cast<int64_t>(i) + 1;
    }
    return 0;
}

// Unlike the ListView overload, this matches whole items exactly and returns a zero-based index.
// It also returns 0 when nothing matches.
int64_t FindListIndex(std::string_view text, const ListBox& list, int64_t /*subItemNumber*/) {
    for (size_t i = 0; i < list.items.size(); ++i)
        if (list.items[i] == text) return static_cast<int64_t>(i);
    return 0;
}

int64_t CountCheckedItems(const ListView& list) {
    int64_t n = 0;
    for (const auto& r : list.rows) n += r.checked ? 1 : 0;
    return n;
}

void SetAllChecked(ListView& list, int state) {
    // Only state 1 checks the rows; every other value unchecks them.
    for (auto& r : list.rows) r.checked = state == 1;
}

void RemoveMatchingItems(std::string_view text, ListBox& list) {
    // An empty string is found in every item, so without this check the whole list would be
    // erased.
    if (text.empty()) return;
    std::erase_if(list.items, [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

void RemoveMatchingItems(std::string_view text, ListView& list) {
    if (text.empty()) return;
    std::erase_if(list.rows, [&](const ListViewRow& r) { return r.text.find(text) != std::string::npos; });
}

void AutoSizeColumns(ListView& list, const std::array<bool, 6>& flags) {
    // Only the first six columns are considered. Column 1 measures the row text and column n
    // measures sub-item n-1, in bytes.
    for (size_t col = 1; col <= 6 && col <= list.columns.size(); ++col) {
        if (!flags[col - 1]) continue;
        size_t longest = 0;
        for (const auto& r : list.rows) {
            size_t len = col == 1 ? r.text.size() : r.subItem(col - 1).size();
            if (len > longest) longest = len;
        }
        // A longest value of 10 bytes gives 10 * 77 + 400 = 1170. A column with no rows gets 400.
        list.columns[col - 1].width = static_cast<int64_t>(longest) * 77 + 400;
    }
}

// ---- Window placement -----------------------------------------------------------

std::vector<std::pair<std::string, std::string>> windowPlacementValues(const WindowPlacement& p,
                                                                       WindowState state) {
    std::vector<std::pair<std::string, std::string>> v;
    // Size and position are stored only for the normal state, so a maximized or minimized window
    // keeps its last normal geometry. WindowState is always written, and it is written last.
    if (state == WindowState::Normal) {
        v.emplace_back("Height", std::to_string(p.height));
        v.emplace_back("Width", std::to_string(p.width));
        v.emplace_back("Left", std::to_string(p.left));
        v.emplace_back("Top", std::to_string(p.top));
    }
    v.emplace_back("WindowState", std::to_string(static_cast<int>(state)));
    return v;
}

void SaveWindowPlacement(const std::string& formName, const std::string& settingsFile, const WindowPlacement& p,
                         WindowState state) {
    for (const auto& [key, value] : windowPlacementValues(p, state))
        WriteIniValue(formName, key, value, settingsFile);
}

WindowPlacement restoredPlacement(const StoredPlacement& stored, const WindowPlacement& present,
                                  int64_t screenWidth, int64_t screenHeight, bool useScreenFractions) {
    // A value that is empty or not a valid 32-bit integer counts as 0.
    auto num = [](const std::string& s) -> int64_t {
        int32_t v = 0;
        return parseInt32(s, v) ? v : 0;
    };
    const int64_t threeQuartersW = screenWidth * 3 / 4, threeQuartersH = screenHeight * 3 / 4;
    WindowPlacement p;
    p.height = num(stored.height);
    // A missing height takes three quarters of the screen when useScreenFractions is set, and the
    // present height otherwise. Width below follows the same rule.
    if (p.height == 0) p.height = useScreenFractions ? threeQuartersH : present.height;
    p.width = num(stored.width);
    if (p.width == 0) p.width = useScreenFractions ? threeQuartersW : present.width;
    // A negative position is clamped to 0. A position beyond the screen edge becomes a quarter of
    // the screen: on a 1600-wide screen, a stored left of 2000 becomes 400.
    p.left = std::max<int64_t>(0, num(stored.left));
    p.top = std::max<int64_t>(0, num(stored.top));
    if (p.left > screenWidth) p.left = screenWidth / 4;
    if (p.top > screenHeight) p.top = screenHeight / 4;
    // Sizes of 99 or less, or larger than the screen, fall back to three quarters of the screen.
    // This also overrides the present size chosen above: on a 900-high screen, a height of 50
    // becomes 675.
    if (p.height > screenHeight || p.height <= 99) p.height = threeQuartersH;
    if (p.width > screenWidth || p.width <= 99) p.width = threeQuartersW;
    return p;
}

WindowPlacement RestoreWindowPlacement(const std::string& formName, const std::string& settingsFile,
                                       const WindowPlacement& present, int64_t screenWidth, int64_t screenHeight,
                                       bool useScreenFractions) {
    StoredPlacement s;
    // WindowState is saved but not read back here. Only the four geometry keys are restored.
    s.height = ReadIniValue(settingsFile, formName, "Height");
    s.width = ReadIniValue(settingsFile, formName, "Width");
    s.left = ReadIniValue(settingsFile, formName, "Left");
    s.top = ReadIniValue(settingsFile, formName, "Top");
    return restoredPlacement(s, present, screenWidth, screenHeight, useScreenFractions);
}

} // namespace dr
