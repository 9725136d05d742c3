#pragma once
// Display mode 6 on Linux: documents are shown as PDF. PDF files are shown as
// they are; office documents are converted by LibreOffice when it is
// installed, once: the result is kept in a cache keyed by the document's
// path, size and modification time, so the next view is instant.
#include <cstdint>
#include <string>
#include <string_view>

namespace dr::roll {

// The package that brings the converter, named in the pane's note.
inline constexpr const char* kConverterPackages = "libreoffice-writer-nogui (and libreoffice-calc-nogui for spreadsheets)";

struct ConverterSettings {
    std::string soffice;       // "" finds soffice on the search path
    std::string cacheFolder;   // "" is documentCacheFolder()
    int64_t timeoutMs = 120000;
    uint64_t cacheLimitBytes = 512ull << 20; // older conversions go beyond this
};

struct PreparedDocument {
    enum Status {
        Ready,       // pdf names the PDF to show
        Missing,     // gone from disk, or not a regular file
        NoConverter, // an office document and LibreOffice is not installed
        Failed,      // the conversion gave no PDF
        TimedOut,
        Halted,
        Stale,       // another file was asked for meanwhile: show nothing
    };
    Status status = Missing;
    std::string pdf;
    bool fromCache = false;
    std::string note; // what the pane says when there is nothing to show
};

// $XDG_CACHE_HOME/dirroll/documents, else ~/.cache/dirroll/documents.
std::string documentCacheFolder();

// Mode 6 asks before it shows a file whose name does not end in XLS or DOC
// ("View non-OLE file as OLE"); false when the answer is No.
bool ConfirmDocumentView(const std::string& path);

// True when the file is a PDF (by its first bytes).
bool isPdfFile(const std::string& path);

// The PDF to show for path: the file itself, a cached conversion, or a new
// one. A conversion lets events run and ends on Halt, on the time-out or
// when the view gate says a newer file was asked for. Problems go to the log
// ("OLE Error in SelectDisplayMode : ..."), never to a box.
PreparedDocument PrepareDocument(const std::string& path, const ConverterSettings& settings = {});

} // namespace dr::roll
