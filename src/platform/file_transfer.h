#pragma once
// Moving, copying and removing users' files so that no byte is lost: nothing
// is ever replaced (every rename and link refuses an existing target), a
// copy is written to a new file in the target's folder and given its name
// only when whole, and files are told apart by device and inode, never by
// name. Results are errno numbers (0 = success); errorText gives the reason.
#include <cstdint>
#include <string>

namespace dr::xfer {

// Failures of our own, beside the system's errno numbers.
constexpr int kNotRegular = -1;   // a folder, device, pipe or socket
constexpr int kChanged = -2;      // the source changed while it was copied
constexpr int kSameFile = -3;     // source and target are one file
constexpr int kBadName = -4;      // empty, ".", "..", or holding '/' or NUL

std::string errorText(int err);

struct FileId {
    uint64_t dev = 0, ino = 0;
    bool valid() const { return dev != 0 || ino != 0; }
    bool operator==(const FileId&) const = default;
};

// The state of a file as a copy saw it: a source is removed only while it
// still is this.
struct FileState {
    FileId id;
    bool isDir = false, isRegular = false, isLink = false;
    uint64_t size = 0;
    int64_t mtimeNs = 0;
};

// lstat (noFollow) or stat of a path; false when it cannot be examined.
bool fileState(const std::string& path, FileState& out, bool noFollow = true);
bool isFolder(const std::string& path);
// Whether two paths name one file (links followed, device and inode).
bool sameFile(const std::string& a, const std::string& b);

// A name that can stand alone in a folder.
bool validName(const std::string& name);

// Renames without replacing: EEXIST when `to` exists, EXDEV across file
// systems (or mounts). Where the file system cannot refuse a replacement in
// the rename itself, a hard link and an unlink do it.
int renameNoReplace(const std::string& from, const std::string& to);

// Renames oldName to newName inside folder, relative to the folder (the
// working folder is not touched), without replacing. A new name that differs
// only in case and that the file system takes for the same file goes through
// a temporary name.
int renameInFolder(const std::string& folder, const std::string& oldName, const std::string& newName);

// A folder held open: copies into it use one handle, and one sync of its
// file system at the end of a batch reports every write error since it was
// opened.
class Folder {
public:
    explicit Folder(const std::string& path);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    bool ok() const { return fd_ >= 0; }
    int openError() const { return err_; }
    int fd() const { return fd_; }
    int syncAll();  // syncfs
private:
    int fd_ = -1;
    int err_ = 0;
};

// Copies the regular file src into the folder as the new file name: an
// unnamed (or, where the file system has none, a hidden temporary) file gets
// the bytes, the mode, the owner (where allowed) and the times, is synced
// when `sync`, and is then linked or renamed to name without replacing
// (EEXIST when name exists). On any failure nothing is left behind.
struct CopyResult {
    int err = 0;
    FileState source;  // the source as copied
    FileId copy;       // the new file
    uint64_t bytes = 0;
};
CopyResult copyToNew(const std::string& src, Folder& folder, const std::string& name, bool sync);
CopyResult copyToNew(const std::string& src, const std::string& folder, const std::string& name, bool sync);

// Asks the system to start writing [offset, offset + length) of an open
// file out to its disk, without waiting for the writes to end. Only a hint:
// nothing fails, and a sync is still what makes the bytes durable.
void startWriteOut(int fd, uint64_t offset, uint64_t length);

// A handle that keeps the file at path (a link itself, not followed) from
// being freed, even once it is replaced or removed, until it is closed;
// -1 when there is none. It reads nothing: a device is not opened.
int holdFile(const std::string& path);

// Removes a file, never a folder.
int removeFile(const std::string& path);

// Creates one folder (no missing levels above it); EEXIST when the name is taken.
int makeFolder(const std::string& path);

} // namespace dr::xfer
