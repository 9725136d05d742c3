/*
 * Reads identifying facts from an ELF file's headers. ReadElfFacts checks the 16-byte identity for
 * class and byte order. It then reads the program header table into Segment records through a
 * Reader that decodes integers of either width and byte order. The dynamic segment supplies the
 * soname and a note segment the GNU build id, and elfFactsText lays the result out as labelled
 * lines. Header counts and segment lengths are capped before any loop relies on them.
 */
#include "dirroll/viewers/elf_info.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/user_file.h"

namespace dr::roll {

namespace {

constexpr uint32_t kPtLoad = 1, kPtDynamic = 2, kPtInterp = 3, kPtNote = 4;
constexpr uint64_t kDtNull = 0, kDtStrtab = 5, kDtSoname = 14;
constexpr uint32_t kNtGnuBuildId = 3;
// A file that states more headers or a longer note than this is not read further.
constexpr uint64_t kMaxHeaders = 4096;
// Caps how much of a dynamic or note segment is walked, and the largest note name or descriptor
// accepted.
constexpr uint64_t kMaxSection = 1 << 20;

class Reader {
public:
    Reader(UserFile& f, bool big, bool wide) : f_(f), big_(big), wide_(wide) {}
    bool ok() const { return ok_; }
    // Assembles bytes least significant first, taking them from the end when big_: bytes 01 02
    // give 0x0201 little-endian and 0x0102 big-endian. After one failed read ok_ stays false, and
    // every later call returns 0 without reading.
    uint64_t u(uint64_t at, int bytes) {
        uint8_t b[8] = {};
        if (!ok_ || !f_.readAt(at, b, static_cast<size_t>(bytes))) {
            ok_ = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(b[big_ ? bytes - 1 - i : i]) << (8 * i);
        return v;
    }
    // A file-width word: 8 bytes in 64-bit files, 4 in 32-bit ones.
    uint64_t word(uint64_t at) { return u(at, wide_ ? 8 : 4); }
    bool wide() const { return wide_; }
    UserFile& file() { return f_; }

private:
    UserFile& f_;
    bool big_, wide_;
    bool ok_ = true;
};

struct Segment {
    uint32_t type;
    uint64_t offset, vaddr, filesz;
};

std::string machineName(uint16_t m) {
    switch (m) {
    case 3: return "Intel 80386";
    case 8: return "MIPS";
    case 20: return "PowerPC";
    case 21: return "PowerPC64";
    case 22: return "IBM S/390";
    case 40: return "ARM";
    case 62: return "x86-64";
    case 183: return "AArch64";
    case 243: return "RISC-V";
    case 258: return "LoongArch";
    default: return "machine " + std::to_string(m);
    }
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

// The file offset of a virtual address, through the loaded segments.
bool fileOffsetOf(const std::vector<Segment>& segs, uint64_t addr, uint64_t& off) {
    for (const Segment& s : segs)
        if (s.type == kPtLoad && addr >= s.vaddr && addr - s.vaddr < s.filesz) {
            off = s.offset + (addr - s.vaddr);
            return true;
        }
    return false;
}

std::string readCString(UserFile& f, uint64_t at) {
    std::string s;
    char c = 0;
    while (s.size() < 4096 && f.readAt(at + s.size(), &c, 1) && c != '\0') s += c;
    return s;
}

} // namespace

bool isElfFile(const std::string& path) {
    UserFile f;
    char magic[4];
    return f.open(path) && f.readAt(0, magic, 4) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

std::optional<ElfFacts> ReadElfFacts(const std::string& path) {
    UserFile f;
    uint8_t id[16];
    if (!f.open(path) || !f.readAt(0, id, 16) || std::memcmp(id, "\x7f" "ELF", 4) != 0) return std::nullopt;
    // Byte 4 is the class (1 is 32-bit, 2 is 64-bit) and byte 5 the data encoding (1 little, 2
    // big); any other value rejects the file.
    if ((id[4] != 1 && id[4] != 2) || (id[5] != 1 && id[5] != 2)) return std::nullopt;
    ElfFacts facts;
    facts.bits = id[4] == 2 ? 64 : 32;
    facts.bigEndian = id[5] == 2;
    Reader r(f, facts.bigEndian, facts.bits == 64);
    // e_type and e_machine are 2-byte fields at 16 and 18 in both classes. e_phoff, e_phentsize
    // and e_phnum sit at 32, 54 and 56 in 64-bit files and at 28, 42 and 44 in 32-bit ones.
    const uint16_t type = static_cast<uint16_t>(r.u(16, 2));
    facts.machine = machineName(static_cast<uint16_t>(r.u(18, 2)));
    const uint64_t phoff = r.word(r.wide() ? 32 : 28);
    const uint64_t phentsize = r.u(r.wide() ? 54 : 42, 2);
    const uint64_t phnum = r.u(r.wide() ? 56 : 44, 2);
    // The Reader's ok flag covers all five reads, so one check suffices.
    if (!r.ok()) return std::nullopt;

    std::vector<Segment> segs;
    // With more headers than kMaxHeaders, or entries smaller than a program header (56 or 32
    // bytes), the table is skipped and only class, type and machine are reported.
    if (phnum <= kMaxHeaders && phentsize >= (r.wide() ? 56u : 32u)) {
        for (uint64_t i = 0; i < phnum; ++i) {
            const uint64_t at = phoff + i * phentsize;
            Segment s{};
            s.type = static_cast<uint32_t>(r.u(at, 4));
            if (r.wide()) {
                s.offset = r.u(at + 8, 8);
                s.vaddr = r.u(at + 16, 8);
                s.filesz = r.u(at + 32, 8);
            } else {
                s.offset = r.u(at + 4, 4);
                s.vaddr = r.u(at + 8, 4);
                s.filesz = r.u(at + 16, 4);
            }
            // A header that cannot be read ends the table, and the segments read before it are
            // kept.
            if (!r.ok()) break;
            segs.push_back(s);
        }
    }
    bool interp = false;
    for (const Segment& s : segs) interp = interp || s.type == kPtInterp;
    switch (type) {
    case 1: facts.type = "relocatable object"; break;
    case 2: facts.type = "executable"; break;
    // ELF type 3 covers both; a PT_INTERP segment, which names a program loader, marks it as a
    // position-independent executable.
    case 3: facts.type = interp ? "position-independent executable" : "shared library"; break;
    case 4: facts.type = "core dump"; break;
    default: facts.type = "type " + std::to_string(type); break;
    }

    for (const Segment& s : segs) {
        // Only the first dynamic segment that yields a soname is used.
        if (s.type == kPtDynamic && facts.soname.empty()) {
            Reader d(f, facts.bigEndian, r.wide());
            // Each dynamic entry is a tag word followed by a value word: 16 bytes in 64-bit files
            // and 8 in 32-bit ones, with the value at half the entry.
            const uint64_t entry = r.wide() ? 16 : 8;
            uint64_t strtab = 0, soname = 0;
            bool haveStrtab = false, haveSoname = false;
            // The walk stops at DT_NULL, at a failed read, or after min(filesz, kMaxSection)
            // bytes.
            for (uint64_t at = s.offset; at + entry <= s.offset + std::min(s.filesz, kMaxSection); at += entry) {
                const uint64_t tag = d.word(at), val = d.word(at + entry / 2);
                if (!d.ok() || tag == kDtNull) break;
                if (tag == kDtStrtab) haveStrtab = true, strtab = val;
                if (tag == kDtSoname) haveSoname = true, soname = val;
            }
            uint64_t off = 0;
            // DT_STRTAB holds a virtual address, so it is mapped to a file offset through the
            // loaded segments; DT_SONAME is an offset into that string table.
            if (haveStrtab && haveSoname && fileOffsetOf(segs, strtab, off)) facts.soname = readCString(f, off + soname);
        }
        if (s.type == kPtNote && facts.buildId.empty()) {
            Reader n(f, facts.bigEndian, r.wide());
            const uint64_t end = s.offset + std::min(s.filesz, kMaxSection);
            // Each note is a 12-byte header (name size, descriptor size, type) followed by name
            // and descriptor, each padded to 4 bytes. A note at 100 with namesz 4 and descsz 20
            // has its name at 112, its descriptor at 116 and the next note at 136.
            for (uint64_t at = s.offset; at + 12 <= end;) {
                const uint64_t namesz = n.u(at, 4), descsz = n.u(at + 4, 4), ntype = n.u(at + 8, 4);
                // Sizes over kMaxSection end the walk before they enter the offset sums.
                if (!n.ok() || namesz > kMaxSection || descsz > kMaxSection) break;
                const uint64_t name = at + 12, desc = name + ((namesz + 3) & ~uint64_t(3));
                const uint64_t next = desc + ((descsz + 3) & ~uint64_t(3));
                // A note running past the segment's end ends the walk.
                if (next > end) break;
                char gnu[4] = {};
                // The name must be the four bytes "GNU\0"; the first build id found ends the
                // search.
                if (ntype == kNtGnuBuildId && namesz == 4 && f.readAt(name, gnu, 4) && std::memcmp(gnu, "GNU", 4) == 0 &&
                    descsz > 0) {
                    std::vector<uint8_t> bytes(static_cast<size_t>(descsz));
                    if (f.readAt(desc, bytes.data(), bytes.size())) facts.buildId = hex(bytes);
                    break;
                }
                at = next;
            }
        }
    }
    return facts;
}

std::string elfFactsText(const ElfFacts& f) {
    std::string out;
    auto line = [&out](const char* label, const std::string& value) {
        out += label;
        out += value;
        out += "\r\n";
    };
    // A 64-bit little-endian file gives "ELF 64-bit LSB".
    line("File Class:        ", "ELF " + std::to_string(f.bits) + "-bit " + (f.bigEndian ? "MSB" : "LSB"));
    line("File Type:         ", f.type);
    line("Machine:           ", f.machine);
    line("Soname:            ", f.soname);
    line("Build ID:          ", f.buildId);
    return out;
}

} // namespace dr::roll
