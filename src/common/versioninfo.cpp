/*
 * Reads the version information of a PE image held in memory or in a file. locateVersionBlock
 * walks the headers, the section table and three levels of resource directory to copy out the raw
 * version block. parseVersionBlock then walks that block's nested nodes into string tables and one
 * translation. Every read of the image goes through Source, which checks bounds before calling the
 * span or file backend. VersionResource answers lookups by table key and name, and
 * versionInfoTextOf formats eight fixed fields as labelled lines.
 */
#include "common/versioninfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/fileio.h"
#include "common/format.h"

namespace dr {

namespace {

// Random access to the bytes of an image; every read is checked against its size.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    virtual bool readAt(uint64_t off, void* dst, size_t n) const = 0;

    // Checks the range in a form that cannot overflow before calling readAt, so the backends can
    // copy without checks of their own.
    bool read(uint64_t off, void* dst, size_t n) const {
        if (off > size() || n > size() - off) return false;
        return readAt(off, dst, n);
    }
    bool u16(uint64_t off, uint16_t& v) const {
        uint8_t b[2];
        if (!read(off, b, 2)) return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(uint64_t off, uint32_t& v) const {
        uint8_t b[4];
        if (!read(off, b, 4)) return false;
        v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
};

class SpanSource : public Source {
public:
    explicit SpanSource(std::span<const uint8_t> s) : s_(s) {}
    uint64_t size() const override { return s_.size(); }
    bool readAt(uint64_t off, void* dst, size_t n) const override {
        // Relies on Source::read having already checked off and n against the span's size.
        if (n) std::memcpy(dst, s_.data() + off, n);
        return true;
    }

private:
    std::span<const uint8_t> s_;
};

class FileSource : public Source {
public:
    explicit FileSource(const RegularFileReader& file) : file_(file) {}
    uint64_t size() const override { return file_.size(); }
    bool readAt(uint64_t off, void* dst, size_t n) const override { return file_.readAt(off, dst, n); }

private:
    const RegularFileReader& file_;
};

struct Section {
    // Virtual address, virtual size, size on disk and file offset of one section header.
    uint32_t va, vsize, rawSize, rawPtr;
};

constexpr uint32_t kMaxSections = 96;       // the loader's own limit
constexpr uint32_t kMaxEntries = 4096;      // per resource directory
constexpr size_t kMaxBlock = 65536;         // a version block's length is 16-bit
constexpr uint32_t kRtVersion = 16;

// File offset of an RVA, or false when no section holds it.
bool rvaToOffset(const std::vector<Section>& secs, uint32_t rva, uint64_t& off) {
    for (const auto& s : secs) {
        // A section covers the larger of its virtual and raw sizes; an RVA past the raw part
        // exists only in memory and has no file offset.
        uint64_t span = std::max(s.vsize, s.rawSize);
        if (rva >= s.va && rva - s.va < span) {
            uint64_t delta = rva - s.va;
            // Example: va 0x1000, rawSize 0x800, rawPtr 0x400 maps RVA 0x1200 to offset 0x600,
            // while RVA 0x1900 gives false.
            if (delta >= s.rawSize) return false; // in memory only
            off = uint64_t(s.rawPtr) + delta;
            return true;
        }
    }
    return false;
}

// One entry of a resource directory at dirOff (relative to the resource root).
// wantId < 0 takes the first entry.
bool resourceEntry(const Source& src, const std::vector<Section>& secs, uint32_t resRva, uint32_t dirOff,
                   int64_t wantId, uint32_t& target) {
    uint64_t off;
    if (!rvaToOffset(secs, resRva + dirOff, off)) return false;
    uint16_t named = 0, ids = 0;
    if (!src.u16(off + 12, named) || !src.u16(off + 14, ids)) return false;
    // The named and numbered entry counts at 12 and 14 are summed and capped, so a corrupt count
    // cannot drive an unbounded loop; the 8-byte entries start at 16.
    uint32_t n = std::min<uint32_t>(uint32_t(named) + ids, kMaxEntries);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t name = 0, data = 0;
        uint64_t e = off + 16 + uint64_t(i) * 8;
        if (!src.u32(e, name) || !src.u32(e + 4, data)) return false;
        // A set high bit marks a named entry, which never matches a number.
        if (wantId >= 0 && ((name & 0x80000000u) || name != uint32_t(wantId))) continue;
        // The data word's high bit says whether it leads to a subdirectory or, when clear, to a
        // data entry; the callers test it.
        target = data;
        return true;
    }
    return false;
}

bool locateVersionBlock(const Source& src, std::vector<uint8_t>& block) {
    uint8_t mz[2];
    if (!src.read(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z') return false;
    uint32_t peOff = 0;
    if (!src.u32(0x3C, peOff)) return false;
    uint8_t sig[4];
    // The offset stored at 0x3C must point to the PE signature, and the COFF header follows it.
    if (!src.read(peOff, sig, 4) || std::memcmp(sig, "PE\0\0", 4) != 0) return false;
    uint64_t coff = uint64_t(peOff) + 4;
    uint16_t nsec = 0, optSize = 0, magic = 0;
    if (!src.u16(coff + 2, nsec) || !src.u16(coff + 16, optSize)) return false;
    uint64_t opt = coff + 20;
    if (!src.u16(opt, magic)) return false;
    uint64_t countAt, dirsAt;
    // 0x10b is PE32 and 0x20b is PE32+; they place the directory count and the directory array at
    // different offsets in the optional header.
    if (magic == 0x10b) { countAt = 92; dirsAt = 96; }
    else if (magic == 0x20b) { countAt = 108; dirsAt = 112; }
    else return false;
    uint32_t ndirs = 0, resRva = 0, resSize = 0;
    // The resource directory is the third entry (index 2), so at least three entries must exist
    // and fit inside the optional header's stated size.
    if (!src.u32(opt + countAt, ndirs) || ndirs < 3) return false;
    if (dirsAt + 3 * 8 > optSize) return false;
    if (!src.u32(opt + dirsAt + 16, resRva) || !src.u32(opt + dirsAt + 20, resSize)) return false;
    if (resRva == 0 || resSize == 0) return false;

    std::vector<Section> secs;
    uint64_t sh = opt + optSize;
    // Section headers follow the optional header at 40 bytes each; a truncated table just yields
    // fewer sections.
    for (uint32_t i = 0; i < std::min<uint32_t>(nsec, kMaxSections); ++i) {
        uint8_t raw[40];
        if (!src.read(sh + uint64_t(i) * 40, raw, 40)) break;
        auto le = [&](int at) {
            return uint32_t(raw[at]) | (uint32_t(raw[at + 1]) << 8) | (uint32_t(raw[at + 2]) << 16) |
                   (uint32_t(raw[at + 3]) << 24);
        };
        secs.push_back({le(12), le(8), le(16), le(20)});
    }

    // Type 16, then the first name, then the first language.
    uint32_t t = 0;
    // The first two levels must lead to subdirectories and the third to a data entry; any other
    // shape means no version block.
    if (!resourceEntry(src, secs, resRva, 0, kRtVersion, t) || !(t & 0x80000000u)) return false;
    if (!resourceEntry(src, secs, resRva, t & 0x7FFFFFFFu, -1, t) || !(t & 0x80000000u)) return false;
    if (!resourceEntry(src, secs, resRva, t & 0x7FFFFFFFu, -1, t) || (t & 0x80000000u)) return false;
    uint64_t dataEntry;
    // t is an offset from the resource root to a data entry, whose first two words are the data's
    // RVA within the image and its size.
    if (!rvaToOffset(secs, resRva + t, dataEntry)) return false;
    uint32_t dataRva = 0, dataSize = 0;
    if (!src.u32(dataEntry, dataRva) || !src.u32(dataEntry + 4, dataSize)) return false;
    uint64_t dataOff;
    if (!rvaToOffset(secs, dataRva, dataOff) || dataOff >= src.size()) return false;
    // The length is capped at the 64 KiB a 16-bit length allows and at what remains of the image;
    // an empty result counts as failure.
    size_t n = static_cast<size_t>(std::min<uint64_t>({dataSize, kMaxBlock, src.size() - dataOff}));
    block.resize(n);
    return n > 0 && src.read(dataOff, block.data(), n);
}

// ---- The version block ----------------------------------------------------------

void appendUtf8(std::string& out, uint32_t cp) {
    // Standard UTF-8 uses one byte below 0x80, then two, three or four bytes; e.g. U+00E9 becomes
    // 0xC3 0xA9.
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    }
}

// A node of the block: header, key, value, children, all inside [begin, end).
struct Node {
    size_t begin = 0, end = 0;       // the node's bytes
    uint16_t valueLength = 0, type = 0;
    std::string key;
    size_t valueBegin = 0;           // 4-aligned after the key
    size_t childrenBegin = 0;
};

class Block {
public:
    explicit Block(std::span<const uint8_t> b) : b_(b) {}

    // Unchecked; callers keep off + 1 inside the block.
    uint16_t u16(size_t off) const { return static_cast<uint16_t>(b_[off] | (b_[off + 1] << 8)); }

    // UTF-16 text from off up to a NUL, the limit, or at most maxUnits units.
    // Returns the offset after the NUL (or the limit).
    size_t text(size_t off, size_t limit, std::string& out, size_t maxUnits = SIZE_MAX) const {
        out.clear();
        size_t units = 0;
        // Needs two whole bytes per unit; a trailing odd byte is ignored.
        while (off + 1 < limit) {
            uint32_t c = u16(off);
            off += 2;
            if (c == 0) return off;
            // Past maxUnits the loop keeps scanning without storing, so the returned offset still
            // lands after the NUL.
            if (units >= maxUnits) continue;
            ++units;
            // A high surrogate followed by a low one forms one code point, e.g. 0xD83D 0xDE00
            // gives U+1F600; an unpaired surrogate becomes U+FFFD.
            if (c >= 0xD800 && c < 0xDC00 && off + 1 < limit) {
                uint32_t d = u16(off);
                if (d >= 0xDC00 && d < 0xE000) {
                    off += 2;
                    c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                } else c = 0xFFFD;
            } else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
            appendUtf8(out, c);
        }
        return limit;
    }

    // The node at off inside a parent ending at limit; false when there is none.
    bool node(size_t off, size_t limit, Node& n) const {
        // The limit is clipped to the block, which keeps the unchecked u16 reads below in range.
        if (limit > b_.size()) limit = b_.size();
        if (off + 6 > limit) return false;
        size_t len = u16(off);
        // A length under 6 cannot hold the header and would keep the walk in place.
        if (len < 6) return false;
        n.begin = off;
        n.end = std::min(off + len, limit);
        n.valueLength = u16(off + 2);
        n.type = u16(off + 4);
        size_t afterKey = text(off + 6, n.end, n.key, 64);
        n.valueBegin = std::min(align4(afterKey), n.end);
        // For type 1 the value length counts UTF-16 units, so 5 means 10 bytes; otherwise it
        // counts bytes.
        size_t valueBytes = n.type == 1 ? size_t(n.valueLength) * 2 : n.valueLength;
        n.childrenBegin = std::min(align4(n.valueBegin + valueBytes), n.end);
        return true;
    }

    static size_t align4(size_t v) { return (v + 3) & ~size_t(3); }

    // Calls fn for each child of parent.
    template <class Fn>
    void children(const Node& parent, size_t skipValue, Fn fn) const {
        // A nonzero skipValue starts after the parent's value; zero starts at the value itself.
        size_t off = skipValue ? parent.childrenBegin : parent.valueBegin;
        Node c;
        // The guard and the no-progress break bound the walk on a malformed block.
        for (int guard = 0; guard < 4096 && node(off, parent.end, c); ++guard) {
            fn(c);
            size_t next = align4(c.end);
            if (next <= off) break;
            off = next;
        }
    }

    size_t size() const { return b_.size(); }
    std::span<const uint8_t> bytes() const { return b_; }

private:
    std::span<const uint8_t> b_;
};

} // namespace

bool parseVersionBlock(std::span<const uint8_t> bytes, VersionResource& out) {
    // Resets out first, so a failed parse leaves it empty.
    out = VersionResource{};
    Block b(bytes);
    Node root;
    if (!b.node(0, bytes.size(), root) || root.key != "VS_VERSION_INFO") return false;
    // The root's value is the fixed file information; children follow it.
    b.children(root, true, [&](const Node& kid) {
        if (iequals(kid.key, "StringFileInfo")) {
            b.children(kid, true, [&](const Node& table) {
                VersionResource::Table t;
                t.key = table.key;
                b.children(table, true, [&](const Node& str) {
                    std::string value;
                    // A string's value is read up to a NUL or 128 units from its value offset, not
                    // from its stated length.
                    b.text(str.valueBegin, str.end, value, 128);
                    t.strings.emplace_back(str.key, std::move(value));
                });
                out.tables.push_back(std::move(t));
            });
        } else if (iequals(kid.key, "VarFileInfo")) {
            b.children(kid, true, [&](const Node& var) {
                // Only the first Translation counts; its first four value bytes give the language,
                // then the code page.
                if (out.hasTranslation || !iequals(var.key, "Translation")) return;
                if (var.valueBegin + 4 <= var.end) {
                    out.language = b.u16(var.valueBegin);
                    out.codePage = b.u16(var.valueBegin + 2);
                    out.hasTranslation = true;
                }
            });
        }
    });
    return true;
}

std::string VersionResource::translationKey() const {
    // Without a translation the first table's key is used, or "" when there are no tables.
    if (!hasTranslation) return tables.empty() ? std::string() : tables.front().key;
    char buf[16];
    // Eight uppercase hex digits, e.g. language 0x0409 and code page 0x04B0 give "040904B0", which
    // query compares with iequals.
    std::snprintf(buf, sizeof buf, "%04X%04X", language, codePage);
    return buf;
}

std::string VersionResource::query(std::string_view tableKey, std::string_view name) const {
    for (const auto& t : tables) {
        // Keys match case-insensitively; a table lacking the name lets later tables with the same
        // key answer.
        if (!iequals(t.key, tableKey)) continue;
        for (const auto& [k, v] : t.strings)
            if (iequals(k, name)) return v;
    }
    return {};
}

bool VersionResource::find(std::string_view name, std::string& value) const {
    // Searches every table in order, whatever its key, and stops at the first name match; value is
    // left untouched when there is none.
    for (const auto& t : tables)
        for (const auto& [k, v] : t.strings)
            if (iequals(k, name)) {
                value = v;
                return true;
            }
    return false;
}

bool readVersionResource(std::span<const uint8_t> image, VersionResource& out) {
    SpanSource src(image);
    std::vector<uint8_t> block;
    return locateVersionBlock(src, block) && parseVersionBlock(block, out);
}

bool readVersionResourceFile(const std::string& path, VersionResource& out) {
    RegularFileReader file(path);
    if (!file.ok()) return false;
    FileSource src(file);
    std::vector<uint8_t> block;
    return locateVersionBlock(src, block) && parseVersionBlock(block, out);
}

std::string versionInfoTextOf(const VersionResource& res) {
    static const char* const kKeys[] = {"CompanyName",    "FileDescription",  "FileVersion", "InternalName",
                                        "LegalCopyright", "OriginalFileName", "ProductName", "ProductVersion"};
    static const char* const kLabels[] = {"Company Name:      ", "File Description:  ", "File Version:      ",
                                          "Internal Name:     ", "Legal Copyright:   ", "Original FileName: ",
                                          "Product Name:      ", "Product Version:   "};
    const std::string key = res.translationKey();
    std::string values[8];
    // Each field is looked up in the table chosen by translationKey, giving "" when it is absent.
    for (int i = 0; i < 8; ++i) values[i] = res.query(key, kKeys[i]);
    // A blank product version alone decides that there is no version info, whatever the other
    // fields hold.
    if (Trim(values[7]).empty()) return "No version info";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        out += kLabels[i];
        out += values[i];
        out += "\r\n";
    }
    return out;
}

std::string VersionInfoText(const std::string& path) {
    VersionResource res;
    // An empty path, or any failure to open, locate or parse, yields the same text as a blank
    // product version.
    if (path.empty() || !readVersionResourceFile(path, res)) return "No version info";
    return versionInfoTextOf(res);
}

} // namespace dr
