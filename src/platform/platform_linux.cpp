// Linux implementation of the platform interface. Everything that knows about
// /proc, XDG, statx, getdents or fork lives here.
#include "platform/platform.h"
#include "platform/platform_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

extern char** environ;

namespace dr {
namespace {

// ---- small helpers -------------------------------------------------------

std::string envText(const char* name) {
    // Unset and set-to-empty variables both come back as "", so callers treat the two alike.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Strips every trailing '/', so "/home/a//" becomes "/home/a" and "/" becomes "". Callers that can
// meet the root check for the empty result.
std::string withoutTrailingSlashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

bool isDirectory(const std::string& p) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder. An empty path is
    // refused before any system call.
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads a whole (small) file; stops at `cap` bytes so a runaway file cannot eat memory.
std::string readSmallFile(const std::string& path, size_t cap) {
    std::string out;
    // A file that cannot be opened yields "", which callers cannot tell apart from an empty file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[16384];
    while (out.size() < cap) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried. Any other error or end of file keeps what was
        // read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // The loop tests the size only before each read, so the last read can overshoot by up to one
    // buffer (16 KiB). The overshoot is cut back here.
    if (out.size() > cap) out.resize(cap);
    return out;
}

// The same set as isspace in the C locale, but independent of the current locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Returns -1 for anything that is not a hex digit; callers test for >= 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Looks up the passwd entry of uid. Either output pointer may be null to skip that field. Returns
// false when there is no entry or the lookup fails.
bool passwdEntry(uid_t uid, std::string* name, std::string* home) {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 (no limit known); 16384 bytes is used then.
    std::string buf(hint > 0 ? static_cast<size_t>(hint) : 16384, '\0');
    for (int tries = 0; tries < 6; ++tries) {
        struct passwd pw;
        struct passwd* found = nullptr;
        int rc = ::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
        // ERANGE means the buffer is too small. It grows fourfold, up to six tries, so a 16 KiB
        // start reaches 16 MiB on the last try.
        if (rc == ERANGE) {
            buf.resize(buf.size() * 4);
            continue;
        }
        if (rc != 0 || !found) return false;
        if (name) *name = found->pw_name ? found->pw_name : "";
        if (home) *home = found->pw_dir ? found->pw_dir : "";
        return true;
    }
    return false;
}

std::string homeFolder() {
    std::string h = envText("HOME");
    // The passwd home is used only when HOME is unset or empty. A failed lookup leaves h empty.
    if (h.empty()) passwdEntry(::geteuid(), nullptr, &h);
    h = withoutTrailingSlashes(h);
    return h;
}

// ---- XDG user folders ----------------------------------------------------

// The value of XDG_<key>_DIR in user-dirs.dirs, "$HOME" expanded; "" when absent or malformed.
std::string xdgUserDir(const char* key, const std::string& home) {
    std::string cfg = envText("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules require, and ~/.config is used
    // instead.
    if (cfg.empty() || cfg[0] != '/') cfg = home + "/.config";
    const std::string text = readSmallFile(withoutTrailingSlashes(cfg) + "/user-dirs.dirs", 1 << 20);
    const std::string wanted = std::string("XDG_") + key + "_DIR";
    std::string result;
    size_t pos = 0;
    while (pos < text.size()) {
        // Lines end at either \r or \n. A "\r\n" pair yields an empty line in between, which the
        // key test skips.
        size_t eol = text.find_first_of("\r\n", pos);
        if (eol == std::string::npos) eol = text.size();
        std::string_view line(text.data() + pos, eol - pos);
        pos = eol + 1;
        size_t i = 0;
        while (i < line.size() && isBlank(line[i])) ++i;
        // Only the key's length is compared here. A longer key such as XDG_DOWNLOAD_DIRX is turned
        // away below, because its next character is not a blank or '='.
        if (line.compare(i, wanted.size(), wanted) != 0) continue;
        i += wanted.size();
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        while (i < line.size() && isBlank(line[i])) ++i;
        std::string value;
        // Inside quotes a backslash takes the next character literally. A line whose quote never
        // closes is skipped as malformed.
        if (i < line.size() && line[i] == '"') {
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                char c = line[i];
                if (c == '\\' && i + 1 < line.size()) {
                    value += line[++i];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed) continue;
        } else {
            while (i < line.size() && !isBlank(line[i]) && line[i] != '#') value += line[i++];
        }
        std::string path;
        // "$HOME" counts only as a whole leading component: "$HOME/Documents" becomes home +
        // "/Documents", while "$HOMEX" and relative values are skipped.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            path = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            path = value;
        } else {
            continue;
        }
        result = withoutTrailingSlashes(path); // the last assignment wins, as when the file is sourced
        // A value of "/" strips to "", so it is kept as "/". specialFolder treats that as no
        // folder.
        if (result.empty()) result = "/";
    }
    return result;
}

// ---- recently-used.xbel --------------------------------------------------

std::string xmlUnescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        // An '&' with no ';' within the next 10 characters is kept as a literal '&'. Parsing then
        // resumes at the next character.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        long code = -1;
        if (ent == "amp") code = '&';
        else if (ent == "lt") code = '<';
        else if (ent == "gt") code = '>';
        else if (ent == "quot") code = '"';
        else if (ent == "apos") code = '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            // Numeric references are "&#65;" (decimal) or "&#x41;" (hex).
            bool hex = ent[1] == 'x' || ent[1] == 'X';
            code = 0;
            for (size_t k = hex ? 2 : 1; k < ent.size() && code >= 0; ++k) {
                int d = hex ? hexValue(ent[k]) : (ent[k] >= '0' && ent[k] <= '9' ? ent[k] - '0' : -1);
                // Once the value passes 0x10FFFF it is set to -1, which also ends the loop. A long
                // run of digits therefore cannot overflow.
                code = d < 0 || code > 0x10FFFF ? -1 : code * (hex ? 16 : 10) + d;
            }
            // Rejects code 0, values above the Unicode range, and "&#x;", whose digits are
            // missing. Rejected or unknown entities such as "&nbsp;" keep their '&' and the text
            // that follows.
            if (code > 0x10FFFF || code == 0 || ent.size() == (hex ? 2u : 1u)) code = -1;
        }
        if (code < 0) {
            out += '&';
            continue;
        }
        // UTF-8, as the file's own encoding
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // Example: "&#xE9;" is 233, which falls in the two-byte range: 0xC0|(233>>6) = 0xC3,
            // then 0x80|(233&0x3F) = 0xA9.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        // Jumps to the ';'; the loop's ++i then steps past it.
        i = semi;
    }
    return out;
}

// The local path of a file: URL; "" for other schemes, other hosts or bad encodings.
std::string pathOfFileUrl(const std::string& url) {
    if (url.size() < 7 || strncasecmp(url.c_str(), "file://", 7) != 0) return {};
    size_t slash = url.find('/', 7);
    if (slash == std::string::npos) return {};
    const size_t hostLen = slash - 7;
    if (hostLen != 0 && (hostLen != 9 || strncasecmp(url.c_str() + 7, "localhost", 9) != 0)) return {};
    size_t end = url.find_first_of("?#", slash);
    if (end == std::string::npos) end = url.size();
    std::string path;
    path.reserve(end - slash);
    for (size_t i = slash; i < end; ++i) {
        char c = url[i];
        // A '%' needs two hex digits before the end. A '%' that lacks them, as in "%4", is kept as
        // a literal character.
        if (c == '%' && i + 2 < end && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
            c = static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
            // An encoded NUL ("%00") rejects the whole URL, since the path is later handed to C
            // calls.
            if (c == '\0') return {};
        }
        path += c;
    }
    return path;
}

// An ISO 8601 time ("2024-05-01T10:20:30.123456Z", offsets allowed) as microseconds
// since 1970 for ordering; 0 when it cannot be read.
int64_t isoTimeKey(const std::string& s) {
    int y, mo, d, h, mi, sec;
    int used = 0;
    // %n records how many characters the date and time used, so the fraction and offset parsing
    // can start after them.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) != 6) return 0;
    // A leap second (60) is clamped to 59 so that the date check accepts it.
    DateTime t{y, mo, d, h, mi, sec > 59 ? 59 : sec};
    if (!t.valid()) return 0;
    int64_t micros = 0;
    size_t i = static_cast<size_t>(used);
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        int digits = 0;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            if (digits < 6) micros = micros * 10 + (s[i] - '0'), ++digits;
        for (; digits < 6; ++digits) micros *= 10;
    }
    int64_t secs = t.civilSeconds();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int oh = 0, om = 0;
        if (std::sscanf(s.c_str() + i + 1, "%2d:%2d", &oh, &om) >= 1 ||
            std::sscanf(s.c_str() + i + 1, "%2d%2d", &oh, &om) >= 1) {
            int64_t off = oh * 3600 + om * 60;
            // An offset moves the time to UTC: "+02:00" subtracts 7200 s and "-05:00" adds 18000
            // s. "Z", or no suffix at all, leaves it as read.
            secs += s[i] == '+' ? -off : off;
        }
    }
    return secs * 1000000 + micros;
}

// One bookmark. key is the latest of its modified, visited and added times as isoTimeKey values,
// used only for ordering (0 when none is readable).
struct RecentItem {
    std::string path;
    int64_t key;
};

// Pulls the bookmarks out of an XBEL text without an XML library: every
// <bookmark ...> start tag, its href and its times. Garbage yields what it can.
std::vector<RecentItem> parseXbel(const std::string& text) {
    std::vector<RecentItem> items;
    const size_t n = text.size();
    size_t pos = 0;
    while ((pos = text.find("<bookmark", pos)) != std::string::npos) {
        // 9 is the length of "<bookmark".
        size_t p = pos + 9;
        if (p >= n) break;
        // A tag with no attributes ("<bookmark>") is skipped too. It has no href to use.
        if (!isBlank(text[p])) { // <bookmark:applications>, <bookmarks> ...
            pos = p;
            continue;
        }
        std::string href;
        int64_t key = 0;
        bool truncated = false;
        for (;;) {
            while (p < n && isBlank(text[p])) ++p;
            // Running out of text in the middle of a tag means the file was cut short. Parsing
            // stops, and the bookmarks found so far are kept.
            if (p >= n) { truncated = true; break; }
            if (text[p] == '>' || text[p] == '/' || text[p] == '<') break;
            size_t nameStart = p;
            while (p < n && !isBlank(text[p]) && text[p] != '=' && text[p] != '>' && text[p] != '/' && text[p] != '<') ++p;
            std::string_view name(text.data() + nameStart, p - nameStart);
            while (p < n && isBlank(text[p])) ++p;
            // An attribute without '=' is skipped, and the next loop pass reads on from here.
            if (p >= n || text[p] != '=') {
                if (name.empty()) ++p; // a stray character: step over it
                continue;
            }
            ++p;
            while (p < n && isBlank(text[p])) ++p;
            // An unquoted value is not taken as a value; the next pass reads it as a name.
            if (p >= n || (text[p] != '"' && text[p] != '\'')) continue;
            char q = text[p++];
            size_t close = text.find(q, p);
            if (close == std::string::npos) { truncated = true; break; }
            std::string_view raw(text.data() + p, close - p);
            p = close + 1;
            if (name == "href") href = xmlUnescape(raw);
            else if (name == "modified" || name == "visited" || name == "added")
                key = std::max(key, isoTimeKey(xmlUnescape(raw)));
        }
        if (truncated) break;
        // Only file: URLs naming this host become items. Duplicate paths are kept here;
        // recentDocuments removes them.
        std::string path = pathOfFileUrl(href);
        if (!path.empty()) items.push_back({std::move(path), key});
        // The search resumes after the tag, where the attribute loop stopped.
        pos = p;
    }
    return items;
}

// ---- mounts --------------------------------------------------------------

std::string unescapeMountField(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The mount tables write space, tab, newline and backslash as three octal digits ("\040"
        // is a space). A first digit of 0 to 3 keeps the value at or below 255.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            // Example: "/mnt/My\040Disk" becomes "/mnt/My Disk".
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool under(const std::string& path, const char* prefix) {
    size_t n = std::strlen(prefix);
    // Matches whole path components: "/proc" and "/proc/1" are under "/proc", but "/processes" is
    // not.
    return path.compare(0, n, prefix) == 0 && (path.size() == n || path[n] == '/');
}

bool inList(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// The drive type of a mount, or false when it is no place for user files.
bool classifyMount(const std::string& fs, const std::string& source, const std::string& mnt, DriveType& type) {
    // Kernel interface trees never hold user files, whatever their file system type.
    if (under(mnt, "/proc") || under(mnt, "/sys") || under(mnt, "/dev")) return false;
    if (inList(fs, {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "securityfs", "debugfs", "tracefs",
                    "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs", "binfmt_misc",
                    "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "nfsd", "fuse.gvfsd-fuse", "fuse.portal",
                    "fuse.lxcfs", "none"}))
        return false;
    // This test must come before the block list below, which also names squashfs.
    if (fs == "squashfs" && under(mnt, "/snap")) return false; // package images, not user data
    if (inList(fs, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "9p", "glusterfs", "davfs",
                    "sshfs", "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "fuse.davfs2",
                    "fuse.cephfs"})) {
        type = DriveType::Remote;
        return true;
    }
    if (inList(fs, {"iso9660", "udf"})) {
        type = DriveType::CdRom;
        return true;
    }
    // /dev/shm never reaches this point, because the /dev test above turns it away first.
    if (inList(fs, {"tmpfs", "ramfs"})) {
        // runtime state below /run (sockets, locks, per-user runtime folders)
        if (under(mnt, "/run") && !under(mnt, "/run/media")) return false;
        type = DriveType::RamDisk;
        return true;
    }
    // A type outside this list still counts as a block device when its source is a /dev/ node.
    bool block = inList(fs, {"ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "msdos", "exfat", "ntfs", "ntfs3",
                             "fuseblk", "f2fs", "jfs", "reiserfs", "zfs", "hfs", "hfsplus", "nilfs2", "bcachefs",
                             "overlay", "squashfs", "erofs"}) ||
                 source.compare(0, 5, "/dev/") == 0;
    if (!block) {
        // A mount of a type not named above is still listed, as Unknown.
        type = DriveType::Unknown;
        return true;
    }
    // Mounts below /media or /run/media count as Removable; every other block mount counts as
    // Fixed.
    type = under(mnt, "/media") || under(mnt, "/run/media") ? DriveType::Removable : DriveType::Fixed;
    return true;
}

// Only spaces separate fields, and runs of spaces count as one. The mount tables write other
// blanks as octal escapes.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> f;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        size_t s = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > s) f.push_back(line.substr(s, i - s));
    }
    return f;
}

// ---- processes -----------------------------------------------------------

std::string findOnPath(const std::string& name) {
    if (name.empty()) return {};
    // A name that contains a '/' is returned unchanged and unchecked.
    if (name.find('/') != std::string::npos) return name;
    std::string path = envText("PATH");
    // With PATH unset or empty a fixed short list is searched.
    if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    for (;;) {
        size_t colon = path.find(':', pos);
        std::string dir = path.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        // An empty PATH element means the current folder: "/usr/bin::/bin" tries "/usr/bin/x",
        // then "./x", then "/bin/x".
        std::string cand = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st;
        // The candidate must be a regular file that the real user may execute. A folder that
        // happens to carry the name is passed over.
        if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cand.c_str(), X_OK) == 0) return cand;
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    return {};
}

// Connects a socket within `ms` milliseconds; false when refused, absent or slow.
bool connectsWithin(int family, const sockaddr* addr, socklen_t len, int ms) {
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A non-blocking connect can succeed at once (common for local sockets). Any error other than
    // EINPROGRESS means no answer.
    bool ok = ::connect(fd, addr, len) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t elen = sizeof err;
        // Writability within ms milliseconds only says the attempt ended; SO_ERROR tells whether
        // it succeeded.
        ok = ::poll(&p, 1, ms) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) == 0 && err == 0;
    }
    ::close(fd);
    return ok;
}

bool unixSocketAnswers(const std::string& path, bool abstract, int ms) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Keeps a terminating NUL in sun_path, plus the leading NUL byte that marks an abstract name.
    const size_t room = sizeof a.sun_path - (abstract ? 1 : 0) - 1;
    if (path.empty() || path.size() > room) return false;
    std::memcpy(a.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    // A file-system socket's length includes its terminating NUL. An abstract name's length counts
    // the leading NUL and the name bytes only, because trailing bytes would become part of the
    // name.
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.size() +
                                                 (abstract ? 0 : 1));
    return connectsWithin(AF_UNIX, reinterpret_cast<const sockaddr*>(&a), len, ms);
}

bool tcpAnswers(const std::string& host, int port, int ms) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    // Each resolved address is tried in turn with its own ms budget, so a host with several
    // addresses can take several times ms.
    for (addrinfo* ai = found; ai && !ok; ai = ai->ai_next)
        ok = connectsWithin(ai->ai_family, ai->ai_addr, ai->ai_addrlen, ms);
    ::freeaddrinfo(found);
    return ok;
}

bool endpointAnswers(const DisplayEndpoint& e, int ms) {
    switch (e.kind) {
    case DisplayEndpoint::UnixSocket:
        // For an X socket the abstract name is tried first, then the file in /tmp/.X11-unix.
        return (e.abstractToo && unixSocketAnswers(e.path, true, ms)) || unixSocketAnswers(e.path, false, ms);
    case DisplayEndpoint::Tcp: return tcpAnswers(e.host, e.port, ms);
    case DisplayEndpoint::None: break;
    }
    return false;
}

struct SpawnResult {
    // Kinds travel over the report pipe as plain ints. Broken, the default, stays set when no full
    // report arrives.
    enum Kind : int { ExecFailed = 1, Running = 2, Exited = 3, Broken = 4 } kind = Broken;
    int code = 0; // errno for ExecFailed, exit status for Exited
};

// Writes all n bytes, retrying interrupted and partial writes. Any other failure gives up
// silently.
void writeAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t w = ::write(fd, c, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        c += w;
        n -= static_cast<size_t>(w);
    }
}

// Returns how many bytes arrived before end of file or an error. Callers compare this with the
// size they expect.
ssize_t readAll(int fd, void* p, size_t n) {
    char* c = static_cast<char*>(p);
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, c + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

void sleepMillis(int ms) {
    // Example: 1500 ms becomes {1 s, 500000000 ns}.
    struct timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time still left back into ts, so an interrupted sleep resumes for the
    // remainder only.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Starts `path` in a session of its own, as a grandchild, so it never becomes
// our zombie. When waitMs > 0 the middle process waits that long for a quick
// exit status. Only async-signal-safe calls run between fork and exec.
SpawnResult spawnDetached(const std::string& path, const std::vector<std::string>& args, int waitMs) {
    // argv is built before fork, so the forked processes only point into existing strings and
    // never allocate.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    SpawnResult res;
    int report[2];
    // The report pipe carries two ints from the middle process: the kind and the code. If it
    // cannot be made, the result is Broken.
    if (::pipe2(report, O_CLOEXEC) != 0) return res;
    // Opened read-only so that the program's stdin can be pointed at /dev/null. If the open fails,
    // the program inherits stdin as is.
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_t mid = ::fork();
    if (mid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        if (devnull >= 0) ::close(devnull);
        return res;
    }
    if (mid == 0) {
        ::close(report[0]);
        // Ignored signals and the signal mask survive exec. They are reset here so that the
        // program starts with default handling.
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGCHLD, &dfl, nullptr);
        ::sigaction(SIGPIPE, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setsid();
        int out[2] = {0, 0};
        int execPipe[2];
        // This pipe has close-on-exec set. A successful exec closes its write end, so the reader
        // sees end of file. A failed exec sends its errno through it instead.
        if (::pipe2(execPipe, O_CLOEXEC) != 0) {
            out[0] = SpawnResult::ExecFailed;
            out[1] = errno;
            writeAll(report[1], out, sizeof out);
            ::_exit(0);
        }
        pid_t child = ::fork();
        if (child == 0) {
            ::close(execPipe[0]);
            // Only stdin is replaced; stdout and stderr stay inherited.
            if (devnull >= 0) ::dup2(devnull, 0);
            ::execve(path.c_str(), argv.data(), environ);
            int e = errno;
            writeAll(execPipe[1], &e, sizeof e);
            ::_exit(127);
        }
        ::close(execPipe[1]);
        if (child < 0) {
            out[0] = SpawnResult::ExecFailed;
            out[1] = errno;
            writeAll(report[1], out, sizeof out);
            ::_exit(0);
        }
        int e = 0;
        // Four bytes mean exec failed. The dead child is reaped and its errno is reported. Zero
        // bytes mean exec succeeded.
        if (readAll(execPipe[0], &e, sizeof e) == sizeof e) {
            ::waitpid(child, nullptr, 0);
            out[0] = SpawnResult::ExecFailed;
            out[1] = e;
            writeAll(report[1], out, sizeof out);
            ::_exit(0);
        }
        out[0] = SpawnResult::Running;
        // With waitMs 0 the loop never runs, and Running is reported as soon as exec succeeds.
        // Otherwise it polls every 10 ms for a quick exit.
        for (int waited = 0; waited < waitMs; waited += 10) {
            int st = 0;
            pid_t w = ::waitpid(child, &st, WNOHANG);
            if (w == child) {
                out[0] = SpawnResult::Exited;
                // An exit by signal is reported as 128 plus the signal number, so SIGKILL gives
                // 137.
                out[1] = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
                break;
            }
            if (w < 0 && errno != EINTR) break;
            sleepMillis(10);
        }
        // The middle process exits right after reporting. A grandchild still running is then no
        // longer its child, so this process never has to reap it.
        writeAll(report[1], out, sizeof out);
        ::_exit(0);
    }

    ::close(report[1]);
    if (devnull >= 0) ::close(devnull);
    int in[2] = {0, 0};
    // A short read, for instance when the middle process died early, leaves the result Broken.
    if (readAll(report[0], in, sizeof in) == sizeof in) {
        res.kind = static_cast<SpawnResult::Kind>(in[0]);
        res.code = in[1];
    }
    ::close(report[0]);
    // Reaps the middle process. It exits promptly, after at most waitMs of polling.
    while (::waitpid(mid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return res;
}

// Parameters split on blanks; a double-quoted stretch stays one argument.
std::vector<std::string> splitParams(const std::string& params) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false, have = false;
    // Quotes toggle grouping and are removed; there are no backslash escapes. Example: `-a "b c"
    // d` gives ["-a", "b c", "d"].
    for (char c : params) {
        if (c == '"') {
            inQuote = !inQuote;
            // Setting have on a quote lets `""` produce an empty argument.
            have = true;
        } else if (!inQuote && (c == ' ' || c == '\t')) {
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have) out.push_back(cur);
    return out;
}

// "http:", "mailto:" ... : a scheme of two or more characters before a colon.
bool looksLikeUrl(const std::string& t) {
    if (t.empty() || !std::isalpha(static_cast<unsigned char>(t[0]))) return false;
    size_t i = 1;
    while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '+' || t[i] == '-' || t[i] == '.'))
        ++i;
    // At least two scheme characters are required, so "C:\x" is not taken for a URL. "mailto:x"
    // stops at index 6 on the ':' and passes.
    return i >= 2 && i < t.size() && t[i] == ':';
}

// A program the kernel can run itself: an ELF image or a script with "#!".
// A file we may execute but not read is taken as a program too.
bool looksLikeProgram(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The caller has already checked that the file may be executed. If it cannot also be read, it
    // is assumed to be a program.
    if (fd < 0) return true;
    char head[4] = {0, 0, 0, 0};
    ssize_t n = readAll(fd, head, sizeof head);
    ::close(fd);
    if (n >= 2 && head[0] == '#' && head[1] == '!') return true;
    // The four bytes 0x7F 'E' 'L' 'F' open every ELF image. Any other executable-flagged file is
    // handed to the desktop as a document.
    return n == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
}

int launchCodeOfErrno(int e) {
    switch (e) {
    case ENOENT: return launch::kFileNotFound;
    case ENOTDIR: return launch::kPathNotFound;
    case EACCES:
    case EPERM: return launch::kAccessDenied;
    case ENOEXEC:
    case ELIBBAD:
    case ETXTBSY: return launch::kBadExe;
    default: return launch::kUnknown;
    }
}

// Why a path cannot be examined, in launch codes.
int launchCodeOfMissing(const std::string& target, int e) {
    // ENOENT is split by whether the parent folder exists. For "/a/nofolder/x.txt", a missing
    // "/a/nofolder" gives kPathNotFound; a missing file alone gives kFileNotFound.
    if (e == ENOENT) {
        std::string t = withoutTrailingSlashes(target);
        size_t slash = t.rfind('/');
        if (slash == std::string::npos) return launch::kFileNotFound; // relative to the working folder
        // A file directly under the root ("/x") has "/" as its parent.
        std::string parent = slash == 0 ? "/" : t.substr(0, slash);
        return isDirectory(parent) ? launch::kFileNotFound : launch::kPathNotFound;
    }
    return launchCodeOfErrno(e);
}

void fillStat(const struct statx& sx, FileStat& out) {
    out.exists = true;
    out.mode = sx.stx_mode;
    out.isDir = S_ISDIR(sx.stx_mode);
    out.isRegular = S_ISREG(sx.stx_mode);
    out.isLink = S_ISLNK(sx.stx_mode);
    out.size = sx.stx_size;
    out.uid = sx.stx_uid;
    out.gid = sx.stx_gid;
    // statx reports the device as major and minor numbers; makedev combines them into the same
    // dev_t that stat gives.
    out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.ino = sx.stx_ino;
    out.modified = sx.stx_mtime.tv_sec;
    out.accessed = sx.stx_atime.tv_sec;
    // The birth time and mount id are filled only when the kernel and file system report them in
    // stx_mask; otherwise they are 0.
    out.hasCreated = (sx.stx_mask & STATX_BTIME) != 0;
    out.created = out.hasCreated ? sx.stx_btime.tv_sec : 0;
    out.mountId = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
}

// Fallback for kernels without statx: no birth time, and times in whole seconds, as in the statx
// version.
void fillStat(const struct stat& st, FileStat& out) {
    out.exists = true;
    out.mode = st.st_mode;
    out.isDir = S_ISDIR(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.isLink = S_ISLNK(st.st_mode);
    out.size = static_cast<uint64_t>(st.st_size);
    out.uid = st.st_uid;
    out.gid = st.st_gid;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.modified = st.st_mtime;
    out.accessed = st.st_atime;
    out.hasCreated = false;
    out.created = 0;
}

// statx relative to a folder, falling back to fstatat where the kernel lacks statx.
bool statAt(int dirfd, const char* name, int flags, FileStat& out) {
    struct statx sx;
    if (::statx(dirfd, name, flags, STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &sx) == 0) {
        fillStat(sx, out);
        return true;
    }
    // Only a kernel without statx gets the fallback. Any other error, ENOENT included, is returned
    // with errno intact for callers to test.
    if (errno != ENOSYS) return false;
    struct stat st;
    // Of the flags only AT_SYMLINK_NOFOLLOW is passed on to fstatat.
    if (::fstatat(dirfd, name, &st, flags & AT_SYMLINK_NOFOLLOW) != 0) return false;
    fillStat(st, out);
    return true;
}

// A folder-listing buffer per nesting level, reused from call to call.
constexpr size_t kDentsBuffer = 64 * 1024;
// Buffers not in use on this thread. Each live DentsBuffer owns one, so a thread keeps as many as
// its deepest nesting of listings.
thread_local std::vector<std::unique_ptr<char[]>> t_freeBuffers;

class DentsBuffer {
public:
    // Takes a parked buffer if there is one, so repeated listings on a thread do not allocate 64
    // KiB each time.
    DentsBuffer() {
        if (t_freeBuffers.empty()) {
            buf_.reset(new char[kDentsBuffer]);
        } else {
            buf_ = std::move(t_freeBuffers.back());
            t_freeBuffers.pop_back();
        }
    }
    // The buffer goes back to this thread's list rather than being freed.
    ~DentsBuffer() { t_freeBuffers.push_back(std::move(buf_)); }
    // Copying would give two owners of one buffer, so it is forbidden.
    DentsBuffer(const DentsBuffer&) = delete;
    DentsBuffer& operator=(const DentsBuffer&) = delete;
    char* data() { return buf_.get(); }

private:
    std::unique_ptr<char[]> buf_;
};

class Fd {
public:
    // Owns the descriptor and closes it when it goes out of scope, on every return path. A
    // negative value is never closed.
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Not copyable, so the descriptor is closed exactly once.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

// Turns /proc/self/mountinfo (mountinfo true) or /proc/mounts text into volumes, in table order.
// Pseudo file systems and file bind mounts are left out.
std::vector<Volume> parseMountTable(const std::string& text, bool mountinfo) {
    std::vector<Volume> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::vector<std::string_view> f = splitFields(std::string_view(text.data() + pos, eol - pos));
        pos = eol + 1;
        std::string device, mnt, fs;
        uint64_t mountId = 0;
        if (mountinfo) {
            // id parent major:minor root mount-point options [optional...] - fstype source super-options
            size_t dash = 6;
            while (dash < f.size() && f[dash] != "-") ++dash;
            // Example: "36 35 98:0 /mnt1 /mnt/parent rw master:1 - ext3 /dev/root rw" gives mount
            // point "/mnt/parent", id 36, type "ext3" and source "/dev/root".
            if (f.size() < 5 || dash + 2 >= f.size()) continue;
            mnt = unescapeMountField(f[4]);
            mountId = std::strtoull(std::string(f[0]).c_str(), nullptr, 10);
            fs = unescapeMountField(f[dash + 1]);
            device = unescapeMountField(f[dash + 2]);
        } else {
            if (f.size() < 3) continue;
            device = unescapeMountField(f[0]);
            mnt = unescapeMountField(f[1]);
            fs = unescapeMountField(f[2]);
        }
        // A mount point that is not absolute (for instance one outside this process's root) is
        // skipped.
        if (mnt.empty() || mnt[0] != '/') continue;
        Volume v;
        if (!classifyMount(fs, device, mnt, v.type)) continue;
        if (v.type != DriveType::Remote) {
            // bind-mounted single files (containers do this for /etc/hosts); never
            // touch remote mounts here, a dead server would hang the call
            struct statx sx;
            // DONT_SYNC and NO_AUTOMOUNT keep this check from waking an automount or asking a
            // server. If statx fails, the mount is kept.
            if (::statx(AT_FDCWD, mnt.c_str(), AT_STATX_DONT_SYNC | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) == 0 &&
                !S_ISDIR(sx.stx_mode))
                continue;
        }
        // Roots end in '/' ("/mnt/usb/"), except the root itself, so the roots of all volumes can
        // be compared alike.
        v.root = mnt == "/" ? mnt : mnt + "/";
        v.device = std::move(device);
        v.fsType = std::move(fs);
        v.mountId = mountId;
        // a later mount on the same point hides the earlier one
        auto same = std::find_if(out.begin(), out.end(), [&](const Volume& o) { return o.root == v.root; });
        // The earlier entry is removed, so the newer one moves to the end of the list.
        if (same != out.end()) out.erase(same);
        out.push_back(std::move(v));
    }
    return out;
}

// ---- the platform --------------------------------------------------------

class LinuxPlatform final : public Platform {
public:
    // readlink neither terminates the text nor reports truncation. A result that fills the buffer
    // may be cut short, so the buffer doubles and the call is retried. Failure gives "".
    std::string executablePath() override {
        std::string buf(4096, '\0');
        for (;;) {
            ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
            if (n < 0) return {};
            if (static_cast<size_t>(n) < buf.size()) {
                buf.resize(static_cast<size_t>(n));
                return buf;
            }
            buf.resize(buf.size() * 2);
        }
    }

    std::string programFolder() override {
        // Gathers the facts, and chooseProgramFolder makes the choice, so the choice can be
        // exercised without the system.
        ProgramFolderFacts f;
        f.dirrollHome = envText("DIRROLL_HOME");
        char cwd[4096];
        // getcwd fails for a path longer than 4096 bytes; cwd stays empty then.
        if (::getcwd(cwd, sizeof cwd)) f.cwd = cwd;
        std::string exe = executablePath();
        size_t slash = exe.rfind('/');
        // Without an executable path the working folder stands in for its folder.
        f.exeFolder = slash == std::string::npos ? withoutTrailingSlashes(f.cwd) : exe.substr(0, slash);
        // chooseProgramFolder returns early when DIRROLL_HOME is set, so the remaining facts are
        // gathered only when they can matter.
        if (f.dirrollHome.empty()) {
            // AT_EACCESS checks with the effective ids, which decide what the program may actually
            // write.
            f.exeFolderWritable = ::faccessat(AT_FDCWD, f.exeFolder.c_str(), W_OK, AT_EACCESS) == 0;
            const size_t up = f.exeFolder.rfind('/');
            // Installed layout means the executable sits in ".../bin" and ".../share/dirroll"
            // exists beside that folder.
            f.installedLayout = up != std::string::npos && f.exeFolder.substr(up + 1) == "bin" &&
                                isDirectory(f.exeFolder.substr(0, up) + "/share/dirroll");
            f.xdgDataHome = envText("XDG_DATA_HOME");
            f.home = homeFolder();
        }
        return chooseProgramFolder(f);
    }

    std::string userName() override {
        std::string name;
        // The passwd name of the effective user comes first. USER and then LOGNAME serve when
        // there is none; the result can be "".
        if (passwdEntry(::geteuid(), &name, nullptr) && !name.empty()) return name;
        name = envText("USER");
        return name.empty() ? envText("LOGNAME") : name;
    }

    std::string computerName() override {
        char buf[256];
        if (::gethostname(buf, sizeof buf) != 0) return {};
        // gethostname need not terminate a name it truncated, so the last byte is forced to NUL.
        buf[sizeof buf - 1] = '\0';
        std::string name(buf);
        size_t dot = name.find('.');
        // Keeps only the first label: "host.lan" becomes "host".
        if (dot != std::string::npos) name.erase(dot);
        return name;
    }

    std::string specialFolder(SpecialFolder which) override {
        const std::string home = homeFolder();
        if (home.empty()) return {};
        // The home folder is returned only when it exists as a folder.
        if (which == SpecialFolder::Home) return isDirectory(home) ? home : std::string();
        struct Names {
            SpecialFolder which;
            const char* xdgKey;
            const char* plain;
        };
        // The XDG key for Downloads is DOWNLOAD, as user-dirs.dirs spells it. A value not in the
        // table gives "".
        static constexpr Names kNames[] = {
            {SpecialFolder::Documents, "DOCUMENTS", "Documents"}, {SpecialFolder::Pictures, "PICTURES", "Pictures"},
            {SpecialFolder::Music, "MUSIC", "Music"},             {SpecialFolder::Downloads, "DOWNLOAD", "Downloads"},
            {SpecialFolder::Desktop, "DESKTOP", "Desktop"},       {SpecialFolder::Videos, "VIDEOS", "Videos"},
        };
        const Names* n = std::find_if(std::begin(kNames), std::end(kNames), [&](const Names& x) { return x.which == which; });
        if (n == std::end(kNames)) return {};
        const char* key = n->xdgKey;
        const char* fallback = n->plain;
        std::string xdg = xdgUserDir(key, home);
        // An existing XDG entry wins. One that resolves to "/" gives "" at once, without trying
        // the plain English name.
        if (isDirectory(xdg)) return xdg == "/" ? std::string() : xdg;
        std::string plain = home + "/" + fallback;
        return isDirectory(plain) ? plain : std::string();
    }

    std::vector<std::string> recentDocuments() override {
        std::string data = envText("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored, and ~/.local/share is used instead.
        if (data.empty() || data[0] != '/') {
            std::string home = homeFolder();
            if (home.empty()) return {};
            data = home + "/.local/share";
        }
        std::vector<RecentItem> items =
            parseXbel(readSmallFile(withoutTrailingSlashes(data) + "/recently-used.xbel", 64u << 20));
        // Newest first. stable_sort keeps items with equal keys in file order. Items with
        // unreadable times have key 0 and come last.
        std::stable_sort(items.begin(), items.end(),
                         [](const RecentItem& a, const RecentItem& b) { return a.key > b.key; });
        std::vector<std::string> out;
        out.reserve(items.size());
        std::unordered_set<std::string> seen;
        for (RecentItem& it : items)
            if (seen.insert(it.path).second) out.push_back(std::move(it.path));
        return out;
    }

    bool fileStat(const std::string& path, FileStat& out, bool noFollow) override {
        // out is cleared both before and after a failure, so it never holds a partial result.
        out = FileStat{};
        if (path.empty()) return false;
        if (!statAt(AT_FDCWD, path.c_str(), noFollow ? AT_SYMLINK_NOFOLLOW : 0, out)) {
            out = FileStat{};
            return false;
        }
        // Asks the kernel, with the effective ids, rather than reading the mode bits as the
        // listing does.
        out.writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
        return true;
    }

    std::string accountName(uint32_t uid) override {
        // The lock is held during the lookup, so concurrent callers of one uid do a single lookup.
        std::lock_guard<std::mutex> lock(accountsMutex_);
        auto it = accounts_.find(uid);
        if (it == accounts_.end()) {
            std::string name;
            // Failures are cached as "unknown" too, so a missing uid is not looked up again.
            if (!passwdEntry(static_cast<uid_t>(uid), &name, nullptr) || name.empty()) name = "unknown";
            it = accounts_.emplace(uid, std::move(name)).first;
        }
        return it->second;
    }

    std::string fileOwner(const std::string& path, bool& ok) override {
        struct stat st;
        // stat follows symbolic links, so a link reports its target's owner. ok is false for an
        // empty or unreadable path, and the name is "" then.
        ok = !path.empty() && ::stat(path.c_str(), &st) == 0;
        return ok ? accountName(st.st_uid) : std::string();
    }

    std::vector<Volume> volumes() override {
        // mountinfo is preferred because it carries mount ids. /proc/mounts serves when it is
        // empty or unreadable. Both reads stop at 16 MiB.
        std::string text = readSmallFile("/proc/self/mountinfo", 16u << 20);
        if (!text.empty()) return parseMountTable(text, true);
        return parseMountTable(readSmallFile("/proc/mounts", 16u << 20), false);
    }

    bool listFolder(const std::string& folder, bool withStat,
                    const std::function<bool(const DirEntry&)>& fn) override {
        std::string why;
        return listFolderWhy(folder, withStat, fn, why);
    }

    bool listFolderWhy(const std::string& folder, bool withStat, const std::function<bool(const DirEntry&)>& fn,
                       std::string& why) override {
        return list(folder, withStat, fn, why, nullptr);
    }

    bool listFolderSelf(const std::string& folder, bool withStat, const std::function<bool(const DirEntry&)>& fn,
                        std::string& why, FileStat& self) override {
        // Here the folder's own stat comes from the descriptor being listed, not from a second
        // lookup by path.
        self = FileStat{};
        return list(folder, withStat, fn, why, &self);
    }

    // Shared by the listing entry points. self, when not null, receives the folder's own stat; it
    // is set to an empty FileStat if that fails.
    bool list(const std::string& folder, bool withStat, const std::function<bool(const DirEntry&)>& fn,
              std::string& why, FileStat* self) {
        // An empty folder name means the working folder. O_DIRECTORY makes a non-folder fail here
        // with ENOTDIR.
        Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0) {
            why = std::strerror(errno);
            return false;
        }
        // AT_EMPTY_PATH stats the open descriptor itself, so the result describes exactly the
        // folder being read.
        if (self && !statAt(dir.get(), "", AT_EMPTY_PATH, *self)) *self = FileStat{};
        DentsBuffer buf;
        FileStat st;
        DirEntry e{};
        // NOFOLLOW reports links as links, not as their targets. DONT_SYNC lets network file
        // systems answer from cache.
        const int statFlags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC;
        for (;;) {
            // getdents64 fills the buffer with raw records. A return of 0 marks the end of the
            // folder.
            ssize_t n = ::getdents64(dir.get(), buf.data(), kDentsBuffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t off = 0; off < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buf.data() + off);
                // The offset advances before any skip below, so every record is stepped over.
                off += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                unsigned char type = d->d_type;
                e.name = name;
                e.nameLen = std::strlen(name);
                e.stat = nullptr;
                // Some file systems report DT_UNKNOWN. Such entries are stat'ed even when withStat
                // is false, just to learn their type.
                if (withStat || type == DT_UNKNOWN) {
                    if (statAt(dir.get(), name, statFlags, st)) {
                        st.writable = writableByMode(st);
                        if (withStat) e.stat = &st;
                        type = st.isDir ? DT_DIR : st.isRegular ? DT_REG : st.isLink ? DT_LNK : DT_UNKNOWN;
                    } else if (errno == ENOENT) {
                        continue; // gone since the folder was read
                    } else if (withStat) {
                        st = FileStat{};
                        e.stat = &st;
                    }
                }
                e.isDir = type == DT_DIR;
                e.isRegular = type == DT_REG;
                e.isLink = type == DT_LNK;
                // e and st are reused for every entry. The name and stat pointers are valid only
                // during the fn call. fn returning false ends the listing, which still succeeds.
                if (!fn(e)) return true;
            }
        }
        return true;
    }

    bool statFolderEntries(const std::string& folder, const std::vector<std::string_view>& names,
                           const std::function<bool(size_t, const FileStat&)>& fn, std::string& why) override {
        Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0) {
            why = std::strerror(errno);
            return false;
        }
        // Only what the list's columns use: a file system may skip the rest.
        const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_UID | STATX_MTIME | STATX_ATIME | STATX_BTIME;
        const int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC;
        std::string name;
        FileStat st;
        // Entries are looked up one by one in the order of names, and fn gets each entry's index
        // into names.
        for (size_t i = 0; i < names.size(); ++i) {
            name.assign(names[i]); // NUL-terminated for the call
            struct statx sx;
            st = FileStat{};
            if (::statx(dir.get(), name.c_str(), flags, mask, &sx) == 0) {
                fillStat(sx, st);
                st.writable = writableByMode(st);
            } else if (errno == ENOSYS) {
                if (!statAt(dir.get(), name.c_str(), flags, st)) {
                    // A name that no longer exists gets no fn call for its index.
                    if (errno == ENOENT) continue;
                    // Other failures are passed on as an empty FileStat (exists false).
                    st = FileStat{};
                } else {
                    st.writable = writableByMode(st);
                }
            } else if (errno == ENOENT) {
                continue; // gone since the folder was read
            }
            // fn returning false stops early; the call still returns true.
            if (!fn(i, st)) break;
        }
        return true;
    }

    int openDocument(const std::string& target, const std::string& params) override {
        // An empty target does nothing and reports success.
        if (target.empty()) return launch::kOk;
        struct stat st;
        if (::stat(target.c_str(), &st) != 0) {
            int e = errno;
            // A target that names no file, such as "https:..." or "mailto:...", goes to the
            // desktop when it looks like a URL.
            if (looksLikeUrl(target)) return openWithDesktop(target);
            return launchCodeOfMissing(target, e);
        }
        // Only a regular file with an execute bit, executable by this user, and a real program
        // (ELF or "#!") is run directly. Any other file is opened by the desktop.
        if (S_ISREG(st.st_mode) && (st.st_mode & 0111) && ::access(target.c_str(), X_OK) == 0 &&
            looksLikeProgram(target)) {
            std::vector<std::string> args{target};
            for (std::string& p : splitParams(params)) args.push_back(std::move(p));
            // waitMs 0: success means only that exec succeeded; the program's exit status is never
            // seen.
            SpawnResult r = spawnDetached(target, args, 0);
            if (r.kind == SpawnResult::ExecFailed) return launchCodeOfErrno(r.code);
            return r.kind == SpawnResult::Broken ? launch::kUnknown : launch::kOk;
        }
        // Folders need search permission as well as read permission to be opened.
        int mode = S_ISDIR(st.st_mode) ? R_OK | X_OK : R_OK;
        if (::access(target.c_str(), mode) != 0)
            return errno == EACCES || errno == EPERM ? launch::kAccessDenied : launch::kUnknown;
        return openWithDesktop(target);
    }

    // Like openDocument, but never runs a program directly; every target goes to the desktop
    // opener.
    int openWithOpener(const std::string& target) override {
        if (target.empty()) return launch::kOk;
        struct stat st;
        if (::stat(target.c_str(), &st) != 0) return launchCodeOfMissing(target, errno);
        int mode = S_ISDIR(st.st_mode) ? R_OK | X_OK : R_OK;
        if (::access(target.c_str(), mode) != 0)
            return errno == EACCES || errno == EPERM ? launch::kAccessDenied : launch::kUnknown;
        return openWithDesktop(target);
    }

    int showInFileManager(const std::string& path) override {
        // folderPart gives the folder that opens when the file cannot be selected.
        std::string folder = folderPart(path);
        // The freedesktop file-manager call selects the file; without a session
        // bus or a file manager that answers it, the folder opens instead.
        const bool bus = !envText("DBUS_SESSION_BUS_ADDRESS").empty() ||
                         (!envText("XDG_RUNTIME_DIR").empty() && ::access((envText("XDG_RUNTIME_DIR") + "/bus").c_str(), F_OK) == 0);
        std::string sender = findOnPath("dbus-send");
        struct stat st;
        // lstat lets a dangling symbolic link still be selected.
        if (bus && !sender.empty() && ::lstat(path.c_str(), &st) == 0) {
            // The empty trailing "string:" is the startup-id argument of ShowItems. The reply
            // timeout caps how long runQuiet blocks.
            std::vector<std::string> args{sender, "--session", "--print-reply", "--reply-timeout=3000",
                                          "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                          "org.freedesktop.FileManager1.ShowItems", "array:string:" + fileUrl(path),
                                          "string:"};
            // A non-zero status, which includes no reply from any file manager, falls back to
            // opening the folder.
            if (runQuiet(args) == 0) return launch::kOk;
        }
        return openWithOpener(folder);
    }

    bool startProgram(const std::vector<std::string>& argv) override {
        if (argv.empty()) return false;
        // The first argument is resolved through PATH. A name with a '/' in it is used as given.
        std::string path = findOnPath(argv[0]);
        if (path.empty()) return false;
        SpawnResult r = spawnDetached(path, argv, 0);
        // true only when exec succeeded. The program's later exit is never seen.
        return r.kind == SpawnResult::Running;
    }

    int runProgramAndWait(const std::vector<std::string>& args, const std::function<void()>& pump) override {
        RunOutcome r = runProgramLimited(args, pump, {});
        // Runs with default limits, so only an exit counts. Any other outcome gives -1.
        return r.kind == RunOutcome::Exited ? r.status : -1;
    }

    RunOutcome runProgramLimited(const std::vector<std::string>& args, const std::function<void()>& pump,
                                 const RunLimits& limits) override {
        RunOutcome out;
        // An empty program name returns the default outcome without spawning anything.
        if (args.empty() || args[0].empty()) return out;
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawnattr_t attr;
        ::posix_spawnattr_init(&attr);
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attr, 0);
        posix_spawn_file_actions_t files;
        ::posix_spawn_file_actions_init(&files);
        // quiet sends stdout and stderr to /dev/null; stdin stays inherited.
        if (limits.quiet) {
            ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
            ::posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        }
        pid_t pid = 0;
        // posix_spawnp searches PATH for argv[0]. A non-zero rc means nothing started.
        int rc = ::posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&files);
        ::posix_spawnattr_destroy(&attr);
        if (rc != 0) return out;
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        auto elapsedMs = [&start] {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            // The nanosecond difference may be negative, and the sum still comes out right: from
            // 1.900 s to 2.100 s gives 1000 + (-800) = 200 ms.
            return int64_t(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        };
        for (;;) {
            int st = 0;
            // WNOHANG lets the loop check limits and call pump between polls, each 25 ms apart.
            pid_t w = ::waitpid(pid, &st, WNOHANG);
            if (w == pid) {
                out.kind = RunOutcome::Exited;
                out.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
                ::kill(-pid, SIGKILL); // helpers left behind in its group
                return out;
            }
            if (w < 0 && errno != EINTR) { // reaped elsewhere (SIGCHLD ignored): status unknown
                out.kind = RunOutcome::Exited;
                out.status = 0;
                return out;
            }
            RunOutcome::Kind end = RunOutcome::Exited;
            // A timeout of 0 or less means none. Example: 10000 ms allows about 400 slices of 25
            // ms.
            if (limits.timeoutMs > 0 && elapsedMs() >= limits.timeoutMs) end = RunOutcome::TimedOut;
            else if (limits.stop && limits.stop()) end = RunOutcome::Stopped;
            if (end != RunOutcome::Exited) {
                ::kill(-pid, SIGKILL);
                // The blocking wait reaps the killed leader, so it does not stay a zombie.
                while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
                }
                out.kind = end;
                return out;
            }
            if (pump) pump();
            sleepMillis(kWaitSliceMs);
        }
    }

    // Checks only the environment; displayAnswers tests whether the display really answers.
    bool hasDisplay() override { return !envText("DISPLAY").empty() || !envText("WAYLAND_DISPLAY").empty(); }

    bool displayAnswers() override {
        const std::string wayland = envText("WAYLAND_DISPLAY");
        // Wayland is tried first, then X. Each connection attempt may take up to a second.
        if (!wayland.empty() && endpointAnswers(waylandEndpoint(wayland, envText("XDG_RUNTIME_DIR")), kDisplayWaitMs))
            return true;
        const std::string x = envText("DISPLAY");
        return !x.empty() && endpointAnswers(xDisplayEndpoint(x), kDisplayWaitMs);
    }

private:
    static constexpr int kWaitSliceMs = 25;
    static constexpr int kDisplayWaitMs = 1000;
    // xdg-open answers within a fraction of a second when it hands over to the desktop;
    // longer means it runs the program itself, which we take as success.
    static constexpr int kOpenerWaitMs = 1500;

    int openWithDesktop(const std::string& target) {
        std::string opener = findOnPath("xdg-open");
        if (opener.empty()) return launch::kNoOpener;
        // xdg-open runs detached. Its exit status is read only if it exits within kOpenerWaitMs.
        SpawnResult r = spawnDetached(opener, {opener, target}, kOpenerWaitMs);
        switch (r.kind) {
        // ENOENT here means xdg-open was gone by the time of the exec.
        case SpawnResult::ExecFailed: return r.code == ENOENT ? launch::kNoOpener : launchCodeOfErrno(r.code);
        case SpawnResult::Running: return launch::kOk;
        case SpawnResult::Exited:
            // xdg-open exit statuses: 2 means the file does not exist, and 3 or 4 mean nothing
            // could open it.
            switch (r.code) {
            case 0: return launch::kOk;
            case 2: return launch::kFileNotFound;
            case 3:
            case 4: return launch::kNoAssociation;
            default: return launch::kUnknown;
            }
        case SpawnResult::Broken: break;
        }
        return launch::kUnknown;
    }

    // "/a/b" gives "/a", "/a" gives "/", and "b" gives ".".
    static std::string folderPart(const std::string& path) {
        size_t p = path.find_last_of('/');
        if (p == std::string::npos) return ".";
        return p == 0 ? "/" : path.substr(0, p);
    }

    // file:// with every byte but unreserved ones and '/' escaped (commas too:
    // dbus-send splits arrays at them).
    static std::string fileUrl(const std::string& path) {
        static const char hex[] = "0123456789ABCDEF";
        std::string u = "file://";
        for (unsigned char c : path) {
            // ASCII only: isalnum under a single-byte locale would pass bytes of a UTF-8 name unescaped.
            const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                    c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
            if (unreserved) {
                u += static_cast<char>(c);
            } else {
                u += '%';
                // Upper then lower nibble of the byte, as two hex digits.
                u += hex[c >> 4];
                u += hex[c & 15];
            }
        }
        return u;
    }

    // Runs a helper with its output discarded and returns its exit status (-1: not started).
    static int runQuiet(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawn does not search PATH, so args[0] must be a path. showInFileManager gets one
        // from findOnPath.
        int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return -1;
        int st = 0;
        // Waits without a time limit. Interrupted waits are retried; any other failure gives -1.
        while (::waitpid(pid, &st, 0) < 0)
            if (errno != EINTR) return -1;
        // A program killed by a signal counts as not run normally and gives -1.
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    // Write permission from the mode bits alone: no extra system call per file.
    // The scan's helper threads ask at once: the user and groups are read once.
    bool writableByMode(const FileStat& st) {
        // Runs once per platform object, however many threads arrive together. The others wait
        // until the ids are stored.
        std::call_once(groupsOnce_, [this] {
            euid_ = ::geteuid();
            // The effective group goes first, since getgroups need not include it.
            groups_.assign(1, ::getegid());
            int n = ::getgroups(0, nullptr);
            if (n > 0) {
                std::vector<gid_t> g(static_cast<size_t>(n));
                // The second call may return fewer groups than the first announced. Only the n it
                // filled are kept.
                n = ::getgroups(n, g.data());
                if (n > 0) groups_.insert(groups_.end(), g.begin(), g.begin() + n);
            }
        });
        // The superuser counts as able to write anything.
        if (euid_ == 0) return true;
        // As the kernel does, the owner is judged by the owner bits alone, even when the group
        // bits would allow more. Example: mode 0464 owned by this user gives false.
        if (st.uid == euid_) return st.mode & S_IWUSR;
        // Example: mode 0664, another owner, group among ours: S_IWGRP is set, so the result is
        // true.
        if (std::find(groups_.begin(), groups_.end(), st.gid) != groups_.end()) return st.mode & S_IWGRP;
        return st.mode & S_IWOTH;
    }

    // Guards accounts_, which caches uid-to-name lookups, failures included.
    std::mutex accountsMutex_;
    std::unordered_map<uint32_t, std::string> accounts_;

    // Guards the one-time filling of euid_ and groups_ in writableByMode.
    std::once_flag groupsOnce_;
    uid_t euid_ = 0;
    std::vector<gid_t> groups_;
};

namespace {
// Not owned. When set, platform() returns it instead of the native platform.
Platform* g_override = nullptr;
}

// Lists the folder, then stats it by path in a separate call. A failed listing returns false with
// self left empty; a failed stat only empties self.
bool Platform::listFolderSelf(const std::string& folder, bool withStat, const std::function<bool(const DirEntry&)>& fn,
                              std::string& why, FileStat& self) {
    self = FileStat{};
    if (!listFolderWhy(folder, withStat, fn, why)) return false;
    if (!fileStat(folder, self)) self = FileStat{};
    return true;
}

uint64_t Platform::threadDiskReads() {
    struct rusage u{};
    // ru_inblock counts block input operations of the calling thread alone (RUSAGE_THREAD). The
    // result is 0 when the call fails.
    return ::getrusage(RUSAGE_THREAD, &u) == 0 ? static_cast<uint64_t>(u.ru_inblock) : 0;
}

// The time since boot less the thread's time on a core (exact, unlike the
// scheduler's own count of it, which lags by up to a tick) and its time
// waiting for one.
bool Platform::threadBlockedNs(uint64_t& ns) {
    char buf[96];
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // One byte is kept back for the NUL added below; three numbers fit easily in 96 bytes.
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    // The scheduler's own time on a core, then the time waiting for one.
    const char* second = std::strchr(buf, ' ');
    unsigned long long wait = 0;
    struct timespec cpu{}, mono{};
    if (!second || std::sscanf(second, "%llu", &wait) != 1 || ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) != 0 ||
        ::clock_gettime(CLOCK_MONOTONIC, &mono) != 0)
        return false;
    auto nanos = [](const struct timespec& t) { return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec); };
    // Example: 10 s of monotonic time, 2 s on a core and 1 s waiting for one give 7 s blocked.
    // Callers compare two readings.
    ns = nanos(mono) - nanos(cpu) - uint64_t(wait);
    return true;
}

// Platforms that cannot look entries up by name list the folder with stat.
bool Platform::statFolderEntries(const std::string& folder, const std::vector<std::string_view>& names,
                                 const std::function<bool(size_t, const FileStat&)>& fn, std::string& why) {
    // For a name given twice, emplace keeps the first index only, so the later duplicates are
    // never reported.
    std::unordered_map<std::string_view, size_t> wanted;
    wanted.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) wanted.emplace(names[i], i);
    std::vector<FileStat> found(names.size());
    std::vector<char> seen(names.size(), 0);
    bool ok = listFolderWhy(
        folder, true,
        [&](const DirEntry& e) {
            auto it = wanted.find(std::string_view(e.name, e.nameLen));
            // Entries whose stat failed, or whose names were not asked for, are passed over.
            if (it != wanted.end() && e.stat) {
                found[it->second] = *e.stat;
                seen[it->second] = 1;
            }
            return true;
        },
        why);
    if (!ok) return false;
    // Results go out in the order of names after the whole listing. Names not found get no call.
    for (size_t i = 0; i < names.size(); ++i)
        if (seen[i] && !fn(i, found[i])) break;
    return true;
}

int Platform::showInFileManager(const std::string& path) {
    size_t p = path.find_last_of('/');
    // Opens the containing folder through openDocument, with the same "." and "/" cases as
    // folderPart.
    return openDocument(p == std::string::npos ? "." : p == 0 ? "/" : path.substr(0, p), "");
}

std::unique_ptr<Platform> makeNativePlatform() { return std::make_unique<LinuxPlatform>(); }

Platform& platform() {
    if (g_override) return *g_override;
    // Built on first use only when no override is set. The override is checked on every call, so
    // setPlatform(nullptr) restores the native platform.
    static std::unique_ptr<Platform> native = makeNativePlatform();
    return *native;
}

// Does not take ownership; the caller keeps p alive while it is set.
void setPlatform(Platform* p) { g_override = p; }

// Order of choice: DIRROLL_HOME, then the executable's folder if it is writable and not an
// installed layout, then the data folder's "dirroll" subfolder, then the executable's folder.
std::string chooseProgramFolder(const ProgramFolderFacts& f) {
    if (!f.dirrollHome.empty()) {
        std::string home = f.dirrollHome;
        // A relative DIRROLL_HOME is made absolute against the working folder: "data" with cwd
        // "/work/" gives "/work/data". Without a cwd it stays relative.
        if (home[0] != '/' && !f.cwd.empty()) home = withoutTrailingSlashes(f.cwd) + "/" + home;
        return withoutTrailingSlashes(home);
    }
    if (f.exeFolderWritable && !f.installedLayout) return f.exeFolder;
    std::string data = f.xdgDataHome;
    // XDG base directories ignore a relative value.
    if (data.empty() || data[0] != '/') data = f.home.empty() ? std::string() : withoutTrailingSlashes(f.home) + "/.local/share";
    if (data.empty()) return f.exeFolder;
    // Example: with no XDG_DATA_HOME and home "/home/a", the result is
    // "/home/a/.local/share/dirroll".
    return withoutTrailingSlashes(data) + "/dirroll";
}

DisplayEndpoint xDisplayEndpoint(const std::string& display) {
    DisplayEndpoint e;
    // The last ':' separates host from display, so a host such as "::1" keeps its own colons.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return e;
    const std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    // A screen number is dropped: "host:2.0" uses display 2.
    number = number.substr(0, number.find('.'));
    // At most five digits keeps stoi within range.
    if (number.empty() || number.size() > 5 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return e;
    const int n = std::stoi(number);
    if (!host.empty() && host[0] == '/') {
        // A socket named in full (launchd style).
        e.kind = DisplayEndpoint::UnixSocket;
        e.path = host + ":" + number;
    } else if (host.empty() || host == "unix") {
        e.kind = DisplayEndpoint::UnixSocket;
        // ":0" and "unix:0" mean the local socket "/tmp/.X11-unix/X0", which is also tried under
        // its abstract name.
        e.path = "/tmp/.X11-unix/X" + number;
        e.abstractToo = true;
    } else {
        // The limit keeps 6000 + n at or below 65535. Example: "host:2" gives TCP port 6002.
        if (n > 59535) return e;
        e.kind = DisplayEndpoint::Tcp;
        e.host = host;
        e.port = 6000 + n;
    }
    return e;
}

DisplayEndpoint waylandEndpoint(const std::string& name, const std::string& runtimeDir) {
    DisplayEndpoint e;
    if (name.empty()) return e;
    // An absolute name is used as is. A relative one lives in XDG_RUNTIME_DIR; without that
    // folder, e is returned unchanged.
    if (name[0] == '/') e.path = name;
    else if (!runtimeDir.empty()) e.path = withoutTrailingSlashes(runtimeDir) + "/" + name;
    else return e;
    e.kind = DisplayEndpoint::UnixSocket;
    return e;
}

bool makeFolderTree(const std::string& path, std::string* why) {
    auto fail = [&](const std::string& where, int err) {
        if (why) *why = where + ": " + std::strerror(err);
        return false;
    };
    if (path.empty()) return fail("(no folder named)", ENOENT);
    // Visits each prefix that ends before a '/' and then the whole path. Starting at 1 skips the
    // root of an absolute path: "/a/b" tries "/a", then "/a/b".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        // Mode 0777 is reduced by the umask.
        if (::mkdir(part.c_str(), 0777) == 0) continue;
        const int err = errno;
        // An existing level is fine only if it is a folder. A file in the way is reported as
        // ENOTDIR.
        if (err == EEXIST && isDirectory(part)) continue;
        // A level that exists but may not be written to answers EACCES on some file systems.
        if (err != EEXIST && isDirectory(part)) continue;
        return fail(part, err == EEXIST ? ENOTDIR : err);
    }
    // A final check, so that success always means the whole path is a folder.
    return isDirectory(path) || fail(path, ENOTDIR);
}

// Makes the PATH search above available outside this file.
std::string findOnSearchPath(const std::string& name) { return findOnPath(name); }

} // namespace dr
