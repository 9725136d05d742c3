#pragma once
// A read-only view of a whole file: mapped where the system allows it, else
// read into memory. Only a regular file is opened (without blocking, so a
// pipe or device put in its place cannot hang the reader), and never more
// than the size it had when opened. A file cut shorter while it is mapped
// reads as zeros past its new end instead of ending the process.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dr {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // How the reader goes through a mapped file: front to back once, or
    // here and there (the system's usual read-ahead).
    enum class Access { Sequential, AnyOrder };
    // False (errno set) when the file cannot be opened or read, or is no
    // regular file. An empty file is open with size() 0.
    bool open(const std::string& path, Access access = Access::Sequential);
    // The same with the copy into memory only (tests, and files that must
    // not change under the reader).
    bool openRead(const std::string& path);

    const char* data() const { return data_; }
    size_t size() const { return size_; }
    bool mapped() const { return map_ != nullptr; }
    // The reader is done with [b, e): its memory goes back to the system
    // (a mapped range stays readable, read again from the file if touched).
    void release(const char* b, const char* e);

private:
    bool openImpl(const std::string& path, bool allowMap, Access access);
    void reset();

    void* map_ = nullptr;
    size_t mapLen_ = 0;
    int slot_ = -1;
    std::vector<char> copy_;
    const char* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace dr
