/*
 * Carries out deletes, moves and copies so that a file is removed only once a copy of it exists
 * somewhere. deleteWithBackup and place run the checks, keep parks an old file in the
 * deleted-files folder, place renames or hands over to copyAcross, and removeSource removes an
 * original only after confirming it is unchanged since its copy. In batch mode, copies across file
 * systems wait in pending_. They are synced and settled together in finish, which runs when the
 * waiting count or bytes reach the limits and again on destruction. Shared state across calls is
 * the next suffix per name, the ids of files this object wrote, and open folder handles.
 */
#include "dirroll/fileops/safe_files.h"

#include <cerrno>

#include "common/log.h"
#include "common/text.h"
#include "dirroll/core/startup.h"

namespace dr::roll {

namespace {
// A batch settles after this many waiting copies or bytes: each settling is
// one sync of the file system, which costs about as much as a few thousand
// small copies.
constexpr size_t kBatchFiles = 16384;
// 256 << 20 is 268,435,456 bytes, that is 256 MiB of waiting copies.
constexpr uint64_t kBatchBytes = uint64_t(256) << 20;
// Upper bound on the suffix numbers tried for one name before giving up.
constexpr unsigned kMaxSuffix = 1000000;

FileOutcome failed(int err, const std::string& what = "") {
    FileOutcome o;
    o.kind = FileOutcome::Failed;
    o.err = err;
    // With a context the reason reads "<what>: <error text>", otherwise the error text alone.
    o.reason = what.empty() ? xfer::errorText(err) : what + ": " + xfer::errorText(err);
    return o;
}

// Used after a step that already left something behind: the failure still carries the kept backup
// and the target, so the caller can tell where the files are.
FileOutcome failedKeeping(const FileOutcome& before, int err, const std::string& what = "") {
    FileOutcome o = failed(err, what);
    o.backup = before.backup;
    o.target = before.target;
    return o;
}

// With no '/', find_last_of returns npos and npos + 1 wraps to 0, so the whole string is the name.
std::string nameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// name, name.~1~, name.~2~... shortened where a suffix would make it too long.
std::string candidate(const std::string& name, unsigned n) {
    if (n == 0) return name;
    std::string suffix = ".~" + std::to_string(n) + "~";
    // A 254-character name with n = 1: ".~1~" is 4 characters and 258 > 255, so the name is cut to
    // 251 characters and the result is exactly 255.
    std::string base = name.size() + suffix.size() > 255 ? name.substr(0, 255 - suffix.size()) : name;
    return base + suffix;
}
} // namespace

// Non-positive err values, xfer's own numbers included, give 0.
int ErrorNumber(const FileOutcome& o) { return o.err > 0 ? o.err : 0; }

SafeFiles::SafeFiles(bool batch, Settled settled)
    : batch_(batch), settled_(std::move(settled)), deleted_(DeletedFolderPath()) {}

SafeFiles::~SafeFiles() { finish(); }

bool SafeFiles::ensureDeletedFolder(FileOutcome& o) {
    // Success is cached; after a failure, each later call tries to create the folder again.
    if (!deletedReady_) deletedReady_ = CreateDeletedFolder();
    // When errno is 0, ENOENT is used so the failure never carries err 0.
    if (!deletedReady_) o = failed(errno ? errno : ENOENT, "the deleted-files folder " + deleted_ + " cannot be made");
    return deletedReady_;
}

xfer::Folder& SafeFiles::folderHandle(const std::string& folder) {
    // operator[] inserts an empty pointer on first use; the opened handle then lives until finish
    // clears folders_.
    auto& f = folders_[folder];
    if (!f) f = std::make_unique<xfer::Folder>(folder);
    return *f;
}

FileOutcome SafeFiles::removeSource(Op, const std::string& source, const xfer::FileState& state, FileOutcome o) {
    xfer::FileState now;
    // The original must still exist with the same id, size and modification time as when it was
    // copied; otherwise it may hold bytes the copy lacks, so both stay and the outcome fails with
    // xfer::kChanged.
    if (!xfer::fileState(source, now, true) || now.id != state.id || now.size != state.size ||
        now.mtimeNs != state.mtimeNs)
        return failedKeeping(o, xfer::kChanged, "the original changed after it was copied; both are kept");
    if (int rc = xfer::removeFile(source))
        return failedKeeping(o, rc, "copied, but the original could not be removed");
    o.kind = FileOutcome::Done;
    return o;
}

// Moves path into the deleted-files folder under the first free name; the
// rename itself claims the name, so two deletions never share one.
FileOutcome SafeFiles::keep(const std::string& path, bool batchable, size_t id, Op op) {
    FileOutcome o;
    if (!ensureDeletedFolder(o)) return o;
    xfer::FileState st;
    if (!xfer::fileState(path, st, true)) return failed(errno);
    const std::string name = nameOf(path);
    // A reference into nextSuffix_: a second deletion of "a.txt" by this object starts at the
    // number after the one the first deletion used.
    unsigned& next = nextSuffix_[name];
    unsigned n = next;
    for (; n < kMaxSuffix; ++n) {
        const std::string dest = deleted_ + "/" + candidate(name, n);
        // renameNoReplace claims the name at once: EEXIST moves on to the next suffix, and EXDEV
        // means the deleted-files folder is on another file system.
        int rc = xfer::renameNoReplace(path, dest);
        if (rc == EEXIST) continue;
        if (rc == EXDEV) break;
        if (rc != 0) return failed(rc, "no copy could be kept in " + deleted_);
        next = n + 1;
        o.kind = FileOutcome::Done;
        o.backup = dest;
        return o;
    }
    // On another file system: a copy, proven before the file goes.
    if (!st.isRegular) return failed(xfer::kNotRegular, "no copy could be kept in " + deleted_);
    // Replaced targets come with batchable false, so their copy is synced and the target removed
    // before place writes over that name.
    const bool later = batchable && batch_;
    xfer::Folder& dir = folderHandle(deleted_);
    // Starts again from next because the rename loop stopped at its first name; the same suffix
    // sequence is used.
    for (n = next; n < kMaxSuffix; ++n) {
        const std::string cand = candidate(name, n);
        // A name seen taken costs no copy; the link at the end of the copy
        // stays the claim, so a name taken meanwhile is still refused.
        xfer::FileState taken;
        if (xfer::fileState(deleted_ + "/" + cand, taken, true)) continue;
        // !later asks for an immediate sync; cr.source records the original's state for
        // removeSource to compare against.
        xfer::CopyResult cr = xfer::copyToNew(path, dir, cand, !later);
        if (cr.err == EEXIST) continue;
        if (cr.err) return failed(cr.err, "no copy could be kept in " + deleted_);
        next = n + 1;
        o.backup = deleted_ + "/" + cand;
        if (!later) return removeSource(op, path, cr.source, o);
        o.kind = FileOutcome::Pending;
        // The source stays until finish has synced the copy; the outcome is Pending and not logged
        // yet.
        pending_.push_back({id, op, path, o.backup, deleted_, cr.source, o});
        pendingBytes_ += cr.bytes;
        return o;
    }
    return failed(EEXIST, "no free name in " + deleted_);
}

FileOutcome SafeFiles::deleteWithBackup(const std::string& path, size_t id) {
    // The current batch is settled first once it holds 16,384 copies or 256 MiB, before one more
    // is added.
    if (pending_.size() >= kBatchFiles || pendingBytes_ >= kBatchBytes) finish();
    if (path.empty() || path[0] != '/') return failed(xfer::kBadName, "not a full path");
    xfer::FileState st;
    if (!xfer::fileState(path, st, true)) return failed(errno);
    // Folders are refused; other non-regular entries can still be renamed into the deleted-files
    // folder on the same file system.
    if (st.isDir) return failed(xfer::kNotRegular);
    FileOutcome o = keep(path, true, id, Op::Delete);
    // A Pending deletion is logged in finish once it settles.
    if (o.kind == FileOutcome::Done) logKept(Op::Delete, path, o);
    return o;
}

FileOutcome SafeFiles::moveTo(const std::string& src, const std::string& folder, const std::string& name, size_t id) {
    return place(Op::Move, src, folder, name, id);
}

FileOutcome SafeFiles::copyTo(const std::string& src, const std::string& folder, const std::string& name, size_t id) {
    return place(Op::Copy, src, folder, name, id);
}

FileOutcome SafeFiles::place(Op op, const std::string& src, const std::string& folder, const std::string& name,
                             size_t id) {
    if (pending_.size() >= kBatchFiles || pendingBytes_ >= kBatchBytes) finish();
    if (src.empty() || src[0] != '/' || folder.empty() || folder[0] != '/')
        return failed(xfer::kBadName, "not a full path");
    if (!xfer::validName(name)) return failed(xfer::kBadName);
    xfer::Folder& dir = folderHandle(folder);
    if (!dir.ok()) return failed(dir.openError(), "the folder " + folder + " cannot be used");
    xfer::FileState s;
    if (!xfer::fileState(src, s, true)) return failed(errno);
    if (s.isDir) return failed(xfer::kNotRegular);
    const std::string target = JoinPath(folder, name);
    FileOutcome o;
    o.target = target;
    xfer::FileState t;
    if (xfer::fileState(target, t, true)) {
        // Same id or xfer::sameFile: moving or copying a file onto itself would lose it, so the
        // operation is refused.
        if (t.id == s.id || xfer::sameFile(src, target)) return failed(xfer::kSameFile);
        // A target this object wrote earlier is skipped rather than kept and replaced, so two
        // sources with one name do not push each other into the deleted-files folder.
        if (written_.count(t.id)) {
            o.kind = FileOutcome::Skipped;
            o.reason = "a file this command put in " + folder + " has the same name";
            return o;
        }
        if (t.isDir) return failed(EISDIR, "a folder of that name is in the way");
        // Replacing is deleting: the old file is kept first.
        FileOutcome k = keep(target, false, id, Op::Delete);
        if (k.kind != FileOutcome::Done) {
            FileOutcome f = k;
            f.reason = "the file of that name could not be kept before replacing it: " + k.reason;
            return f;
        }
        WriteLogLine("Replaced " + target + " - the old file is kept as " + k.backup, 0);
        o.backup = k.backup;
    }
    if (op == Op::Move) {
        int rc = xfer::renameNoReplace(src, target);
        if (rc == 0) {
            // A rename keeps the file's id, so s.id is what now sits at the target.
            written_.insert(s.id);
            o.kind = FileOutcome::Done;
            return o;
        }
        // Other rename errors fail but keep o.backup, since the old target may already be in the
        // deleted-files folder.
        if (rc != EXDEV) return failedKeeping(o, rc);
        if (!s.isRegular) return failedKeeping(o, xfer::kNotRegular, "cannot be moved to another file system");
    }
    return copyAcross(op, src, folder, name, id, o);
}

FileOutcome SafeFiles::copyAcross(Op op, const std::string& src, const std::string& folder, const std::string& name,
                                  size_t id, FileOutcome o) {
    const bool later = batch_;
    xfer::CopyResult cr = xfer::copyToNew(src, folderHandle(folder), name, !later);
    // copyToNew does not replace, so EEXIST means something took the name after the checks in
    // place.
    if (cr.err == EEXIST) return failedKeeping(o, EEXIST, "a file of that name appeared meanwhile");
    if (cr.err) return failedKeeping(o, cr.err);
    // Recorded even while pending, so a later source with this name in the same batch is skipped.
    written_.insert(cr.copy);
    if (later) {
        o.kind = FileOutcome::Pending;
        pending_.push_back({id, op, src, o.target, folder, cr.source, o});
        pendingBytes_ += cr.bytes;
        return o;
    }
    if (op == Op::Copy) {
        o.kind = FileOutcome::Done;
        return o;
    }
    return removeSource(op, src, cr.source, o);
}

void SafeFiles::finish() {
    std::vector<Waiting> waiting;
    // pending_ is emptied before settling, so removeSource and the callback never see these
    // entries again, and the byte count restarts at zero.
    waiting.swap(pending_);
    pendingBytes_ = 0;
    // One sync for each file system that received copies.
    std::map<std::string, int> synced;
    for (const Waiting& w : waiting)
        if (!synced.count(w.folder)) synced[w.folder] = folderHandle(w.folder).syncAll();
    // The folder handles are released after their sync; the next copy reopens them.
    folders_.clear();
    for (Waiting& w : waiting) {
        FileOutcome o = w.outcome;
        // A failed sync may have lost any copy of that file system: none of
        // their sources is removed.
        if (int rc = synced[w.folder]) o = failedKeeping(o, rc, "the copy could not be written to disk");
        else if (w.op == Op::Copy) o.kind = FileOutcome::Done;
        else o = removeSource(w.op, w.source, w.state, o);
        // Deletions that settle here are logged now; one done at once was already logged in
        // deleteWithBackup.
        if (o.kind == FileOutcome::Done && w.op == Op::Delete) logKept(w.op, w.source, o);
        // Every waiting entry reaches the callback exactly once, with its id, whatever its result.
        if (settled_) settled_(w.id, o);
    }
}

void SafeFiles::logKept(Op op, const std::string& path, const FileOutcome& o) {
    // Only deletions are logged here; moves and copies log nothing.
    if (op == Op::Delete) WriteLogLine("Deleted " + path + " - kept as " + o.backup, 0);
}

} // namespace dr::roll
