#pragma once
// A user's file opened for reading the way every viewer reads: regular files
// only, opened without blocking (a named pipe or a device named like a text
// never hangs or floods the window), and never more than the size seen at
// open. No memory mapping: a file truncated while mapped would kill the program.
#include <cstddef>
#include <cstdint>
#include <string>

namespace dr::roll {

class UserFile {
public:
    UserFile() = default;
    explicit UserFile(const std::string& path) { open(path); }
    ~UserFile() { close(); }
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;
    UserFile(UserFile&& o) noexcept;
    UserFile& operator=(UserFile&& o) noexcept;

    // False (nothing open) for a missing file, a folder, a pipe, a device or a socket.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The size at open; reads never go past it, even when the file grows.
    uint64_t size() const { return size_; }
    // Reads up to n bytes at off (less at the end or when the file shrank);
    // the count read.
    size_t readAt(uint64_t off, void* buf, size_t n) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// What a path names, without opening it (links followed).
enum class PathKind { Missing, Regular, Folder, Other };
PathKind KindOf(const std::string& path);

// At most maxBytes of a regular file from its start into out; false when the
// path is no readable regular file. `wholeSize` gets the file's size.
bool ReadUserFile(const std::string& path, uint64_t maxBytes, std::string& out, uint64_t* wholeSize = nullptr);

} // namespace dr::roll
