#pragma once
// What a Linux user expects to see about a program or library where a
// Windows file shows its version resource: the ELF class, type, machine,
// soname and build id, read with bounds checks on every offset the file states.
#include <optional>
#include <string>

namespace dr::roll {

struct ElfFacts {
    int bits = 0;             // 32 or 64
    bool bigEndian = false;
    std::string type;         // "executable", "shared library", ...
    std::string machine;      // "x86-64", "AArch64", ... or "machine 1234"
    std::string soname;       // "" when none
    std::string buildId;      // lower-case hex; "" when none
};

// True when the file starts with the ELF magic.
bool isElfFile(const std::string& path);
// nullopt when the file is not a readable ELF file.
std::optional<ElfFacts> ReadElfFacts(const std::string& path);
// The facts as labelled lines, each ending with CR LF, laid out like the
// version block of Windows files.
std::string elfFactsText(const ElfFacts& f);

} // namespace dr::roll
