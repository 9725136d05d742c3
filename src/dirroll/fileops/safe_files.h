#pragma once
// The file operations of one command, built so that no byte of a user's file
// is lost: a deleted or replaced file is first kept in the deleted-files
// folder under a name of its own; moves are renames that never replace;
// across file systems a copy is written, synced and renamed into place
// before its source is removed; a source and a target that are one file are
// left alone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file_transfer.h"

namespace dr::roll {

struct FileOutcome {
    enum Kind { Done, Pending, Failed, Skipped };
    Kind kind = Failed;
    int err = 0;          // errno, or one of xfer's own numbers
    std::string reason;   // what failed, for the user and the log
    std::string backup;   // where the deleted file, or the file it replaced, is kept
    std::string target;   // where a moved or copied file now is
};

// The number a failure shows in a message: the system's error number, 0 for ours.
int ErrorNumber(const FileOutcome& o);

class SafeFiles {
public:
    // Called when a Pending outcome settles (in finish()).
    using Settled = std::function<void(size_t id, const FileOutcome&)>;

    // batch: copies across file systems are synced together, once, before
    // their sources are removed (one sync of each file system per batch
    // instead of one per file); otherwise each copy is synced at once.
    explicit SafeFiles(bool batch, Settled settled = {});
    ~SafeFiles();
    SafeFiles(const SafeFiles&) = delete;
    SafeFiles& operator=(const SafeFiles&) = delete;

    // Moves the file into the deleted-files folder: its name, or name.~1~,
    // name.~2~... when taken. Logs "Deleted <path> - kept as <backup>".
    FileOutcome deleteWithBackup(const std::string& path, size_t id = 0);
    // Moves src into folder as name. A file of that name there is first kept
    // as a deleted file (one this run put there is skipped instead).
    FileOutcome moveTo(const std::string& src, const std::string& folder, const std::string& name, size_t id = 0);
    // The same, copying.
    FileOutcome copyTo(const std::string& src, const std::string& folder, const std::string& name, size_t id = 0);

    // Syncs the waiting copies and removes their sources; each settles.
    void finish();
    size_t pending() const { return pending_.size(); }

private:
    enum class Op { Delete, Move, Copy };
    struct Waiting {
        size_t id;
        Op op;
        std::string source, copy, folder;
        xfer::FileState state;
        FileOutcome outcome;
    };
    struct IdHash {
        size_t operator()(const xfer::FileId& f) const { return std::hash<uint64_t>()(f.ino * 1000003u ^ f.dev); }
    };

    FileOutcome keep(const std::string& path, bool batchable, size_t id, Op op);
    FileOutcome place(Op op, const std::string& src, const std::string& folder, const std::string& name, size_t id);
    FileOutcome removeSource(Op op, const std::string& source, const xfer::FileState& state, FileOutcome o);
    FileOutcome copyAcross(Op op, const std::string& src, const std::string& folder, const std::string& name,
                           size_t id, FileOutcome o);
    bool ensureDeletedFolder(FileOutcome& o);
    // The folder held open for this batch's copies (and its one sync).
    xfer::Folder& folderHandle(const std::string& folder);
    void logKept(Op op, const std::string& path, const FileOutcome& o);

    bool batch_;
    Settled settled_;
    std::string deleted_;
    bool deletedReady_ = false;
    std::unordered_map<std::string, unsigned> nextSuffix_;
    std::unordered_set<xfer::FileId, IdHash> written_;
    std::vector<Waiting> pending_;
    uint64_t pendingBytes_ = 0;
    std::map<std::string, std::unique_ptr<xfer::Folder>> folders_;
};

} // namespace dr::roll
