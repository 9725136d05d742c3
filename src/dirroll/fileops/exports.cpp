/*
 * Turns the main file list into the bytes of each export form and runs the menu commands that save
 * them. Each *Bytes function walks the rows and hands text to a ByteSink. WriteExport joins such a
 * producer to an AtomicFile, and saveListFile wraps that in the save dialog and the failure box.
 * Chunks gathers small lines into pieces of about 1 MiB before they reach the sink and sends the
 * rest when destroyed. Printout makes its lines on demand from the list it refers to, so that list
 * must outlive it.
 */
#include "dirroll/fileops/exports.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/duplicate_lines.h"
#include "common/format.h"
#include "common/listrules.h"
#include "common/log.h"
#include "common/name_prompt.h"
#include "common/runs_in_order.h"
#include "common/runtime.h"
#include "common/shell_quote.h"
#include "common/text.h"
#include "dirroll/core/main_model.h"
#include "platform/platform.h"

namespace dr::roll {

namespace {

const char* const kCRLF = "\r\n";

// Lines gathered into large pieces before they go to the sink: a piece of
// 1 MiB goes straight through the atomic writer's buffer to the file.
class Chunks {
public:
    // The reserve goes 64 KiB past the chunk size, leaving room for the line that crosses the
    // threshold.
    explicit Chunks(const ByteSink& sink) : sink_(sink) { buf.reserve(kChunk + 64 * 1024); }
    // The last partial piece goes out here. Each producer's Chunks ends before produce returns, so
    // in WriteExport it reaches the file before commit.
    ~Chunks() {
        if (!buf.empty()) sink_(buf);
    }
    Chunks(const Chunks&) = delete;
    Chunks& operator=(const Chunks&) = delete;
    // Called after each whole line, so a piece handed to the sink always ends at a line end.
    void lineDone() {
        if (buf.size() >= kChunk) {
            sink_(buf);
            buf.clear();
        }
    }
    std::string buf;

private:
    static constexpr size_t kChunk = size_t(1) << 20;
    // A reference only: the sink must outlive the Chunks.
    const ByteSink& sink_;
};

void reportSaveFailure(const std::string& what, const std::string& path, const std::string& why,
                       const std::string& title) {
    WriteLogLine("Error saving the " + what + " to " + path + " - " + why, 0);
    rt().host->message("The " + what + " could not be saved to " + path + kCRLF + why, title, Buttons::OK,
                       Icon::Exclamation);
}

// Asks, writes and reports one of the three list files.
void saveListFile(const std::string& title, const std::string& ext, AddExt addExt, const std::string& what,
                  const std::function<std::string(const std::string&)>& target,
                  const std::function<void(const ByteSink&)>& produce) {
    // An empty name means the dialog was cancelled, and nothing is written.
    const std::string chosen = AskSaveName(title, ext, "*." + ext, addExt);
    if (chosen.empty()) return;
    // target can rewrite the chosen name, as FileListTarget does for the file name list; an empty
    // function keeps it.
    const std::string path = target ? target(chosen) : chosen;
    rt().host->setBusy(true);
    std::string why;
    bool ok = WriteExport(path, produce, &why);
    rt().host->setBusy(false);
    if (!ok) reportSaveFailure(what, path, why, title);
}

} // namespace

// ---- Bytes ------------------------------------------------------------------------

void FileNameListBytes(const FileList& files, const DateTime& today, const ByteSink& sink) {
    Chunks out(sink);
    out.buf += "; Dirroll saved on " + formatDate(today, "yyyy-mm-dd") + kCRLF;
    for (size_t r = 0; r < files.size(); ++r) {
        appendRowFullPath(out.buf, files, r);
        out.buf += kCRLF;
        out.lineDone();
    }
}

void FolderListBytes(const FileList& files, const ByteSink& sink) {
    Chunks out(sink);
    // Views into the list's own texts: nothing is copied per row.
    DistinctLines seen(true);
    // previous views the list's own text, so it stays valid only while files is unchanged during
    // the walk.
    std::string_view previous;
    for (size_t r = 0; r < files.size(); ++r) {
        std::string_view path = files.field(r, Path);
        // Rows of one folder mostly stand together: no hashing for those.
        if (path.empty() || path == previous) continue;
        previous = path;
        // first is true only on a path's first sight, so a folder whose rows lie in several places
        // is still written once.
        if (!seen.first(path)) continue;
        out.buf.append(path);
        out.buf += kCRLF;
        out.lineDone();
    }
}

namespace {

// Appends the details rows [from, to) to out.
void detailsRows(const FileList& files, size_t from, size_t to, RunBytes& out) {
    // Rows of one folder share its text: its field is made once per folder.
    std::string_view lastPath;
    // Holds the Path column already CSV-encoded, plus its comma; it is rebuilt only when the row's
    // Path view changes.
    std::string pathField;
    FileList::Fields f;
    for (size_t r = from; r < to; ++r) {
        files.fields(r, f);
        // Compares the view's pointer and length, not its text. Rows sharing one stored folder
        // text skip the encoding; equal text in another buffer is encoded again, giving the same
        // bytes.
        if (f[Path].data() != lastPath.data() || f[Path].size() != lastPath.size()) {
            lastPath = f[Path];
            pathField.clear();
            appendCsvField(pathField, lastPath, CsvQuote::IfNeeded, CsvText::Neutralised);
            pathField += ',';
        }
        // Asks for room sized by CsvRowRoom for all columns, plus the cached path field and CR LF,
        // before writing through the raw pointer.
        char* o = out.room(CsvRowRoom(f.data(), kColumns) + pathField.size() + 2);
        o = WriteCsvRow(o, f.data(), Path, CsvQuote::IfNeeded, CsvText::Neutralised);
        std::memcpy(o, pathField.data(), pathField.size());
        o += pathField.size();
        o = WriteCsvRow(o, f.data() + Path + 1, kColumns - Path - 1, CsvQuote::IfNeeded, CsvText::Neutralised);
        *o++ = '\r';
        *o++ = '\n';
        // size is set from the write pointer, because the bytes were written straight into the
        // buffer.
        out.size = size_t(o - out.data.get());
    }
}

} // namespace

void DetailsTableBytes(const FileList& files, const ByteSink& sink) {
    std::array<std::string_view, kColumns> headers;
    for (int c = 0; c < kColumns; ++c) headers[c] = files.headers[c];
    // head is sized by CsvRowRoom, written in place, then cut to the bytes WriteCsvRow actually
    // produced.
    std::string head(CsvRowRoom(headers.data(), kColumns), '\0');
    head.resize(size_t(WriteCsvRow(head.data(), headers.data(), kColumns, CsvQuote::IfNeeded, CsvText::Neutralised) -
                       head.data()));
    head += kCRLF;
    // The header goes to the sink before any row range is built.
    sink(head);
    // A million rows make fourteen million fields: they are made on both cores.
    RunsInOrder::run(files.size(), [&](size_t from, size_t to, RunBytes& out) { detailsRows(files, from, to, out); },
                     sink);
}

size_t PlaylistBytes(const FileList& files, bool taggedOnly, const ByteSink& sink) {
    Chunks out(sink);
    size_t n = 0;
    for (size_t r = 0; r < files.size(); ++r) {
        // With taggedOnly, untagged rows are skipped and not counted, so n equals the lines
        // written.
        if (taggedOnly && !files.tagged(r)) continue;
        appendRowFullPath(out.buf, files, r);
        out.buf += kCRLF;
        out.lineDone();
        ++n;
    }
    return n;
}

namespace {
void appendBatchLine(std::string& out, const FileList& files, size_t row, const std::string& before,
                     const std::string& after) {
    // thread_local gives each thread one reused buffer, so no row allocates a new path and no two
    // threads share it.
    static thread_local std::string path;
    path.clear();
    appendRowFullPath(path, files, row);
    // before and after go in unquoted, so their shell syntax stays active; only the path is
    // quoted. before "cp" and after "/backup" give cp, the quoted path, then /backup.
    out += before;
    out += ' ';
    appendShellQuoted(out, path);
    out += ' ';
    out += after;
}
} // namespace

std::string BatchLine(const FileList& files, size_t row, const std::string& before, const std::string& after) {
    std::string out;
    appendBatchLine(out, files, row, before, after);
    return out;
}

void BatchScriptBytes(const FileList& files, const std::string& before, const std::string& after,
                      const ByteSink& sink) {
    Chunks out(sink);
    // A shell reads a CR as part of the line: LF alone.
    out.buf += "#!/bin/sh\n";
    for (size_t r = 0; r < files.size(); ++r) {
        appendBatchLine(out.buf, files, r, before, after);
        out.buf += '\n';
        out.lineDone();
    }
}

bool WriteExport(const std::string& path, const std::function<void(const ByteSink&)>& produce, std::string* why,
                 int mode, int* errorNumber) {
    AtomicFile f;
    AtomicFile::Options options;
    options.mode = mode;
    if (f.open(path, options)) {
        // Every piece produce gives goes straight to the writer. Success is decided by commit, and
        // any failure leaves the writer's text and number.
        produce([&](std::string_view bytes) { f.write(bytes); });
        if (f.commit()) return true;
    }
    if (why) *why = f.error();
    if (errorNumber) *errorNumber = f.errorNumber();
    return false;
}

// ---- Commands ---------------------------------------------------------------------

std::string FileListTarget(const std::string& chosen) {
    // "list.*.TXT" loses its six characters ".*.TXT" and gains ".txt", giving "list.txt".
    if (chosen.size() >= 6 && iendsWith(chosen, ".*.TXT")) return chosen.substr(0, chosen.size() - 6) + ".txt";
    return chosen;
}

void SaveListOfFilenames(MainModel& m) {
    // The date is taken once, so the header keeps one date for the whole write.
    const DateTime today = now();
    saveListFile("Saving File List", "txt", AddExt::No, "list of file names", FileListTarget,
                 [&](const ByteSink& s) { FileNameListBytes(m.files, today, s); });
}

void SaveListOfDirectories(MainModel& m) {
    saveListFile("Choose a name to save the List of Directories", "DIR", AddExt::Yes, "list of folders", {},
                 [&](const ByteSink& s) { FolderListBytes(m.files, s); });
}

void SaveListWithDetails(MainModel& m) {
    saveListFile("Choose a name to save the List of File Details", "CSV", AddExt::Yes, "list of file details", {},
                 [&](const ByteSink& s) { DetailsTableBytes(m.files, s); });
}

void CreateMP3List(MainModel& m, int selection) {
    const std::string path = AskSaveName("Choose a filename for the MP3 Playlist", "M3U", "*.M3U");
    if (path.empty()) return;
    rt().host->setBusy(true);
    size_t lines = 0;
    std::string why;
    int err = 0;
    bool ok = WriteExport(
        path, [&](const ByteSink& s) { lines = PlaylistBytes(m.files, selection == 2, s); }, &why, -1, &err);
    rt().host->setBusy(false);
    if (!ok) {
        WriteLogLine("Error creating MP3 playlist - err#" + std::to_string(err) + " - " + why, 0);
        rt().host->message("There was a problem creating the MP3 dirroll - make sure the file isnt opened by "
                           "another application" + std::string(kCRLF) + why,
                           "Problem Creating MP3 List", Buttons::OK, Icon::Information);
        return;
    }
    rt().host->message("Finished making MP3 Playlist" + std::string(kCRLF) + "containing " +
                           formatInt(static_cast<int64_t>(lines), "###,###") + " files" + kCRLF + "into the file " +
                           path,
                       "Done", Buttons::OK, Icon::Information);
}

std::string DefaultBatchFileName() { return rt().sideFile("mybatchfile.sh"); }

bool CreateBatchFile(const FileList& files, const std::string& path, const std::string& before,
                     const std::string& after) {
    // The question comes only when the file exists. Any answer but Yes returns false with no
    // further box.
    if (FileExists(path) &&
        rt().host->message(path + " already exists - overwrite ?", "Batch File already exists", Buttons::YesNo,
                           Icon::Question) != Answer::Yes)
        return false;
    // umask can only be read by setting it, so it is set to 0 and restored at once. The script
    // then gets 0777 less the mask, e.g. 0755 under mask 022, making it executable.
    mode_t mask = ::umask(0);
    ::umask(mask);
    std::string why;
    if (WriteExport(path, [&](const ByteSink& s) { BatchScriptBytes(files, before, after, s); }, &why,
                    int(0777 & ~mask))) {
        return true;
    }
    WriteLogLine("ErrorCreatingBatchFile - " + path + " - " + why, 0);
    rt().host->message("ErrorCreatingBatchFile - " + path + kCRLF + why, "Batch File Creator", Buttons::OK,
                       Icon::Exclamation);
    return false;
}

std::vector<std::string> BatchRunCommand(const std::string& path, const std::string& terminal) {
    // The paths travel as arguments of a fixed shell text: nothing in them is
    // read as shell syntax.
    if (!terminal.empty())
        return {terminal, "-e", "/bin/sh", "-c",
                "/bin/sh \"$1\"; status=$?; echo; echo \"Finished with status $status - press Enter to close\"; "
                "read answer",
                "sh", path};
    // With no terminal, output and errors are appended to path + ".log", and input comes from
    // /dev/null, so the script cannot wait for keyboard input.
    return {"/bin/sh", "-c", "exec /bin/sh \"$1\" >>\"$2\" 2>&1 </dev/null", "sh", path, path + ".log"};
}

bool RunBatchFile(const std::string& path) {
    FileStat st;
    // Only a regular file counts; a missing path and a folder get the same box.
    if (!platform().fileStat(path, st) || !st.isRegular) {
        rt().host->message("There is no batch file " + path + " - create it first", "Batch File Creator",
                           Buttons::OK, Icon::Exclamation);
        return false;
    }
    // An empty result selects the background form of BatchRunCommand.
    std::string terminal = findOnSearchPath("x-terminal-emulator");
    if (platform().startProgram(BatchRunCommand(path, terminal))) return true;
    WriteLogLine("Could not start the batch file " + path, 0);
    rt().host->message("The batch file " + path + " could not be started", "Batch File Creator", Buttons::OK,
                       Icon::Exclamation);
    return false;
}

// ---- Printout ---------------------------------------------------------------------

Printout::Printout(const FileList& files, std::string caption, bool details, const DateTime& now)
    : files_(files), caption_(std::move(caption)), details_(details), now_(now) {
    // The totals are made once here, since the list's count and bytes do not change while the
    // printout is laid out.
    footFiles_ = "         Total Files = " + std::to_string(files.size());
    footBytes_ = "         Total Bytes = " + formatInt(static_cast<int64_t>(files.totals.bytes), "###,###,###");
}

void Printout::item(size_t i, std::vector<PrintLine>& lines) const {
    lines.clear();
    // Items 0 and 3 of the heading are empty lines. Item 1 is the 13-point caption beside a run
    // starting at the page's middle; item 2 is the print date.
    if (i < kHead) {
        switch (i) {
        case 1:
            lines.push_back({PrintRun{caption_ + std::string(16, ' '), 13, PrintPlace::Left},
                             PrintRun{"Printed by Quendal Vidazidev Dirroll", 7, PrintPlace::Middle}});
            break;
        case 2:
            lines.push_back(
                {PrintRun{"on " + formatDate(now_, "DDD, d-MMM-yyyy hh:mm:ss"), 7, PrintPlace::Middle}});
            break;
        default: lines.emplace_back(); break;
        }
        return;
    }
    // Row items follow the four heading items, so item 4 is row 0.
    const size_t row = i - kHead;
    if (row < files_.size()) {
        std::string text = RowFullPath(files_, row) + std::string(6, ' ');
        if (details_) {
            // The size comes from the list's own size text, not from disk, so the printout matches
            // the list.
            text += "     (" + formatInt(static_cast<int64_t>(SizeTextValue(files_.field(row, Size))), "###,###,##0") +
                    " bytes)   ";
            text.append(files_.field(row, Modified));
        }
        // One row can give several lines: the text wraps at 120 characters, and each piece becomes
        // its own 8-point line.
        PrintLineWithWordWrap([&](const std::string& piece) { lines.push_back({PrintRun{piece, 8, PrintPlace::Left}}); },
                              text, kWrapWidth);
        return;
    }
    // After the rows come an empty line, the file count and the byte total; with 10 rows these are
    // items 14, 15 and 16.
    switch (i - kHead - files_.size()) {
    case 0: lines.emplace_back(); break;
    case 1: lines.push_back({PrintRun{footFiles_, 8, PrintPlace::Left}}); break;
    default: lines.push_back({PrintRun{footBytes_, 8, PrintPlace::Left}}); break;
    }
}

std::vector<PrintLine> Printout::allLines() const {
    std::vector<PrintLine> all, some;
    // item replaces the contents of some each time, so one buffer serves every item.
    for (size_t i = 0; i < items(); ++i) {
        item(i, some);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

std::optional<bool> AskPrintDetails() {
    Answer a = rt().host->message("Do you want to print the file size and dates as well as the Filename?",
                                  "Printing List of Files", Buttons::YesNoCancel, Icon::Question);
    // Cancel is told apart from No by the empty optional.
    if (a == Answer::Cancel) return std::nullopt;
    return a == Answer::Yes;
}

} // namespace dr::roll
