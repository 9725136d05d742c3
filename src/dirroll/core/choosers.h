#pragma once
// The two chooser dialogs as data: the folder chooser (frmChoseDirectory) and
// the pattern chooser (frmChoseExtension). Both start from their side file
// (ff_paths.lis, ff_specs.lis) and write it back on OK; whoever opened them
// reloads its own list from that file.
#include <optional>
#include <string>
#include <vector>

namespace dr::roll {

// ---- Folder texts ---------------------------------------------------------------

// A folder text or profile name would be cut into other lines by these.
bool HasLineBreak(const std::string& text); // CR, LF or NUL
// The folder with one trailing '/'.
std::string WithTrailingSlash(std::string folder);
// Whether two folder entries name the same folder: compared without a
// trailing '*' and trailing '/'.
bool SameFolder(const std::string& a, const std::string& b);
// What a dropped item adds: a folder itself, a file its folder; with a trailing '/'.
std::string DroppedFolder(const std::string& path, bool isDir);
// The message for a refused folder text.
std::string LineBreakRefusal(const std::string& text);

// ---- Side files -------------------------------------------------------------------

// The side file's lines (empty lines skipped); none when it is missing.
std::vector<std::string> ReadSideFile(const std::string& name);
// Writes the lines (CR LF ended) through the atomic writer. On failure: the
// log line and a box with the reason; false.
bool WriteListFile(const std::string& path, const std::vector<std::string>& lines);
bool WriteSideFile(const std::string& name, const std::vector<std::string>& lines); // in the program folder

// ---- Folder chooser -------------------------------------------------------------------

struct FolderItem {
    std::string text;  // ends in '*' when ticked
    bool ticked = false;
};

class FolderChooser {
public:
    // Load: the items of ff_paths.lis, in order, each once; ticked when ending in '*'.
    void load();
    const std::vector<FolderItem>& items() const { return items_; }

    // Ticking appends '*', unticking removes it.
    void setTicked(size_t i, bool on);
    enum class AddResult { Added, Duplicate, Refused, Empty };
    // Appends a folder (trailing '/' added) as an unticked item; a folder
    // already listed is skipped; a name with a line break is refused with a box.
    AddResult add(const std::string& folder);
    // Several at once (a multiple selection, a drop); how many were added.
    int addAll(const std::vector<std::string>& folders);
    // Browse: the folder picker, from the network's place.
    AddResult browse();
    void remove(size_t i);
    // OK: writes the texts to ff_paths.lis. False when the write failed.
    bool ok() const;

    // The text of the label under the tree.
    static std::string FilesInText(size_t files, const std::string& folder);

private:
    std::vector<FolderItem> items_;
};

// ---- Pattern chooser --------------------------------------------------------------------

class PatternChooser {
public:
    void load(); // from ff_specs.lis
    const std::vector<std::string>& items() const { return items_; }
    // "jpg" -> "*.JPG", "" -> "*."; "*.*" to a list that is not empty asks
    // whether to remove the others. False when nothing was added (Cancel, a
    // line break).
    bool add(const std::string& text);
    void remove(size_t i);
    bool ok() const; // writes ff_specs.lis

    // The pattern a text becomes.
    static std::string Normalise(const std::string& text);

private:
    std::vector<std::string> items_;
};

} // namespace dr::roll
