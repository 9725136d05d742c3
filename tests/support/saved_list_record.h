#pragma once
// Saved lists as tests write them: records of 14 fields, each followed by
// character 31, under a header line.
#include <cctype>
#include <string>
#include <vector>

namespace drtest {

// One record with the fields the client reads; the type is the name's
// extension in capitals, fields 7 to 13 are empty.
inline std::string drRecord(const std::string& name, const std::string& folder, const std::string& size = "      1,234",
                            const std::string& modified = "2026-12-09 17:05", const std::string& owner = "") {
    const std::string s = "\x1f";
    const size_t dot = name.rfind('.');
    std::string type = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string line = s + name + s + folder + s + size + s + type + s + modified + s;
    for (int f = 7; f <= 13; ++f) line += s;
    return line + owner + s;
}

// A whole saved list of CR LF lines.
inline std::string drList(const std::vector<std::string>& records) {
    std::string text = ";DR formatted list of files created by Dirroller - Wed, 9/12/2026 17:14:05\r\n";
    for (const std::string& r : records) text += r + "\r\n";
    return text;
}

} // namespace drtest
