/*
 * Wraps a read-only descriptor of a regular file, with the size fixed when it is opened. readAt
 * reads with pread at explicit offsets and is clamped to that size, so no file position is kept
 * and the method is const. A move hands the descriptor over and leaves the source closed with size
 * 0. KindOf classifies a path by stat, and ReadUserFile reads a file's head through UserFile.
 */
#include "dirroll/viewers/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dr::roll {

UserFile::UserFile(UserFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)), size_(std::exchange(o.size_, 0)) {}

UserFile& UserFile::operator=(UserFile&& o) noexcept {
    // Without the self check, close() would shut the very descriptor being kept.
    if (this != &o) {
        close();
        fd_ = std::exchange(o.fd_, -1);
        size_ = std::exchange(o.size_, 0);
    }
    return *this;
}

bool UserFile::open(const std::string& path) {
    // Any earlier file is closed first, so a failed open leaves the object closed.
    close();
    if (path.empty()) return false;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st{};
    // fstat on the open descriptor checks the very file that will be read; a FIFO or device opened
    // without blocking is closed again here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void UserFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

size_t UserFile::readAt(uint64_t off, void* buf, size_t n) const {
    if (fd_ < 0 || off >= size_) return 0;
    // For example, with size 100, off 90 and n 50, n becomes 10.
    if (n > size_ - off) n = static_cast<size_t>(size_ - off);
    auto* p = static_cast<char*>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0 && errno == EINTR) continue;
        // A zero return means the end came early, for example because the file shrank.
        if (r <= 0) break; // shrunk since open, or a read error: what we have
        done += static_cast<size_t>(r);
    }
    return done;
}

PathKind KindOf(const std::string& path) {
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

bool ReadUserFile(const std::string& path, uint64_t maxBytes, std::string& out, uint64_t* wholeSize) {
    out.clear();
    UserFile f(path);
    // A failed open still sets wholeSize, to 0, since a closed UserFile reports size 0.
    if (wholeSize) *wholeSize = f.size();
    if (!f.isOpen()) return false;
    const uint64_t want = f.size() < maxBytes ? f.size() : maxBytes;
    out.resize(static_cast<size_t>(want));
    out.resize(f.readAt(0, out.data(), out.size()));
    return true;
}

} // namespace dr::roll
