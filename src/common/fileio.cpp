/*
 * Reads and writes files for the rest of the program. RegularFileReader reads a regular file at
 * given offsets, never past the size it had when opened. cFileIO is a line-based handle: openFile
 * picks INPUT, OUTPUT or APPEND mode and must come before getLine or printLine. Writes collect in
 * a 64 KiB buffer with CR LF after each line, and closeFile sends out what is left. Reads accept
 * CR, LF or CR LF as a line end. Errors go to host message boxes or the log. clsArray is a string
 * list with 1-based indexes, loaded and saved through cFileIO.
 */
#include "common/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/split.h"

namespace dr {

namespace {

constexpr size_t kChunk = 64 * 1024;
const char kCrLf[] = "\r\n";

// Only ASCII letters are raised; other bytes are kept as they are.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// Only spaces are trimmed, not tabs; a field made only of spaces gives an empty view.
std::string_view trimSpaces(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Opens for reading; folders are refused like the original's file opens.
int openForInput(const std::string& path, std::string& why) {
    // open succeeds on a folder opened read-only, so the check after fstat is what refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        why = std::strerror(EISDIR);
        return -1;
    }
    return fd;
}

} // namespace

RegularFileReader::RegularFileReader(const std::string& path) {
    // O_NONBLOCK keeps the open of a pipe from hanging. An empty path reports ENOENT without
    // trying to open.
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = std::strerror(path.empty() ? ENOENT : errno);
        return;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat fails, st stays zeroed, so the message becomes "not a regular file".
        error_ = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool RegularFileReader::readAt(uint64_t off, void* buf, size_t n) const {
    // The bounds are checked so the subtraction cannot wrap: with a size of 100, offset 90 and 20
    // bytes, the call fails. A short read, such as from a file that shrank, also fails.
    if (fd_ < 0 || off > size_ || n > size_ - off) return false;
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(off));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        off += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
    return true;
}

ssize_t RegularFileReader::read(void* buf, size_t n) {
    if (fd_ < 0) return -1;
    // Reads are clamped to what remains before the size taken at open. pread at pos_ leaves the
    // descriptor's own offset alone, and pos_ moves only by the bytes actually read.
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos_));
    if (n == 0) return 0;
    ssize_t r;
    do r = ::pread(fd_, buf, n, static_cast<off_t>(pos_));
    while (r < 0 && errno == EINTR);
    if (r > 0) pos_ += static_cast<uint64_t>(r);
    return r;
}

cFileIO::~cFileIO() { closeFile(); }

bool cFileIO::Exists() const {
    struct stat st{};
    // Exists follows links, and anything that exists and is not a folder counts.
    return !fname_.empty() && ::stat(fname_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool cFileIO::openFile(const std::string& mode, bool ignoreErrors) {
    // The mode is matched without regard to case, so "input" works as well as "INPUT".
    std::string m = upper(mode);
    int flags;
    if (m == "APPEND") flags = O_WRONLY | O_CREAT | O_APPEND;
    else if (m == "OUTPUT") flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (m == "INPUT") flags = O_RDONLY;
    else {
        // Nothing is open afterwards, so the flags stay as they were.
        host().message("Invalid method of opening file");
        return false;
    }
    // The current file is closed only once the mode has been accepted.
    closeFile();
    // For input, openForInput fills lastError_ itself, which is why only write modes copy errno
    // below. New files get 0666 less the umask.
    int fd = flags == O_RDONLY ? openForInput(fname_, lastError_)
                               : ::open(fname_.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (flags != O_RDONLY) lastError_ = std::strerror(errno);
        if (!ignoreErrors)
            appLog().log("cFileIO - An error occurred opening the file " + fname_ + "\r\nErr = " + lastError_, 0);
        return false;
    }
    fd_ = fd;
    reading_ = flags == O_RDONLY;
    eof_ = false;
    buf_.clear();
    pos_ = 0;
    // moreData_ starts true again and turns false only in getLine.
    moreData_ = true;
    return true;
}

void cFileIO::reportWrite(What what, bool silent, const std::string& why) {
    lastError_ = why;
    if (silent) return;
    host().message(std::string(what == What::Printing ? "An error occurred printing to file "
                                                      : "An error occurred appending to file ") +
                   fname_ + "\r\nErr = " + why);
}

bool cFileIO::flush() {
    // errno is saved right after the write, before the report can change it. The report uses the
    // kind and silence of the latest write, because this flush may run later from closeFile.
    const bool ok = writeAll(fd_, buf_);
    const int e = errno;
    buf_.clear();
    if (ok) return true;
    reportWrite(lastWhat_, lastSilent_, std::strerror(e));
    return false;
}

bool cFileIO::write(std::string_view text, bool silent, What what) {
    if (fd_ < 0 || reading_) {
        reportWrite(what, silent, fd_ < 0 ? "Bad file name or number" : "Bad file mode");
        return false;
    }
    lastSilent_ = silent;
    lastWhat_ = what;
    // Each text gets CR LF. The result stays true while the bytes only sit in the buffer, so a
    // write error shows up at a later flush.
    buf_.append(text).append(kCrLf);
    return buf_.size() < kChunk || flush();
}

void cFileIO::printLine(std::string_view text, bool silent) { write(text, silent, What::Printing); }

// Without an open file, the line and its CR LF go to appendToFile by name.
void cFileIO::appendLine(std::string_view text, bool silent) {
    if (fd_ >= 0) {
        write(text, silent, What::Appending);
        return;
    }
    std::string line(text);
    line += kCrLf;
    std::string why;
    if (!appendToFile(fname_, line, &why)) reportWrite(What::Appending, silent, why);
}

void cFileIO::dumpArray(std::span<const std::string> items, bool silent, const std::string& prefix) {
    if (fd_ >= 0) {
        // Index 0 is skipped, as are items made only of spaces, and the loop stops at the first
        // failed write.
        for (size_t i = 1; i < items.size(); ++i)
            if (!trimSpaces(items[i]).empty() && !write(prefix + items[i], silent, What::Appending)) return;
        return;
    }
    std::string all;
    for (size_t i = 1; i < items.size(); ++i)
        if (!trimSpaces(items[i]).empty()) all.append(prefix).append(items[i]).append(kCrLf);
    std::string why;
    if (!appendToFile(fname_, all, &why)) reportWrite(What::Appending, silent, why);
}

bool cFileIO::fill() {
    if (eof_ || fd_ < 0 || !reading_) return false;
    // The consumed bytes are dropped and any unfinished line is kept at the front, then up to 64
    // KiB more is read behind it.
    buf_.erase(0, pos_);
    pos_ = 0;
    size_t had = buf_.size();
    buf_.resize(had + kChunk);
    for (;;) {
        ssize_t n = ::read(fd_, buf_.data() + had, kChunk);
        if (n > 0) {
            buf_.resize(had + static_cast<size_t>(n));
            return true;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        lastError_ = std::strerror(errno);
        MessageRequest box{"An error occurred reading from the file " + fname_ + "\r\nErr = " + lastError_ +
                               "Click OK to resume",
                           "Error reading from File", Buttons::AbortRetryIgnore, Icon::Critical, 2};
        Answer a = host().messageBox(box);
        // Abort ends the process; Retry tries the same read again.
        if (a == Answer::Abort) std::exit(1);
        if (a == Answer::Retry) continue;
        break; // Ignore: the file is treated as ended, so read loops finish
    }
    // At the end of the file, the buffer is cut back to its unread bytes and eof_ is set, so later
    // fills return false at once.
    buf_.resize(had);
    eof_ = true;
    return false;
}

bool cFileIO::getLine(std::string& out) {
    out.clear();
    // moreData_ turns false only on a call that finds nothing left, so a loop on moreData() makes
    // one last call that returns false with out empty.
    if (fd_ < 0 || !reading_ || (pos_ >= buf_.size() && !fill())) {
        moreData_ = false;
        return false;
    }
    for (;;) {
        const char* base = buf_.data() + pos_;
        size_t avail = buf_.size() - pos_;
        const char* stop = static_cast<const char*>(std::memchr(base, '\n', avail));
        // CR is looked for only before the first LF, so whichever comes first ends the line.
        const char* cr = static_cast<const char*>(std::memchr(base, '\r', stop ? size_t(stop - base) : avail));
        if (cr) stop = cr;
        // With no line end in the buffer, the loop takes everything, refills and goes on. At the
        // end of the file, the last line is returned without an end.
        if (!stop) {
            out.append(base, avail);
            pos_ = buf_.size();
            if (!fill()) return true; // the last line had no line end
            continue;
        }
        out.append(base, size_t(stop - base));
        pos_ += size_t(stop - base) + 1;
        // A CR followed by LF counts as one line end. The LF may sit in the next chunk, as with
        // "a\r" ending one chunk and "\nb" starting the next, so the buffer is refilled before
        // looking.
        if (*stop == '\r') {
            if (pos_ >= buf_.size()) fill();
            if (pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
        }
        return true;
    }
}

std::string cFileIO::getLine() {
    std::string line;
    getLine(line);
    return line;
}

void cFileIO::closeFile() {
    if (fd_ < 0) return;
    // Buffered lines go out before the close, and a close failure is reported only for writes.
    if (!reading_ && !buf_.empty()) flush();
    if (::close(fd_) != 0 && !reading_) reportWrite(lastWhat_, lastSilent_, std::strerror(errno));
    fd_ = -1;
    buf_.clear();
    // This frees the 64 KiB chunk's memory between uses.
    buf_.shrink_to_fit();
    pos_ = 0;
}

void cFileIO::Clear() {
    // A failed unlink, such as for a missing file, is not reported.
    closeFile();
    ::unlink(fname_.c_str());
}

std::string cFileIO::LoadFileToString(const std::string& separator) {
    closeFile();
    std::string all, line;
    if (!openFile("INPUT")) return all;
    while (moreData_) {
        getLine(line);
        all.append(line).append(separator);
    }
    closeFile();
    return all;
}

bool cFileIO::waitUntilFileCanBeOpened(int maxSeconds) {
    closeFile();
    Host& h = host();
    h.setBusy(true);
    // Either clock may end the wait: the runtime's (which tests drive) or the real one.
    const int64_t limit = static_cast<int64_t>(std::max(maxSeconds, 0)) * 1000;
    const int64_t start = rt().clock->steadyMillis();
    const auto realStart = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        int64_t real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             realStart).count();
        // The larger of the two elapsed times counts, so whichever clock runs further ends the
        // wait.
        return std::max(real, rt().clock->steadyMillis() - start);
    };
    long long attempts = 0;
    std::string why;
    for (;;) {
        // Each try opens the file and closes it at once. Between tries, pending events run and the
        // thread sleeps 50 ms.
        int fd = openForInput(fname_, why);
        if (fd >= 0) {
            ::close(fd);
            appLog().log("SUCCESS - waitUntilFileCanOpened took " + std::to_string(attempts) + " attempts for " +
                             fname_, 1);
            h.setBusy(false);
            return true;
        }
        if (elapsed() >= limit) break;
        h.doEvents();
        ++attempts;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    appLog().log("FAIL - waitUntilFileCanOpened Timed out waiting for file to be opened after " +
                     std::to_string(attempts) + " attempts for file " + fname_, 1);
    h.setBusy(false);
    return false;
}

// clsArray

void clsArray::init(size_t size) {
    items_.clear();
    items_.reserve(std::max<size_t>(size, 1));
}

void clsArray::CreateByParsingText(std::string_view text, std::string_view delimiter, bool includeBlanks) {
    // The text goes to the splitter with the delimiter in front, and the slots are read from index
    // 1. Fields are trimmed of spaces and added after any existing items.
    std::vector<std::string> slots(100);
    std::string joined;
    joined.reserve(delimiter.size() + text.size());
    joined.append(delimiter).append(text);
    splitTextIntoFields(slots, joined, 0, delimiter);
    for (size_t k = 1; k < slots.size(); ++k) {
        std::string_view t = trimSpaces(slots[k]);
        if (includeBlanks || !t.empty()) items_.emplace_back(t);
    }
}

long long clsArray::LoadFromDisk(const std::string& fileName, bool showMessage) {
    cFileIO f(fileName);
    // Errors are not logged here; a message box shows them and the result is -1.
    if (!f.openFile("INPUT", true)) {
        host().message("Error loading file from disk to Array\r\n" + f.lastError());
        return -1;
    }
    long long count = 0;
    std::string line;
    while (f.moreData()) {
        f.getLine(line);
        items_.push_back(line);
        ++count;
    }
    f.closeFile();
    if (showMessage) host().message("Read in " + formatNumber(count, "###,###,###") + " lines \r\n from file " + fileName);
    return count;
}

void clsArray::SaveToDisk(const std::string& fileName) {
    cFileIO f(fileName);
    if (!f.openFile("OUTPUT")) return;
    // OUTPUT truncates the file, and each item is written with CR LF.
    for (const std::string& s : items_) f.printLine(s);
    f.closeFile();
}

// The result is the 1-based index of the first match, or 0 when nothing matches; the second
// parameter is ignored.
size_t clsArray::GetIndexByText(std::string_view text, size_t, bool caseSensitive) const {
    if (caseSensitive) {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == text) return i + 1;
        return 0;
    }
    std::string want = upper(text);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].size() == want.size() && upper(items_[i]) == want) return i + 1;
    return 0;
}

void clsArray::Add(std::string text, int index) {
    // Any index other than 1 shows the message, but the text is still added at the end.
    if (index != 1) host().message("ndx isnt setup to add at specific point yet");
    items_.push_back(std::move(text));
}

const std::string& clsArray::Item(size_t index) const {
    static const std::string empty;
    // An index of 0 or past the end returns a reference to one shared empty string.
    return index >= 1 && index <= items_.size() ? items_[index - 1] : empty;
}

void clsArray::setItem(size_t index, std::string text) {
    // Unlike Item, setItem throws on an index outside 1..size.
    if (index < 1 || index > items_.size()) throw std::out_of_range("clsArray index out of range");
    items_[index - 1] = std::move(text);
}

} // namespace dr
