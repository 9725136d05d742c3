/*
 * Reads per-mode extension lists and colour texts from the [HowToDisplayFiles] section into a
 * FileTypeTable, then maps a file name to a display mode and a row colour. ChooseDisplayMode
 * upper-cases the extension and looks for it in each list, in a fixed order, through
 * ListHoldsItem. DisplayColourOf uses that mode to index the colour values parsed at load time.
 * Until the process-wide table is loaded, its lists are empty and all colours are 0, so every name
 * gets the fixed-text mode and colour 0.
 */
#include "dirroll/core/file_types.h"

#include <cctype>

#include "common/ini.h"
#include "common/runtime.h"

namespace dr::roll {

// A function-local static, created on first call, so every caller shares one table.
FileTypeTable& fileTypeTable() {
    static FileTypeTable t;
    return t;
}

namespace {

// Only blanks and tabs are stripped; an all-blank text gives "", e.g. "  GIF, " gives "GIF,".
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Keys in the order the table is read; index = display mode.
constexpr const char* kListKeys[7] = {nullptr, nullptr, "Picture", "Web", "Strings", "Details", "OLE"};
// Indices 0 and 1 have no key; the loading loops run only from kModePicture to kModeOle.
constexpr const char* kColourKeys[7] = {nullptr, nullptr, "ColorPicture", "ColorWeb", "ColorStrings",
                                        "ColorDetails", "ColorOLE"};

// Lists are searched in this order; the first holding the extension wins.
constexpr int kSearchOrder[5] = {kModeOle, kModeStrings, kModeWeb, kModePicture, kModeDetails};

} // namespace

void LoadFileTypeTable() { LoadFileTypeTable(fileTypeTable(), rt().sideFile("dirroll.INI")); }

void LoadFileTypeTable(FileTypeTable& t, const std::string& iniPath) {
    const char* section = "HowToDisplayFiles";
    for (int m = kModePicture; m <= kModeOle; ++m) {
        std::string v = ReadIniValue(iniPath, section, kListKeys[m]);
        // A blank value is stored as "0"; otherwise the untrimmed text is kept, and ListHoldsItem
        // trims each item itself.
        t.lists[m] = trimmed(v).empty() ? std::string("0") : v;
    }
    // Modes 0, 1 and 7 are never read from the file, so their colour stays "0" and their value 0.
    for (auto& c : t.colours) c.assign(1, '0');
    for (int m = kModePicture; m <= kModeOle; ++m) {
        std::string v = trimmed(ReadIniValue(iniPath, section, kColourKeys[m]));
        if (!v.empty()) t.colours[m] = v;
    }
    // anyColour lets DisplayColourOf return 0 at once, without a mode search, when every value is
    // 0.
    t.anyColour = false;
    for (int m = 0; m < 8; ++m) {
        t.colourValue[m] = ParseColourText(t.colours[m]);
        t.anyColour = t.anyColour || t.colourValue[m] != 0;
    }
}

std::string_view ExtensionOf(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot counts: ".bashrc" gives "bashrc", and "a." gives "", which
    // ChooseDisplayMode treats as fixed text.
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

int ChooseDisplayMode(std::string_view fileName) { return ChooseDisplayMode(fileTypeTable(), fileName); }

int ChooseDisplayMode(const FileTypeTable& t, std::string_view fileName) {
    std::string_view ext = ExtensionOf(fileName);
    if (ext.empty()) return kModeFixedText;
    // Upper-case on the stack: this runs once per listed file.
    char buf[64];
    std::string big;
    char* up = buf;
    // Extensions up to 64 characters fit the stack buffer; longer ones use the heap string.
    if (ext.size() > sizeof buf) {
        big.resize(ext.size());
        up = big.data();
    }
    for (size_t i = 0; i < ext.size(); ++i)
        up[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i])));
    std::string_view key(up, ext.size());
    for (int m : kSearchOrder)
        if (ListHoldsItem(t.lists[m], key)) return m;
    return kModeFixedText;
}

bool ListHoldsItem(std::string_view list, std::string_view item) {
    // Whole comma-separated items only: "C" is no item of "COM,DLL,".
    if (item.empty()) return false;
    // The "<=" also checks the text after the last comma; for "COM,DLL," that is an empty piece,
    // which never equals the non-empty item.
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view piece = list.substr(at, comma - at);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (piece == item) return true;
        at = comma + 1;
    }
    return false;
}

uint32_t DisplayColourOf(std::string_view fileName) { return DisplayColourOf(fileTypeTable(), fileName); }

uint32_t DisplayColourOf(const FileTypeTable& t, std::string_view fileName) {
    if (!t.anyColour) return 0;
    return t.colourValue[ChooseDisplayMode(t, fileName)];
}

uint32_t ParseColourText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.empty()) return 0;
    uint64_t v = 0;
    // "&H" needs at least one digit after it; a bare "&H" falls to the decimal loop, which returns
    // 0 at '&'.
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        s.remove_prefix(2);
        // Eight hex digits at most keep the value within 32 bits; "&HFF" gives 255.
        if (s.size() > 8) return 0;
        for (char c : s) {
            int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                : -1;
            if (d < 0) return 0;
            v = v * 16 + static_cast<uint64_t>(d);
        }
        return static_cast<uint32_t>(v);
    }
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so "4294967296" gives 0 rather than a wrapped value.
        if (v > 0xFFFFFFFFu) return 0;
    }
    return static_cast<uint32_t>(v);
}

} // namespace dr::roll
