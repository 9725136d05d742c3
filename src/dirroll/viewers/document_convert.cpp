/*
 * Turns a document into a PDF the viewer can show. PDFs are used as they are. Other files are
 * looked up in a cache folder under a hash of path, size and modification time; on a miss they are
 * copied into a private work folder and converted by a headless soffice run with its own profile.
 * A new conversion is written into the cache as stem.pdf beside stem.key, which holds the full
 * key, and pruneCache then trims the folder oldest first. The soffice wait polls Halt and the view
 * gate, and each way it can end maps to a status and a note.
 */
#include "dirroll/viewers/document_convert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"
#include "common/user_file.h"
#include "common/work_file.h"
#include "dirroll/core/file_types.h"
#include "dirroll/viewers/view_gate.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace dr::roll {

namespace {

// A converted PDF larger than this is not read back.
constexpr uint64_t kMaxPdfBytes = 1ull << 30;

void logProblem(const std::string& what) { WriteLogLine("OLE Error in SelectDisplayMode : " + what); }

// Gives 16 lower-case digits, most significant first: hex64(255) is "00000000000000ff".
std::string hex64(uint64_t v) {
    static const char* d = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = d[v & 15];
    return s;
}

// The 64-bit hash gives each cache entry a fixed-length name; the .key file beside it is what
// confirms a match.
uint64_t fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string fileUrl(const std::string& path) {
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            static const char* d = "0123456789ABCDEF";
            url += '%';
            url += d[c >> 4];
            url += d[c & 15];
        }
    }
    return url;
}

bool makePrivateFolder(const std::string& path) {
    if (!makeFolderTree(path)) return false;
    // Mode 0700 leaves the cache, which holds converted copies of the user's documents, to its
    // owner alone.
    return ::chmod(path.c_str(), 0700) == 0;
}

// Copies the open user's file into a work file, so the converter reads a
// regular file of ours under a name it understands.
bool copyInto(UserFile& in, const WorkFolder& work, const std::string& name) {
    int fd = work.create(name);
    if (fd < 0) return false;
    std::vector<char> buf(1 << 20);
    bool ok = true;
    for (;;) {
        int64_t got = in.read(buf.data(), buf.size());
        // A read error marks the copy as failed, but the work file is still closed.
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (!writeAll(fd, std::string_view(buf.data(), static_cast<size_t>(got)))) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// Keeps the cache under its limit by dropping the conversions used least lately.
void pruneCache(const std::string& folder, uint64_t limit, const fs::path& keep) {
    struct Entry {
        fs::path pdf;
        fs::file_time_type when;
        uint64_t size;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code ec;
    // Errors go into ec and are not acted on, so an unreadable folder or entry only leaves less to
    // prune.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().extension() != ".pdf" || !e.is_regular_file(ec)) continue;
        Entry en{e.path(), e.last_write_time(ec), static_cast<uint64_t>(e.file_size(ec))};
        total += en.size;
        entries.push_back(en);
    }
    // Oldest write time first, so entries refreshed by a cache hit are dropped last.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.when < b.when; });
    for (const Entry& en : entries) {
        if (total <= limit) break;
        // The conversion just made is never removed, even when it alone exceeds the limit; each
        // removed PDF takes its .key with it.
        if (en.pdf == keep) continue;
        fs::path key = en.pdf;
        key.replace_extension(".key");
        fs::remove(key, ec);
        fs::remove(en.pdf, ec);
        total -= en.size;
    }
}

} // namespace

std::string documentCacheFolder() {
    const char* c = std::getenv("XDG_CACHE_HOME");
    // An empty XDG_CACHE_HOME counts as unset; with HOME unset too, the folder is
    // "/.cache/dirroll/documents".
    std::string base = c && *c ? c : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.cache";
    return base + "/dirroll/documents";
}

bool ConfirmDocumentView(const std::string& path) {
    // Only the last three characters are compared, upper-cased, so "report.doc" and "x.XLS" skip
    // the question while "book.xlsx" is asked about.
    const std::string last = UCase(Right(path, 3));
    if (last == "XLS" || last == "DOC") return true;
    return host().message("Are you sure you want to view this file as an OLE object?", "View non-OLE file as OLE",
                          Buttons::YesNo) == Answer::Yes;
}

bool isPdfFile(const std::string& path) {
    UserFile f;
    char head[5];
    // Only the five-byte "%PDF-" signature is checked, not the rest of the file.
    return f.open(path) && f.readAt(0, head, 5) && std::string_view(head, 5) == "%PDF-";
}

PreparedDocument PrepareDocument(const std::string& path, const ConverterSettings& settings) {
    PreparedDocument res;
    UserFile in;
    if (!in.open(path)) {
        logProblem("cannot open " + path);
        res.note = "The file cannot be read.";
        return res;
    }
    // A PDF is shown in place, and nothing is cached for it.
    if (isPdfFile(path)) {
        res.status = PreparedDocument::Ready;
        res.pdf = path;
        return res;
    }

    const std::string cache = settings.cacheFolder.empty() ? documentCacheFolder() : settings.cacheFolder;
    // Any change to the file's size or modification time gives a new key, so an edited document is
    // converted again.
    const std::string key = path + "\n" + std::to_string(in.size()) + "\n" + std::to_string(in.modifiedNanos());
    const std::string stem = cache + "/" + hex64(fnv1a(key));
    // The stored key must equal this one exactly, so a hash match alone, or a cached file without
    // the PDF signature, falls through to a new conversion. The cap of key.size()+1 makes a longer
    // stored key compare unequal rather than being read whole.
    if (readUserFile(stem + ".key", key.size() + 1) == key && isPdfFile(stem + ".pdf")) {
        ::utimensat(AT_FDCWD, (stem + ".pdf").c_str(), nullptr, 0); // lately used: kept longest
        res.status = PreparedDocument::Ready;
        res.pdf = stem + ".pdf";
        res.fromCache = true;
        return res;
    }

    const std::string soffice = settings.soffice.empty() ? findOnSearchPath("soffice") : settings.soffice;
    if (soffice.empty()) {
        logProblem("LibreOffice (soffice) is not installed to convert " + path);
        res.status = PreparedDocument::NoConverter;
        res.note = std::string("Office documents are shown once LibreOffice has converted them, and LibreOffice is "
                               "not installed. Install the package ") +
                   kConverterPackages + ".";
        return res;
    }

    Host& h = host();
    // Set before the work starts, so each early return below reports a failed conversion with this
    // note.
    res.status = PreparedDocument::Failed;
    res.note = "LibreOffice could not convert this document.";
    WorkFolder work("dirroll-convert");
    std::string ext = LCase(ExtensionOf(ExtractFileName(path)));
    // An extension holding '/' is dropped, so the input name cannot point outside the work folder.
    if (ext.find('/') != std::string::npos) ext.clear();
    const std::string input = ext.empty() ? "document" : "document." + ext;
    // A profile of our own, so that a LibreOffice the user has open does not take the job.
    const std::string profile = cache + "/profile";
    // copyInto reads from the handle opened at the top, so in is closed only after it.
    if (!work.ok() || !makePrivateFolder(cache) || !makeFolderTree(work.file("out")) || !copyInto(in, work, input)) {
        logProblem("no work folder to convert " + path);
        return res;
    }
    in.close();

    // Halt is cleared before the run, so an earlier Halt does not end this conversion at once.
    h.setBusy(true);
    h.setHalt(false);
    RunLimits limits;
    limits.timeoutMs = settings.timeoutMs;
    limits.quiet = true;
    limits.stop = [&h] { return h.halted() || viewGate().stale(); };
    RunOutcome run = platform().runProgramLimited(
        {soffice, "-env:UserInstallation=" + fileUrl(profile), "--headless", "--norestore", "--nologo",
         "--nodefault", "--convert-to", "pdf", "--outdir", work.file("out"), work.file(input)},
        [&h] { h.doEvents(); }, limits);
    h.setBusy(false);

    // Stale is checked first, so a newer request wins over a halt or time-out that happened
    // meanwhile.
    if (viewGate().stale()) {
        res.status = PreparedDocument::Stale;
        return res;
    }
    if (run.kind == RunOutcome::Stopped) {
        h.setHalt(false);
        res.status = PreparedDocument::Halted;
        res.note = "Halted.";
        return res;
    }
    if (run.kind == RunOutcome::TimedOut) {
        logProblem("LibreOffice did not convert " + path + " within " + std::to_string(settings.timeoutMs / 1000) +
                   " s");
        res.status = PreparedDocument::TimedOut;
        res.note = "LibreOffice took too long to convert this document.";
        return res;
    }
    // soffice names its output after the input's stem, which is "document" here, so the PDF is
    // looked for as out/document.pdf.
    const std::string made = work.file("out/document.pdf");
    // An output file without the "%PDF-" signature counts as no PDF.
    auto pdf = isPdfFile(made) ? readUserFile(made, kMaxPdfBytes) : std::nullopt;
    if (!pdf) {
        logProblem("LibreOffice gave no PDF for " + path + " (exit status " + std::to_string(run.status) + ")");
        return res;
    }
    std::string why;
    // The PDF is written before its key. If the key write fails, the PDF has no matching key and
    // the next view converts again.
    if (!writeFileAtomic(stem + ".pdf", *pdf, &why, {.sync = false, .mode = 0600}) ||
        !writeFileAtomic(stem + ".key", key, &why, {.sync = false, .mode = 0600})) {
        logProblem("cannot keep the conversion of " + path + ": " + why);
        return res;
    }
    // Pruning runs after the new entry is written, and passing it as keep spares it.
    pruneCache(cache, settings.cacheLimitBytes, stem + ".pdf");
    res.status = PreparedDocument::Ready;
    res.pdf = stem + ".pdf";
    return res;
}

} // namespace dr::roll
