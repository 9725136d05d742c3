#pragma once
// A user's file opened for reading: regular files only, opened without
// blocking (a pipe or device is refused before anything waits on it), and
// read no further than the size it had when opened.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dr {

class UserFile {
public:
    UserFile() = default;
    ~UserFile();
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    // False (with the reason in `why` when given) for a missing or unreadable
    // file and for anything that is not a regular file.
    bool open(const std::string& path, std::string* why = nullptr);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    uint64_t size() const { return size_; }
    int64_t modifiedNanos() const { return mtimeNs_; }
    // Reads on from the last read: the bytes read, 0 at the size the file had
    // when opened, -1 on an error.
    int64_t read(void* p, size_t n);
    // Reads exactly n bytes at offset; false when the file has fewer.
    bool readAt(uint64_t offset, void* p, size_t n);

private:
    int fd_ = -1;
    uint64_t size_ = 0, pos_ = 0;
    int64_t mtimeNs_ = 0;
};

// A whole file of at most maxBytes; nullopt when it cannot be read or is larger.
std::optional<std::string> readUserFile(const std::string& path, uint64_t maxBytes);

} // namespace dr
