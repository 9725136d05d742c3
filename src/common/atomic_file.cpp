#include "common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/file_transfer.h"

namespace dr {

namespace {

constexpr size_t kWriteChunk = size_t(1) << 20;
// A large file is handed to the disk in steps of this many bytes as it is
// written (see WriteBehind).
constexpr uint64_t kWriteBehindStep = uint64_t(8) << 20;
constexpr std::string_view kTempMark = ".drtmp.";

std::atomic<unsigned> tempCounter{0};

std::string folderOf(const std::string& path) {
    size_t s = path.rfind('/');
    if (s == std::string::npos) return ".";
    return s == 0 ? "/" : path.substr(0, s);
}

std::string nameOf(const std::string& path) {
    size_t s = path.rfind('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

// ".<name>.drtmp.<pid>.<n>": the pid tells whether the writer is still alive.
std::string tempName(const std::string& name) {
    return "." + name + std::string(kTempMark) + std::to_string(::getpid()) + "." +
           std::to_string(tempCounter.fetch_add(1));
}

long writerPid(std::string_view target, std::string_view candidate) {
    std::string prefix = "." + std::string(target) + std::string(kTempMark);
    if (candidate.size() <= prefix.size() || candidate.substr(0, prefix.size()) != prefix) return -1;
    std::string_view rest = candidate.substr(prefix.size());
    size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos) return -1;
    long pid = 0;
    for (char c : rest.substr(0, dot)) {
        if (c < '0' || c > '9' || pid > 100000000) return -1;
        pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dot + 1))
        if (c < '0' || c > '9') return -1;
    return pid;
}

// Removes temporary files of this target left by writers that no longer run.
void removeLeftovers(const std::string& folder, const std::string& name) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        long pid = writerPid(name, e->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

// The file a write to path lands in: a link is followed to its real file.
std::string realTarget(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string r = real;
            std::free(real);
            return r;
        }
        // A dangling link: write where it points.
        std::string to(size_t(PATH_MAX), '\0');
        ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n > 0) {
            to.resize(size_t(n));
            if (to[0] == '/') return to;
            std::string f = folderOf(path);
            return (f == "/" ? std::string() : f) + "/" + to;
        }
    }
    return path;
}

} // namespace

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t w = ::write(fd, data.data(), data.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(w));
    }
    return true;
}

bool isAtomicTempOf(std::string_view target, std::string_view candidateName) {
    return writerPid(target, candidateName) > 0;
}

// Starts the write-out of what a large file has written so far, on a thread
// of its own. Some file systems (ext4) write a new file out before a rename
// puts it over an older one; started early, that write-out runs beside the
// writing instead of holding up the rename, and a wait for the disk is this
// thread's.
class AtomicFile::WriteBehind {
public:
    explicit WriteBehind(int fd) : fd_(fd), thread_([this] { run(); }) {}
    // What was handed and not started yet is left to the rename or the sync.
    ~WriteBehind() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    void upTo(uint64_t end) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            end_ = end;
        }
        cv_.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || end_ > started_; });
            if (stop_) return;
            const uint64_t from = started_, to = end_;
            started_ = to;
            lock.unlock();
            xfer::startWriteOut(fd_, from, to - from);
            lock.lock();
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable cv_;
    uint64_t end_ = 0, started_ = 0;
    bool stop_ = false;
    std::thread thread_; // last: it starts once the rest is in place
};

// Lets go of the file a large one replaced on a thread of its own: the last
// reference to it drops its pages and frees its blocks, a tenth of a second
// for a list of 180 MB, beside whatever the program does next.
class AtomicFile::Release {
public:
    explicit Release(int fd) : thread_([fd] { ::close(fd); }) {}
    ~Release() { thread_.join(); }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

private:
    std::thread thread_;
};

AtomicFile::AtomicFile() = default;
AtomicFile::~AtomicFile() { abandon(); }

// Writes data to the file and hands each large step of it to the disk.
bool AtomicFile::put(std::string_view data) {
    if (!writeAll(fd_, data)) return false;
    written_ += data.size();
    if (written_ - handed_ >= kWriteBehindStep) {
        handed_ = written_;
        try {
            if (!behind_) behind_ = std::make_unique<WriteBehind>(fd_);
            behind_->upTo(written_);
        } catch (const std::system_error&) {
            // No thread to spare: the rename writes it all out.
        }
    }
    return true;
}

void AtomicFile::fail(const char* what, int err) {
    if (error_.empty()) {
        errno_ = err;
        error_ = std::string(what) + ": " + std::strerror(err);
    }
}

void AtomicFile::abandon() {
    behind_.reset();
    released_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
    }
    buf_.clear();
}

bool AtomicFile::open(const std::string& target, Options options) {
    abandon();
    options_ = options;
    target_ = options.replaceLink ? target : realTarget(target);
    error_.clear();
    errno_ = 0;
    written_ = handed_ = 0;
    const std::string folder = folderOf(target_), name = nameOf(target_);
    removeLeftovers(folder, name);
    for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
        temp_ = (folder == "/" ? std::string() : folder) + "/" + tempName(name);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        fail("cannot create a file in the folder", errno);
        return false;
    }
    // Keep the permissions of the file being replaced, else the usual ones.
    struct stat st;
    mode_t mode;
    if (options.mode >= 0) {
        mode = mode_t(options.mode) & 0777;
    } else if ((options.replaceLink ? ::lstat(target_.c_str(), &st) : ::stat(target_.c_str(), &st)) == 0 &&
               !S_ISLNK(st.st_mode)) {
        mode = st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    return true;
}

bool AtomicFile::flush() {
    if (!buf_.empty() && !put(buf_)) fail("write failed", errno);
    buf_.clear();
    return error_.empty();
}

void AtomicFile::write(std::string_view data) {
    if (fd_ < 0 || !error_.empty()) return;
    if (buf_.capacity() < kWriteChunk) buf_.reserve(kWriteChunk + 4096);
    if (data.size() >= kWriteChunk) {
        flush();
        if (error_.empty() && !put(data)) fail("write failed", errno);
        return;
    }
    buf_.append(data);
    if (buf_.size() >= kWriteChunk) flush();
}

bool AtomicFile::commit() {
    if (fd_ < 0) {
        if (error_.empty()) error_ = "not open";
        return false;
    }
    bool ok = flush();
    behind_.reset();
    if (ok && options_.sync && ::fdatasync(fd_) != 0) {
        fail("sync failed", errno);
        ok = false;
    }
    if (::close(fd_) != 0) {
        fail("close failed", errno);
        ok = false;
    }
    fd_ = -1;
    // A large file most likely replaces a large one: held here, it is let go of later.
    const int old = ok && written_ >= kWriteBehindStep ? xfer::holdFile(target_) : -1;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        fail("cannot replace the file", errno);
        ok = false;
    }
    if (!ok) ::unlink(temp_.c_str());
    if (old >= 0) {
        try {
            released_ = std::make_unique<Release>(old);
        } catch (const std::system_error&) {
            ::close(old);
        }
    }
    return ok;
}

bool writeFileAtomic(const std::string& path, std::string_view content, std::string* why,
                     AtomicFile::Options options) {
    AtomicFile f;
    bool ok = f.open(path, options);
    if (ok) {
        f.write(content);
        ok = f.commit();
    }
    if (!ok && why) *why = f.error();
    return ok;
}

} // namespace dr
