#pragma once
// The lists of the "File Types" dialog: which extensions each way of viewing
// takes, as [HowToDisplayFiles] of dirroll.INI keeps them ("GIF,JPG,").
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace dr::roll {

class FileTypeLists {
public:
    static constexpr int kCount = 6;
    // Settings keys and the dialog's captions, in the dialog's order.
    static const std::array<const char*, kCount> kKeys;
    static const std::array<const char*, kCount> kCaptions;

    // Reads the six lists through the settings reader (so "Picture = GIF,"
    // is read as the mode choice reads it); a missing key is an empty list.
    void load(const std::string& iniPath);
    // Writes the lists that differ from what load() read, and nothing else.
    // Returns how many were written.
    int save(const std::string& iniPath) const;

    const std::string& list(int which) const { return lists_[which]; }
    std::vector<std::string> items(int which) const;
    void setItems(int which, const std::vector<std::string>& items);
    // Adds what was typed as the last item(s): trimmed, upper case, a leading
    // "*." or "." dropped, several items when separated by commas. False when
    // nothing is left to add.
    bool add(int which, std::string_view typed);
    // Removes item `index` (from 0) of the list; out of range does nothing.
    void remove(int which, size_t index);

private:
    std::array<std::string, kCount> lists_, loaded_;
};

// An extension as the lists keep it: "*.jpg" and ".jpg" give "JPG".
std::string NormalizeExtension(std::string_view typed);
// "GIF,JPG," from the items (empty ones left out); "" for none.
std::string JoinListItems(const std::vector<std::string>& items);
// The non-empty pieces between commas, as many as there are.
std::vector<std::string> SplitListItems(std::string_view list);

} // namespace dr::roll
