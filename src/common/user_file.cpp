/*
 * Reads a user's regular file through one descriptor whose size is fixed at open. open checks the
 * path with stat, opens without blocking, then checks the descriptor again with fstat. read walks
 * forward from pos_, while readAt reads at any offset without moving it. readUserFile combines
 * open and read to load a whole file up to a byte limit.
 */
#include "common/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dr {

UserFile::~UserFile() { close(); }

void UserFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = pos_ = 0;
}

bool UserFile::open(const std::string& path, std::string* why) {
    // Reopening releases any earlier descriptor first, so one object never holds two.
    close();
    auto fail = [why](const char* text) {
        if (why) *why = text ? text : std::strerror(errno);
        return false;
    };
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return fail(nullptr);
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(nullptr);
    // The name may have been replaced between the two looks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    // Seconds times 10^9 plus the nanosecond part, e.g. 2 s and 5 ns give 2000000005.
    mtimeNs_ = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

int64_t UserFile::read(void* p, size_t n) {
    if (fd_ < 0) return -1;
    if (pos_ >= size_) return 0;
    // Clamped to the size at open, so bytes appended later are never returned.
    if (n > size_ - pos_) n = static_cast<size_t>(size_ - pos_);
    for (;;) {
        ssize_t r = ::read(fd_, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r > 0) pos_ += static_cast<uint64_t>(r);
        return r;
    }
}

bool UserFile::readAt(uint64_t offset, void* p, size_t n) {
    if (fd_ < 0 || offset > size_ || n > size_ - offset) return false;
    auto* b = static_cast<char*>(p);
    while (n > 0) {
        ssize_t r = ::pread(fd_, b, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        b += r;
        offset += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
    return true;
}

std::optional<std::string> readUserFile(const std::string& path, uint64_t maxBytes) {
    UserFile f;
    if (!f.open(path) || f.size() > maxBytes) return std::nullopt;
    std::string all(static_cast<size_t>(f.size()), '\0');
    size_t got = 0;
    while (got < all.size()) {
        int64_t r = f.read(all.data() + got, all.size() - got);
        if (r < 0) return std::nullopt;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    // A file that shrank after open makes read return 0 early, so the text is cut to the bytes
    // actually got.
    all.resize(got);
    return all;
}

} // namespace dr
