/*
 * Fills the extra-information columns of the file list: created and accessed times, owner, MP3 tag
 * fields and, on request, picture width and height. GetExtraInfoForFiles walks the rows in order.
 * It takes each file's facts from a sorted listing of its folder when at least kListingRun
 * consecutive rows share that folder, and from one stat call otherwise. It then reads the tag or
 * the picture header by the row's type and writes the fields back into the row. The readers take
 * fixed byte positions through RegularFileReader without loading whole files. Progress moves per
 * percent, the host is pumped every 32 rows, and a halt ends the pass with false.
 */
#include "dirroll/core/extra_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fileio.h"
#include "common/format.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/main_model.h"
#include "platform/datetime.h"
#include "platform/platform.h"

namespace dr::roll {

namespace {

// Byte-order helpers: for the bytes {0x01, 0x02}, be16 gives 258 and le16 gives 513; the 32-bit
// forms join two 16-bit halves.
uint32_t be16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t le16(const unsigned char* p) { return static_cast<uint32_t>(p[1]) << 8 | p[0]; }
uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }

// Zero, negative or over-int sizes give no result rather than a bogus size.
std::optional<PictureSize> sized(int64_t w, int64_t h) {
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
    return PictureSize{static_cast<int>(w), static_cast<int>(h)};
}

// Walks the JPEG markers up to the first frame header.
std::optional<PictureSize> jpegSize(const RegularFileReader& f, int64_t fileSize) {
    // Starts after the two start-of-image bytes the caller has checked; each turn needs 4 bytes
    // left for a marker and its length.
    int64_t pos = 2;
    unsigned char b[9];
    while (pos + 4 <= fileSize) {
        // Every marker must begin with 0xFF; any other byte ends the search with no size.
        if (!f.readAt(pos, b, 2) || b[0] != 0xFF) return std::nullopt;
        unsigned marker = b[1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        pos += 2;
        // Standalone markers carry no length field, so only the two marker bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue; // no length
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;          // image data before any frame
        if (!f.readAt(pos, b, 2)) return std::nullopt;
        uint32_t len = be16(b);
        // The length counts its own two bytes, so a value below 2 is malformed and would never
        // move pos forward.
        if (len < 2) return std::nullopt;
        // C0 to CF are frame headers except C4, C8 and CC. After the length come the precision
        // byte, the height and the width, so b+3 holds the width and b+1 the height.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (len < 7 || !f.readAt(pos + 2, b, 5)) return std::nullopt;
            return sized(be16(b + 3), be16(b + 1));
        }
        // Because len includes the length bytes, pos lands on the next marker.
        pos += len;
    }
    return std::nullopt;
}

// The labels are padded to 11 characters, which TagValue relies on. The offsets and lengths place
// the fields in the 128-byte ID3v1 block: title 3..32, artist 33..62, album 63..92, year 93..96,
// comment 97..126.
const char* const kTagLabels[5] = {"Title    = ", "Artist   = ", "Album    = ", "Year     = ", "Comment  = "};
constexpr int kTagOffsets[5] = {3, 33, 63, 93, 97};
constexpr int kTagLengths[5] = {30, 30, 30, 4, 30};

// "yyyy-mm-dd[ hh:mm:ss]" as formatDate writes it, digit by digit where every
// part has its fixed width (any real file time); formatDate itself otherwise.
void appendDateText(std::string& out, const DateTime& t, bool withTime) {
    char b[19];
    // dateDigits fills all 19 characters; a date-only text uses the first 10.
    if (dateDigits(t, b)) out.append(b, withTime ? 19 : 10);
    else out += formatDate(t, withTime ? "yyyy-mm-dd hh:mm:ss" : "yyyy-mm-dd");
}

// Only these four upper-case types are measured in the pass, though ReadPictureDimensions also
// reads PNG.
bool isPictureType(std::string_view type) {
    return type == "JPG" || type == "JPEG" || type == "GIF" || type == "BMP";
}

} // namespace

std::optional<Mp3Tag> ReadMp3Fields(const std::string& path) {
    RegularFileReader f(path);
    unsigned char block[128];
    // The tag must fill the last 128 bytes and start with "TAG"; a shorter file or any other start
    // gives no tag.
    if (!f.ok() || f.size() < 128 || !f.readAt(f.size() - 128, block, sizeof block) || block[0] != 'T' ||
        block[1] != 'A' || block[2] != 'G')
        return std::nullopt;
    Mp3Tag tag;
    std::string* fields[5] = {&tag.title, &tag.artist, &tag.album, &tag.year, &tag.comment};
    for (int i = 0; i < 5; ++i) {
        std::string_view field(reinterpret_cast<const char*>(block) + kTagOffsets[i],
                               static_cast<size_t>(kTagLengths[i]));
        *fields[i] = FlattenLineBreaks(CutAtNull(field));
    }
    return tag;
}

std::string ReadMp3Tag(const std::string& path) {
    std::optional<Mp3Tag> tag = ReadMp3Fields(path);
    if (!tag) return "No tag";
    const std::string* fields[5] = {&tag->title, &tag->artist, &tag->album, &tag->year, &tag->comment};
    std::string out;
    for (int i = 0; i < 5; ++i) {
        out += kTagLabels[i];
        out += *fields[i];
        out += "\r\n";
    }
    return out;
}

std::string TagValue(std::string_view text, std::string_view word) {
    // A label starts its line: "Artist" inside a title is no label.
    size_t at = text.find(word);
    // A match counts only at the start of the text or right after CR LF; any other match is passed
    // over by searching again from the next character.
    while (at != std::string_view::npos && at != 0 && !(at >= 2 && text.substr(at - 2, 2) == "\r\n"))
        at = text.find(word, at + 1);
    // The value starts 11 characters after the label, the width of "Width    = ". A match too
    // close to the end gives an empty value.
    if (at == std::string_view::npos || at + 11 > text.size()) return {};
    size_t start = at + 11;
    size_t end = text.find("\r\n", start);
    std::string v(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    // Only Width and Height are trimmed; other values keep their spaces.
    if (word == "Width" || word == "Height") v = Trim(v);
    return v;
}

std::optional<PictureSize> ReadPictureDimensions(const std::string& path) {
    RegularFileReader f(path);
    if (!f.ok()) return std::nullopt;
    const int64_t size = static_cast<int64_t>(f.size());
    unsigned char h[26] = {};
    // Reads up to 26 header bytes; files under 10 bytes are rejected, and a shorter read leaves
    // the rest of h zeroed.
    if (size < 10 || !f.readAt(0, h, static_cast<size_t>(size < 26 ? size : 26))) return std::nullopt;
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG: the IHDR chunk must come first, with the width and height stored big-endian at offsets
    // 16 and 20.
    if (size >= 24 && std::equal(kPng, kPng + 8, h)) {
        if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return std::nullopt;
        return sized(be32(h + 16), be32(h + 20));
    }
    // GIF87a or GIF89a: the screen width and height are stored little-endian at offsets 6 and 8.
    if (h[0] == 'G' && h[1] == 'I' && h[2] == 'F' && h[3] == '8' && (h[4] == '7' || h[4] == '9') && h[5] == 'a')
        return sized(le16(h + 6), le16(h + 8));
    if (h[0] == 'B' && h[1] == 'M' && size >= 26) {
        uint32_t dib = le32(h + 14);
        // A 12-byte DIB header has 16-bit sizes. Headers of 40 bytes or more store a 32-bit width
        // at 18 and a height at 22, and other sizes are refused. A negative width is rejected by
        // sized().
        if (dib == 12) return sized(le16(h + 18), le16(h + 20));
        if (dib < 40) return std::nullopt;
        int32_t height = static_cast<int32_t>(le32(h + 22)); // negative: stored top-down
        // The height's magnitude is taken in 64 bits, so INT32_MIN does not overflow.
        return sized(static_cast<int32_t>(le32(h + 18)), height < 0 ? -static_cast<int64_t>(height) : height);
    }
    if (h[0] == 0xFF && h[1] == 0xD8) return jpegSize(f, size);
    return std::nullopt;
}

std::optional<std::string> ReadPictureSize(const std::string& path) {
    auto s = ReadPictureDimensions(path);
    if (!s) return std::nullopt;
    return "Width    = " + formatNumber(s->width, "###,###") + "\r\nHeight   = " +
           formatNumber(s->height, "###,###") + "\r\n";
}

void AppendCreatedText(std::string& out, bool hasCreated, std::time_t created, LocalTimes* times) {
    // With no created time, nothing is appended. A null times makes each call convert the time
    // directly.
    if (hasCreated) appendDateText(out, times ? times->of(created) : DateTime::fromTimeT(created), true);
}

void AppendAccessedText(std::string& out, std::time_t accessed, LocalTimes* times) {
    appendDateText(out, times ? times->of(accessed) : DateTime::fromTimeT(accessed), false);
}

std::string CreatedText(bool hasCreated, std::time_t created) {
    std::string s;
    AppendCreatedText(s, hasCreated, created);
    return s;
}

std::string AccessedText(std::time_t accessed) {
    std::string s;
    AppendAccessedText(s, accessed);
    return s;
}

void SetExtraInfoHeaders(FileList& files, bool withPictures) {
    files.headers[Width] = "Width";
    files.headers[Height] = "Height";
    files.headers[Artist] = "MP3 Artist";
    files.headers[Title] = "MP3 Title";
    files.headers[Album] = "MP3 Album";
    // Without pictures, the Width and Height columns are hidden by giving them a width of 0.
    if (!withPictures) files.widths[Width] = files.widths[Height] = 0;
}

namespace {

// What the pass takes from one examination of a file.
struct Facts {
    bool ok = false;
    bool hasCreated = false;
    std::time_t created = 0, accessed = 0;
    uint32_t uid = 0;
};

Facts factsOf(const FileStat& st) { return {st.exists, st.hasCreated, st.created, st.accessed, st.uid}; }

// The files of one folder examined with a single listing, for a run of rows
// in that folder: far cheaper than one path lookup per file. Buffers are kept
// between folders.
class FolderFacts {
public:
    void load(Platform& p, const std::string& folder) {
        names_.clear();
        entries_.clear();
        p.listFolder(folder, true, [&](const Platform::DirEntry& e) {
            // Only regular files that come with stat data are kept. Their names go end to end into
            // one string, and each entry keeps an offset and a length.
            if (!e.isRegular || !e.stat) return true;
            entries_.push_back({names_.size(), e.nameLen, factsOf(*e.stat)});
            names_.append(e.name, e.nameLen);
            return true;
        });
        // Sorting by name lets find() use a binary search.
        std::sort(entries_.begin(), entries_.end(),
                  [&](const Entry& a, const Entry& b) { return name(a) < name(b); });
    }
    // nullptr when the folder has no such regular file.
    const Facts* find(std::string_view n) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), n,
                                   [&](const Entry& e, std::string_view v) { return name(e) < v; });
        return it != entries_.end() && name(*it) == n ? &it->facts : nullptr;
    }

private:
    struct Entry {
        size_t off, len;
        Facts facts;
    };
    std::string_view name(const Entry& e) const { return std::string_view(names_).substr(e.off, e.len); }
    std::string names_;
    std::vector<Entry> entries_;
};

// Rows in a run of the same folder from which one listing pays off.
constexpr size_t kListingRun = 8;

} // namespace

bool GetExtraInfoForFiles(MainModel& m, bool withPictures) {
    Host& h = host();
    FileList& files = m.files;
    // Clears any earlier halt so the pass does not stop at once.
    m.setHalt(false);
    h.setBusy(true);
    SetExtraInfoHeaders(files, withPictures);
    m.showProgress(true);

    Platform& p = platform();
    const size_t n = files.size();
    bool finished = true;
    std::string path, folder, created, accessed, owner;
    FolderFacts listed;
    size_t runEnd = 0; // rows before this one in `folder` are covered by `listed`
    int lastPercent = -1;
    for (size_t row = 0; row < n; ++row) {
        std::string_view dir = files.field(row, Path);
        std::string_view name = files.field(row, Filename);
        path.assign(dir);
        // Joins folder and name with exactly one '/'.
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
        std::string_view type = files.field(row, Type);
        // Computed in 64 bits from row + 1, so with n = 200 row 1 gives 1 and the last row gives
        // 100. setProgress is called only when the value changes. n is at least 1 inside the loop.
        int percent = static_cast<int>(static_cast<uint64_t>(row + 1) * 100 / n);
        if (percent != lastPercent) m.setProgress(lastPercent = percent);

        // At a row not yet covered, the lookahead checks up to 8 rows. For rows 10..19 in one
        // folder, end reaches 18, the run is extended to 20, the folder is listed once and runEnd
        // becomes 20. With fewer than 8 rows nothing is listed, and the lookahead runs again at
        // the next row. Only consecutive rows count.
        if (row >= runEnd) {
            size_t end = row + 1;
            while (end < n && end - row < kListingRun && files.field(end, Path) == dir) ++end;
            if (end - row >= kListingRun) {
                while (end < n && files.field(end, Path) == dir) ++end;
                folder.assign(dir);
                listed.load(p, folder);
                runEnd = end;
            }
        }
        Facts facts;
        // A name missing from the listing falls back to its own stat; a failed stat leaves
        // facts.ok false and the three texts empty.
        const Facts* known = row < runEnd ? listed.find(name) : nullptr;
        if (known) {
            facts = *known;
        } else {
            FileStat st;
            if (p.fileStat(path, st)) facts = factsOf(st);
        }
        created.clear();
        accessed.clear();
        owner.clear();
        if (facts.ok) {
            created = CreatedText(facts.hasCreated, facts.created);
            accessed = AccessedText(facts.accessed);
            owner = p.accountName(facts.uid);
        }

        if (type == "MP3") {
            // The fields by their places in the tag; a missing tag empties them.
            std::optional<Mp3Tag> tag = ReadMp3Fields(path);
            // A missing tag writes empty strings, clearing any earlier values.
            const Mp3Tag none;
            const Mp3Tag& t = tag ? *tag : none;
            files.setFields(row, {{Artist, t.artist}, {Title, t.title}, {Album, t.album}, {Created, created},
                                  {Accessed, accessed}, {Owner, owner}});
        } else if (withPictures && isPictureType(type)) {
            auto text = ReadPictureSize(path);
            std::string w = text ? TagValue(*text, "Width") : std::string();
            std::string ht = text ? TagValue(*text, "Height") : std::string();
            files.setFields(row, {{Width, w}, {Height, ht}, {Created, created}, {Accessed, accessed},
                                  {Owner, owner}});
        } else {
            files.setFields(row, {{Created, created}, {Accessed, accessed}, {Owner, owner}});
        }

        // The halt is checked after the row is written, so every processed row is complete.
        if (m.halted()) {
            finished = false;
            break;
        }
        // Every 32 rows the host gets to handle events, which is how a halt request can arrive.
        if (row % 32 == 31) pump(m);
    }
    // Progress and the busy state are reset whether the pass finished or halted.
    m.showProgress(false);
    h.setBusy(false);
    return finished;
}

void ExtraInfoCommand(MainModel& m) {
    Answer a = host().message(
        "This will collect information for each file in the list, and can take a long time.\r\n"
        "Do you also want to get Picture width and height? (only really useful for web development)",
        "About to collect extra file information", Buttons::YesNoCancel, Icon::Question);
    // Cancel does nothing; Yes adds picture sizes, and No runs the pass without them.
    if (a == Answer::Cancel) return;
    GetExtraInfoForFiles(m, a == Answer::Yes);
}

} // namespace dr::roll
