/*
 * Linux side of the no-loss transfers: copies go from a non-blocking source descriptor into an
 * O_TMPFILE file (or a hidden, randomly named temporary made with O_EXCL) opened relative to a
 * held folder descriptor, and get their name only at the end, by linkat or by renameAtNoReplace,
 * the primitive behind every rename here. Fd closes descriptors on each early return, and
 * copyBytes moves the bytes, first by copy_file_range and then by plain reads and writes. The
 * source is examined by fstat before and after the copy, so a change of size or mtime becomes
 * kChanged.
 */
#include "platform/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace dr::xfer {

namespace {

// Owns one descriptor and closes it when destroyed or reset; release hands it out and leaves the
// closing to the caller.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

// The modification time becomes one nanosecond count: 1 s and 500 ns give 1000000500.
FileState stateOf(const struct stat& st) {
    FileState s;
    s.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    s.isDir = S_ISDIR(st.st_mode);
    s.isRegular = S_ISREG(st.st_mode);
    s.isLink = S_ISLNK(st.st_mode);
    s.size = static_cast<uint64_t>(st.st_size);
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// renameat2 refuses to replace; file systems without it (NFS, SMB) get a
// hard link, which cannot replace either, and the old name is then dropped.
int renameAtNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    // Only EINVAL, ENOSYS and ENOTSUP mean the flag itself is not supported; any other errno,
    // EEXIST included, is returned as it stands.
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return e;
    // linkat fails with EEXIST when `to` exists, so this path keeps the no-replace rule as well.
    if (::linkat(fromDir, from, toDir, to, 0) != 0) return errno;
    // If the old name cannot be dropped, the file would keep two names; removing the new one
    // restores the start, and unlink's errno is what the caller sees.
    if (::unlinkat(fromDir, from, 0) != 0) {
        int u = errno;
        ::unlinkat(toDir, to, 0); // the name we just made; the original stays
        return u;
    }
    return 0;
}

// Eight characters drawn from lowercase letters and digits by one process-wide generator, seeded
// once from random_device.
std::string randomSuffix() {
    static std::mt19937_64 gen{std::random_device{}()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(8, 'x');
    for (char& c : s) c = digits[gen() % (sizeof digits - 1)];
    return s;
}

// A hidden temporary name beside `name`, short enough for any file system.
std::string tempName(const std::string& name) {
    // Cutting at 200 bytes keeps the result at most 1 + 200 + 4 + 8 = 213 bytes, under the usual
    // 255-byte limit; a 300-byte name yields a dot, its first 200 bytes, ".dr-" and 8 random
    // characters.
    std::string base = name.size() > 200 ? name.substr(0, 200) : name;
    return "." + base + ".dr-" + randomSuffix();
}

// Copies exactly `size` bytes from the current positions of in to out, counting them in done;
// returns 0, kChanged when the source ends early, or an errno.
int copyBytes(int in, int out, uint64_t size, uint64_t& done) {
    done = 0;
    bool useRange = true;
    static thread_local std::vector<char> buf;
    while (done < size) {
        // Each call asks for at most 1 GiB, so 3 GiB still to go take at least three calls.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, uint64_t(1) << 30));
        if (useRange) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (n > 0) {
                done += static_cast<uint64_t>(n);
                continue;
            }
            if (n == 0) return kChanged; // shorter than it was
            if (errno == EINTR) continue;
            // These errors mean copy_file_range cannot serve this pair; with null offsets it has
            // moved both positions by what it copied, so both are set to `done` explicitly before
            // the plain loop takes over.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
                errno == EPERM) {
                useRange = false; // file systems that cannot: plain reads and writes, from where we are
                if (::lseek(in, static_cast<off_t>(done), SEEK_SET) < 0) return errno;
                if (::lseek(out, static_cast<off_t>(done), SEEK_SET) < 0) return errno;
                continue;
            }
            return errno;
        }
        // The 256 KiB buffer belongs to the thread and survives between calls, so it is allocated
        // once per thread rather than per file.
        if (buf.empty()) buf.resize(size_t(256) << 10);
        ssize_t n = ::read(in, buf.data(), std::min(buf.size(), want));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A read that returns 0 before `size` bytes means the source is now shorter than its stat
        // said.
        if (n == 0) return kChanged;
        size_t off = 0;
        while (off < static_cast<size_t>(n)) {
            ssize_t w = ::write(out, buf.data() + off, static_cast<size_t>(n) - off);
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            // A write that takes nothing is treated as a full disk instead of being retried
            // forever.
            if (w == 0) return ENOSPC;
            off += static_cast<size_t>(w);
        }
        done += static_cast<uint64_t>(n);
    }
    return 0;
}

} // namespace

// Our negative codes get fixed texts, 0 an empty string, and any other value is taken as an errno
// for strerror.
std::string errorText(int err) {
    switch (err) {
    case 0: return "";
    case kNotRegular: return "Not a regular file";
    case kChanged: return "The file changed while it was copied";
    case kSameFile: return "Source and target are the same file";
    case kBadName: return "Not a valid file name";
    default: return std::strerror(err);
    }
}

bool fileState(const std::string& path, FileState& out, bool noFollow) {
    struct stat st;
    if ((noFollow ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0) return false;
    out = stateOf(st);
    return true;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // Links are followed on both paths; if either cannot be examined the answer is false, not an
    // error.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool validName(const std::string& name) {
    // A name must be one path component: "a/b" is refused, ".hidden" is accepted.
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

int renameNoReplace(const std::string& from, const std::string& to) {
    return renameAtNoReplace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

int renameInFolder(const std::string& folder, const std::string& oldName, const std::string& newName) {
    if (!validName(oldName) || !validName(newName)) return kBadName;
    // Both renames go relative to this one descriptor, so they stay in the same folder even if its
    // path changes meanwhile.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return errno;
    int e = renameAtNoReplace(dir.get(), oldName.c_str(), dir.get(), newName.c_str());
    // Any result but EEXIST, success included, is final, and an unchanged name that exists is no
    // case change.
    if (e != EEXIST || oldName == newName) return e;
    // The new name exists: only a case change of the same file on a file
    // system blind to case may go on, through a name of its own.
    struct stat so, sn;
    // The detour is taken only when both names reach one inode with a single link, the same entry
    // seen under two spellings; a separate hard link under the new name has two links and stays
    // EEXIST.
    if (::fstatat(dir.get(), oldName.c_str(), &so, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(dir.get(), newName.c_str(), &sn, AT_SYMLINK_NOFOLLOW) != 0 || so.st_dev != sn.st_dev ||
        so.st_ino != sn.st_ino || so.st_nlink != 1)
        return EEXIST;
    const std::string tmp = tempName(oldName);
    if (int t = renameAtNoReplace(dir.get(), oldName.c_str(), dir.get(), tmp.c_str())) return t;
    int r = renameAtNoReplace(dir.get(), tmp.c_str(), dir.get(), newName.c_str());
    // When the second step fails, the file goes back to its old name instead of staying under the
    // hidden one.
    if (r != 0) renameAtNoReplace(dir.get(), tmp.c_str(), dir.get(), oldName.c_str());
    return r;
}

CopyResult copyToNew(const std::string& src, Folder& folder, const std::string& name, bool sync) {
    CopyResult r;
    if (!validName(name)) {
        r.err = kBadName;
        return r;
    }
    if (!folder.ok()) {
        // A folder that failed to open reports its own errno; EBADF only when none was recorded.
        r.err = folder.openError() ? folder.openError() : EBADF;
        return r;
    }
    const int dir = folder.fd();
    // Without blocking: a pipe named like a file must not hang the copy.
    Fd in(::open(src.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0) {
        r.err = errno;
        return r;
    }
    struct stat st;
    if (::fstat(in.get(), &st) != 0) {
        r.err = errno;
        return r;
    }
    // Checked on the open descriptor, not the path, so the file tested is the one that gets read.
    if (!S_ISREG(st.st_mode)) {
        r.err = kNotRegular;
        return r;
    }
    r.source = stateOf(st);
    // An unnamed file needs no cleaning up and gets its name by one link,
    // which never replaces; a named temporary file where that is missing.
    std::string tmp;
    // When the file system refuses an unnamed file, up to 20 hidden names are tried, and only
    // EEXIST leads to another try.
    Fd out(::openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        for (int i = 0; i < 20 && out.get() < 0; ++i) {
            tmp = tempName(name);
            out.reset(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
            if (out.get() < 0 && errno != EEXIST) break;
        }
        if (out.get() < 0) {
            r.err = errno;
            return r;
        }
    }
    // Every later failure goes through fail, which closes the copy and unlinks a named temporary;
    // an unnamed file simply vanishes when closed.
    auto fail = [&](int e) {
        out.reset();
        if (!tmp.empty()) ::unlinkat(dir, tmp.c_str(), 0);
        r.err = e;
        return r;
    };
    uint64_t done = 0;
    if (int e = copyBytes(in.get(), out.get(), r.source.size, done)) return fail(e);
    r.bytes = done;
    // Owner first: a change of owner clears the set-id bits the mode then restores.
    if (::fchown(out.get(), st.st_uid, st.st_gid) != 0) { /* not ours to give away: keep ours */ }
    // Masking with 07777 keeps the permission, sticky and set-id bits and drops the file type
    // bits.
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) return fail(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0) return fail(errno);
    if (sync && ::fsync(out.get()) != 0) return fail(errno);
    struct stat after;
    if (::fstat(in.get(), &after) != 0) return fail(errno);
    // A different size or mtime after the copy means the source was written meanwhile, so the copy
    // is dropped instead of standing for it.
    if (stateOf(after).size != r.source.size || stateOf(after).mtimeNs != r.source.mtimeNs) return fail(kChanged);
    struct stat made;
    if (::fstat(out.get(), &made) != 0) return fail(errno);
    if (static_cast<uint64_t>(made.st_size) != r.source.size) return fail(kChanged);
    r.copy = {static_cast<uint64_t>(made.st_dev), static_cast<uint64_t>(made.st_ino)};
    int placed;
    if (tmp.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(out.get());
        placed = ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        if (placed != 0 && placed != EEXIST) {
            // No /proc: the same link through the descriptor, where allowed.
            placed = ::linkat(out.get(), "", dir, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        }
        // EEXIST from either linkat ends here, so an existing name is never replaced.
        if (placed != 0) return fail(placed);
        // close can report a delayed write error, so the copy is only kept once it has closed
        // cleanly.
        if (::close(out.release()) != 0) {
            int e = errno;
            ::unlinkat(dir, name.c_str(), 0); // ours, just linked, not proven
            r.err = e;
            return r;
        }
    } else {
        if (::close(out.release()) != 0) return fail(errno);
        placed = renameAtNoReplace(dir, tmp.c_str(), dir, name.c_str());
        if (placed != 0) return fail(placed);
    }
    // The file's own fsync does not cover its new name; syncing the folder makes the entry durable
    // too.
    if (sync && ::fsync(dir) != 0) {
        r.err = errno; // the copy is in place but not proven on disk
        return r;
    }
    return r;
}

CopyResult copyToNew(const std::string& src, const std::string& folder, const std::string& name, bool sync) {
    Folder f(folder);
    return copyToNew(src, f, name, sync);
}

void startWriteOut(int fd, uint64_t offset, uint64_t length) {
    // Only EINTR is retried; any other error is ignored, since the call is a hint.
    while (::sync_file_range(fd, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE) != 0 && errno == EINTR) {
    }
}

int holdFile(const std::string& path) { return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }

Folder::Folder(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) err_ = errno;
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

int Folder::syncAll() {
    // syncfs flushes the whole file system that holds the folder, not just this folder.
    if (fd_ < 0) return err_ ? err_ : EBADF;
    return ::syncfs(fd_) == 0 ? 0 : errno;
}

int removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return 0;
    return errno;
}

int makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    return errno;
}

} // namespace dr::xfer
