#pragma once
// The one way files of ours are replaced: the bytes go to a new temporary file
// beside the target (created exclusively, never through a link), and a rename
// puts it in place, so a reader sees the old file or the new one, never half
// of one. A target that is a symbolic link is written through to its real
// file. Without a commit, or when any step fails, the temporary file is
// removed and the target stays as it was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dr {

class AtomicFile {
public:
    AtomicFile();
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    struct Options {
        bool sync = false; // fdatasync before the rename (server copies, backups)
        int mode = -1;     // permission bits; -1 keeps the replaced file's, else the usual ones
        // A link at the target is replaced by the new file, and what it points
        // to is left alone: for files of ours in folders others can write to,
        // where a planted link must not redirect the write.
        bool replaceLink = false;
    };

    bool open(const std::string& target) { return open(target, Options{}); }
    bool open(const std::string& target, Options options);
    void write(std::string_view data); // buffered; a failure shows in commit()
    bool commit();                     // true when the target now holds what was written
    void abandon();                    // drops what was written; the target stays

    const std::string& error() const { return error_; } // "what: system error text"
    int errorNumber() const { return errno_; }
    const std::string& target() const { return target_; } // the real file written

private:
    class WriteBehind;
    class Release;
    bool flush();
    bool put(std::string_view data);
    void fail(const char* what, int err);
    std::string target_, temp_, buf_, error_;
    Options options_;
    int fd_ = -1;
    int errno_ = 0;
    uint64_t written_ = 0, handed_ = 0; // bytes written; bytes whose write-out was started
    std::unique_ptr<WriteBehind> behind_;
    std::unique_ptr<Release> released_; // the large file this one replaced
};

// Writes content as the whole new file at path. `why` gets the reason of a failure.
bool writeFileAtomic(const std::string& path, std::string_view content, std::string* why = nullptr,
                     AtomicFile::Options options = {});

// write(2) until all of data is written, retrying after signals. False on an
// error (errno tells) or when nothing more can be written.
bool writeAll(int fd, std::string_view data);

// Where a temporary file for target lives and how it is named, so that a
// later write can remove leftovers of a process that was killed mid-write.
bool isAtomicTempOf(std::string_view target, std::string_view candidateName);

} // namespace dr
