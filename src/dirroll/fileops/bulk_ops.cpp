/*
 * Copies, moves or deletes the tagged rows of the main list, one file at a time, through
 * SafeFiles. Each public command reads the tagged rows with taggedItems, asks for a target folder
 * or a confirmation, then calls runLoop. runLoop walks the items while a ListWatch listens on the
 * list, and it records each outcome into the counts and a per-item gone flag. After the loop, rows
 * whose files left their place are removed: by row number when the list stayed still, by path when
 * it did not. showSummary then puts one text in the status bar, the log and a message box.
 */
#include "dirroll/fileops/bulk_ops.h"

#include <unordered_set>
#include <vector>

#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/listing.h"
#include "dirroll/fileops/safe_files.h"
#include "dirroll/fileops/tags.h"

namespace dr::roll {

namespace {

enum class Verb { Copy, Move, Delete };

// row is the list index when the tags were read; path and name are kept with it so the loop does
// not have to read the list again for them.
struct Item {
    size_t row;
    std::string path, name;
};

// Collects the tagged rows in row order; no tags gives an empty vector.
std::vector<Item> taggedItems(const FileList& f) {
    std::vector<Item> items;
    for (size_t i = 0; i < f.size(); ++i)
        if (f.tagged(i)) items.push_back({i, RowFullPath(f, i), f.text(i, Filename)});
    return items;
}

// Notices any change of the rows while a loop runs: a sort, a clear, a
// refresh or a tag would make the row numbers the loop holds mean other files.
class ListWatch : public FileListListener {
public:
    // The watch registers itself on construction and unregisters on destruction, so it must not
    // outlive the list; copying is deleted so a registration is never removed twice.
    explicit ListWatch(FileList& f) : f_(f) { f_.addListener(this); }
    ~ListWatch() override { f_.removeListener(this); }
    ListWatch(const ListWatch&) = delete;
    ListWatch& operator=(const ListWatch&) = delete;
    bool changed = false;
    void rowsReset() override { changed = true; }
    void rowsAppended(size_t, size_t) override { changed = true; }
    void rowsChanged(size_t, size_t) override { changed = true; }
    void rowsRemoved(size_t, size_t) override { changed = true; }
    void rowsReordered() override { changed = true; }

private:
    FileList& f_;
};

// Used after a failure to tell whether the file has really left its place.
bool present(const std::string& path) {
    xfer::FileState st;
    return xfer::fileState(path, st, true);
}

// Strips trailing slashes but keeps a lone root: "/mnt/a//" becomes "/mnt/a", and "/" stays "/".
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

const char* verbText(Verb v) { return v == Verb::Copy ? "copy" : v == Verb::Move ? "move" : "delete"; }

// record is also handed to SafeFiles, so an outcome first returned as Pending can be counted later
// through the same lambda, up to files.finish().
BulkCounts runLoop(MainModel& m, const std::vector<Item>& items, Verb verb, const std::string& folder) {
    BulkCounts c;
    c.total = items.size();
    // One flag per item index rather than per row, so the flags stay meaningful even when the rows
    // change.
    std::vector<char> gone(items.size(), 0); // the file is no longer where its row says
    auto record = [&](size_t id, const FileOutcome& o) {
        const Item& it = items[id];
        switch (o.kind) {
        case FileOutcome::Done:
            ++c.done;
            if (verb != Verb::Copy) gone[id] = 1;
            break;
        case FileOutcome::Skipped:
            ++c.skipped;
            WriteLogLine(std::string("Did not ") + verbText(verb) + " " + it.path + ": " + o.reason, 0);
            break;
        case FileOutcome::Failed:
        case FileOutcome::Pending:
            ++c.failed;
            WriteLogLine(std::string("Could not ") + verbText(verb) + " " + it.path + ": " + o.reason, 0);
            // A failed move or delete still drops its row when an absolute path no longer exists,
            // so that the list does not keep a row for a missing file.
            if (verb != Verb::Copy && !it.path.empty() && it.path[0] == '/' && !present(it.path)) gone[id] = 1;
            break;
        }
    };

    Host& h = host();
    // Clears any earlier Halt so it does not stop this run at once.
    m.setHalt(false);
    h.setBusy(true);
    m.showProgress(true);
    bool changedUnder = false;
    {
        ListWatch watch(m.files);
        SafeFiles files(true, record);
        const size_t n = items.size();
        for (size_t k = 0; k < n; ++k) {
            // Deleting visits the rows from the last, copying and moving from the first.
            const size_t id = verb == Verb::Delete ? n - 1 - k : k;
            const Item& it = items[id];
            if (m.halted()) {
                c.halted = true;
                break;
            }
            switch (verb) {
            case Verb::Copy: m.setStatus(3, "Copying " + it.name + " to " + folder); break;
            case Verb::Move: m.setStatus(3, "Moving file: '" + it.name + "' to " + folder); break;
            case Verb::Delete: m.setStatus(3, "Deleting " + it.path); break;
            }
            // n is never zero inside the loop; with n = 4 and k = 1 the bar shows 25.
            m.setProgress(static_cast<int>(k * 100 / n));
            // pump lets events run, so a Halt or a change to the list can happen here; the two
            // checks after it catch both before any file is touched.
            pump(m);
            if (m.halted()) {
                c.halted = true;
                break;
            }
            if (watch.changed) {
                c.listChanged = true;
                break;
            }
            FileOutcome o;
            switch (verb) {
            case Verb::Copy: o = files.copyTo(it.path, folder, it.name, id); break;
            case Verb::Move: o = files.moveTo(it.path, folder, it.name, id); break;
            case Verb::Delete: o = files.deleteWithBackup(it.path, id); break;
            }
            // Pending outcomes are left to SafeFiles to report through record.
            if (o.kind != FileOutcome::Pending) record(id, o);
        }
        // finish runs before changedUnder is read, so outcomes it still reports are counted and
        // set their gone flags.
        files.finish();
        changedUnder = watch.changed;
    }

    if (verb != Verb::Copy) {
        if (!changedUnder) {
            // Maps gone items to the current rows; the size test skips any row number past the end
            // of the list.
            std::vector<char> rowGone(m.files.size(), 0);
            for (size_t id = 0; id < items.size(); ++id)
                if (gone[id] && items[id].row < rowGone.size()) rowGone[items[id].row] = 1;
            RemoveRowsWhere(m, [&](size_t i) { return rowGone[i] != 0; });
        } else {
            // Row numbers mean other files now: go by path, and only where the file is gone.
            std::unordered_set<std::string> paths;
            for (size_t id = 0; id < items.size(); ++id)
                if (gone[id]) paths.insert(items[id].path);
            const FileList& f = m.files;
            RemoveRowsWhere(m, [&](size_t i) {
                // Returns at once when nothing is gone, which avoids building a path for every
                // row.
                if (paths.empty()) return false;
                std::string p = RowFullPath(f, i);
                return paths.count(p) && !present(p);
            });
        }
    }
    h.setBusy(false);
    m.showProgress(false);
    UpdateFileStatus(m);
    return c;
}

void showSummary(MainModel& m, const std::string& pastVerb, const std::string& title, const BulkCounts& c) {
    const std::string text = BulkSummaryText(pastVerb, c);
    m.setStatus(3, FlattenLineBreaks(text));
    WriteLogLine(FlattenLineBreaks(text), 0);
    // Any failure, skip, Halt or list change turns the icon into a warning.
    const bool clean = c.failed == 0 && c.skipped == 0 && !c.halted && !c.listChanged;
    host().message(text, title, Buttons::OK, clean ? Icon::Information : Icon::Exclamation);
}

const char* const kNoTagged = "No tagged files - click the checkbox next the the file to 'tag' a file";

} // namespace

// For "Deleted" with total 5, done 3, skipped 2 and halted set, the text is "Deleted 3 of 5 files;
// 2 skipped (…) — see the log", followed by a line break and "Halted by the user."
std::string BulkSummaryText(const std::string& pastVerb, const BulkCounts& c) {
    std::string t = pastVerb + " " + GroupDigits(c.done, true) + " of " + GroupDigits(c.total, true) + " files";
    if (c.failed) t += "; " + GroupDigits(c.failed, true) + " failed";
    if (c.skipped) t += "; " + GroupDigits(c.skipped, true) + " skipped (a file this command wrote has that name)";
    if (c.failed || c.skipped) t += " \xE2\x80\x94 see the log";
    if (c.halted) t += "\r\nHalted by the user.";
    if (c.listChanged) t += "\r\nStopped because the list changed.";
    return t;
}

namespace {
// The tagged rows and the folder the user picks for them; nothing when there
// are no tags (the user is told) or the picker is cancelled.
std::optional<std::string> pickTargetFolder(const std::vector<Item>& items, const std::string& caption) {
    if (items.empty()) {
        host().message(kNoTagged);
        return std::nullopt;
    }
    std::optional<std::string> folder = host().pickFolder(caption, "");
    // An empty pick is treated like a cancel.
    if (!folder || folder->empty()) return std::nullopt;
    return folder;
}
} // namespace

BulkCounts CopyTaggedFiles(MainModel& m) {
    const std::vector<Item> items = taggedItems(m.files);
    const std::optional<std::string> folder = pickTargetFolder(items, "Copying Files to..");
    // Nothing tagged or a cancelled picker returns all-zero counts, and no summary is shown.
    if (!folder) return {};
    BulkCounts c = runLoop(m, items, Verb::Copy, withoutTrailingSlash(*folder));
    showSummary(m, "Copied", "Copying Files", c);
    return c;
}

BulkCounts MoveTaggedFiles(MainModel& m) {
    const std::vector<Item> items = taggedItems(m.files);
    const std::optional<std::string> folder = pickTargetFolder(items, "Moving Files to..");
    if (!folder) return {};
    Answer a = host().message("Are you sure you want to move " + std::to_string(items.size()) + " files\r\nto the folder " +
                                  *folder,
                              "Moving All Tagged Files", Buttons::YesNo, Icon::Question, 1);
    if (a != Answer::Yes) return {};
    BulkCounts c = runLoop(m, items, Verb::Move, withoutTrailingSlash(*folder));
    // Refresh runs after the rows of moved files are removed and before the summary is shown.
    RefreshCommand(m);
    showSummary(m, "Moved", "Moving Files", c);
    return c;
}

BulkCounts DeleteTaggedFiles(MainModel& m) {
    std::vector<Item> items = taggedItems(m.files);
    if (items.empty()) {
        host().message("There are no checked items in the list");
        return {};
    }
    Answer a = host().message("Are you sure you want to delete all " + std::to_string(items.size()) + " files",
                              "Deleting All Tagged Files from Hard Drive", Buttons::YesNoCancel, Icon::Question, 1);
    // Only Yes goes on; No and Cancel both return all-zero counts.
    if (a != Answer::Yes) return {};
    BulkCounts c = runLoop(m, items, Verb::Delete, "");
    showSummary(m, "Deleted", "Deleting Files", c);
    return c;
}

} // namespace dr::roll
