/*
 * Reads and writes settings files of "[section]" headers and "key=value" lines. Lines cuts the
 * text into lines, keeping their offsets, and classifies each one. ReadIniValue and WriteIniValue
 * scan those lines for one key at a time; WriteIniValue rebuilds the whole text and writes it back
 * through writeFileAtomic. IniSnapshot parses a file once for repeated lookups. Section and key
 * names are trimmed of blanks and tabs and compared ASCII case-insensitively.
 */
#include "common/ini.h"

#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace dr {

namespace {

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// One line of a settings file: [begin, end) is its text, next the start of
// the following line (end == next when the file ends without a line break).
struct Line {
    // Other is a non-blank line that is not a comment or header and has no "=".
    enum Kind { Blank, Comment, Section, Key, Other } kind = Blank;
    size_t begin = 0, end = 0, next = 0;
    std::string_view name, value; // section name, or key and value
};

class Lines {
public:
    explicit Lines(std::string_view text) : t_(text) {}
    bool next(Line& l) {
        if (pos_ >= t_.size()) return false;
        l.begin = pos_;
        size_t e = t_.find_first_of("\r\n", pos_);
        if (e == std::string_view::npos) e = t_.size();
        l.end = e;
        // CR LF counts as one break, while a lone CR or LF counts as one break each, so "a\r\nb"
        // gives a line with begin 0, end 1 and next 3.
        if (e < t_.size()) e += (t_[e] == '\r' && e + 1 < t_.size() && t_[e + 1] == '\n') ? 2 : 1;
        l.next = pos_ = e;
        classify(l);
        return true;
    }

private:
    void classify(Line& l) const {
        std::string_view s = trim(t_.substr(l.begin, l.end - l.begin));
        l.name = l.value = {};
        if (s.empty()) {
            l.kind = Line::Blank;
        } else if (s[0] == ';') {
            l.kind = Line::Comment;
        } else if (s[0] == '[') {
            l.kind = Line::Section;
            size_t close = s.find(']');
            // The name is the text between "[" and the first "]", or the rest of the line when
            // there is no "]"; anything after "]" is ignored, so "[ Main ] x" names "Main".
            l.name = trim(s.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else {
            size_t eq = s.find('=');
            l.kind = eq == std::string_view::npos ? Line::Other : Line::Key;
            // The split is at the first "=": "a=b=c" gives key "a" and value "b=c". An Other line
            // keeps its whole trimmed text as name.
            l.name = trim(s.substr(0, eq));
            if (eq != std::string_view::npos) l.value = trim(s.substr(eq + 1));
        }
    }
    std::string_view t_;
    size_t pos_ = 0;
};

std::string capped(std::string_view v) {
    // An over-long value is cut to kIniValueMax characters, and any blanks then left at the cut
    // end are trimmed.
    if (v.size() > kIniValueMax) v = trim(v.substr(0, kIniValueMax));
    return std::string(v);
}

// The whole file; false when it cannot be read (a missing file sets *missing).
bool loadFile(const std::string& path, std::string& out, bool* missing = nullptr) {
    out.clear();
    if (missing) *missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        return false;
    }
    struct stat st{};
    // Directories count as unreadable rather than missing.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The size is only a reservation hint; non-regular files are still read until end of file.
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // An interrupted read is retried; any other read error empties out.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// A written name or value is one line: it ends at its first line break.
std::string_view oneLine(std::string_view s) { return s.substr(0, s.find_first_of("\r\n")); }


} // namespace

// Only the first section with this name is searched, and the first matching key wins. A missing
// file, section or key and an empty value all give "".
std::string ReadIniValue(const std::string& file, const std::string& section, const std::string& key) {
    std::string_view sec = trim(section), k = trim(key);
    if (sec.empty() || k.empty()) return {};
    std::string text;
    if (!loadFile(file, text)) return {};
    Lines lines(text);
    Line l;
    bool inSection = false, seen = false;
    while (lines.next(l)) {
        if (l.kind == Line::Section) {
            // The next header after the matching section ends the search.
            if (inSection) return {}; // only the first matching section counts
            inSection = !seen && sameName(l.name, sec);
            seen = seen || inSection;
        } else if (inSection && l.kind == Line::Key && sameName(l.name, k)) {
            return capped(l.value);
        }
    }
    return {};
}

void WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& file) {
    // Names and value are cut at their first line break so the written entry stays one line; the
    // value is not trimmed.
    std::string_view sec = trim(oneLine(section)), k = trim(oneLine(key)), v = oneLine(value);
    if (sec.empty() || k.empty() || file.empty()) return;
    std::string text;
    bool missing = false;
    // A missing file is treated as empty and gets created; any other read failure leaves the file
    // as it is.
    if (!loadFile(file, text, &missing) && !missing) return; // never clobber a file we cannot read

    Lines lines(text);
    Line l;
    bool inSection = false, found = false;
    size_t insertAt = 0;      // after the section's last non-blank line
    // Set when the line before the insertion point is the file's last and has no break, so the new
    // key does not join it.
    bool insertNeedsBreak = false;
    while (lines.next(l)) {
        if (l.kind == Line::Section) {
            // Later sections with the same name are left alone.
            if (inSection) break;
            if (!found && sameName(l.name, sec)) {
                inSection = found = true;
                insertAt = l.next;
                insertNeedsBreak = l.end == l.next;
            }
            continue;
        }
        if (!inSection) continue;
        if (l.kind == Line::Key && sameName(l.name, k)) {
            std::string out;
            out.reserve(text.size() + v.size() + 2);
            out.append(text, 0, l.begin);
            // The line is rewritten with the key's existing spelling, no spacing around "=" and a
            // CR LF ending: "  Port = 80\n" set to 90 becomes "Port=90\r\n".
            out.append(l.name).append("=").append(v).append("\r\n");
            out.append(text, l.next, std::string::npos);
            writeFileAtomic(file, out);
            return;
        }
        // Blank lines do not move the insertion point, so in "[A]\r\nx=1\r\n\r\n[B]" a new key
        // goes right after "x=1\r\n" and the blank line stays before "[B]".
        if (l.kind != Line::Blank) {
            insertAt = l.next;
            insertNeedsBreak = l.end == l.next;
        }
    }

    std::string out;
    out.reserve(text.size() + sec.size() + k.size() + v.size() + 8);
    if (found) {
        out.append(text, 0, insertAt);
        if (insertNeedsBreak) out.append("\r\n");
        out.append(k).append("=").append(v).append("\r\n");
        out.append(text, insertAt, std::string::npos);
    } else {
        out = std::move(text);
        // When the section is absent, a new one is appended, with a break first if the text does
        // not end with one.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append("\r\n");
        out.append("[").append(sec).append("]\r\n");
        out.append(k).append("=").append(v).append("\r\n");
    }
    writeFileAtomic(file, out);
}

std::vector<IniPair> ReadIniSection(const std::string& file, const std::string& section) {
    // The whole file is parsed; a missing file or section gives an empty list.
    IniSnapshot snap(file);
    const std::vector<IniPair>* s = snap.section(section);
    return s ? *s : std::vector<IniPair>{};
}


bool IniSnapshot::load(const std::string& file) {
    std::string text;
    bool ok = loadFile(file, text);
    // On a failed read the snapshot is still reset, to no sections.
    loadText(text);
    return ok;
}

// Keys before the first header and keys with an empty name are dropped. Repeated sections and keys
// are all kept in file order, and lookups return the first.
void IniSnapshot::loadText(std::string_view text) {
    sections_.clear();
    Lines lines(text);
    Line l;
    Section* cur = nullptr;
    while (lines.next(l)) {
        if (l.kind == Line::Section) {
            sections_.push_back(Section{std::string(l.name), {}});
            // cur is reset after every push_back, so a reallocation of sections_ never leaves it
            // stale.
            cur = &sections_.back();
        } else if (cur && l.kind == Line::Key && !l.name.empty()) {
            cur->keys.emplace_back(std::string(l.name), capped(l.value));
        }
    }
}

// The pointer stays valid until the next load or loadText.
const std::vector<IniPair>* IniSnapshot::section(std::string_view name) const {
    std::string_view n = trim(name);
    if (n.empty()) return nullptr;
    for (const Section& s : sections_)
        if (sameName(s.name, n)) return &s.keys;
    return nullptr;
}

std::string IniSnapshot::value(std::string_view sectionName, std::string_view key) const {
    std::string_view k = trim(key);
    if (k.empty()) return {};
    if (const std::vector<IniPair>* s = section(sectionName))
        for (const IniPair& p : *s)
            if (sameName(p.first, k)) return p.second;
    return {};
}

// Names come in file order, repeats included.
std::vector<std::string> IniSnapshot::sectionNames() const {
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

} // namespace dr
