#pragma once
// Folder operations: write test, the user's special folders, folder trees and
// file sizes. Tree walks never follow links to folders, so a link loop ends.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dr {

struct ListBox;
struct ListView;

// The shell's folder numbers the program asks for.
namespace csidl {
constexpr int kDesktop = 0;
constexpr int kPersonal = 5; // the user's documents
constexpr int kRecent = 8;
constexpr int kMyMusic = 13;
constexpr int kMyVideo = 14;
constexpr int kMyPictures = 39;
constexpr int kProfile = 40;
} // namespace csidl

// True when a file can be created in folder. Appends '/' to the caller's
// folder when missing. The probe file "<program>.XXXXXX.tmp" has a name of
// its own, is created exclusively and removed again, so no file already in
// the folder is touched. On a failure logs at level 0 and shows "Problem
// writing to Directory".
// A folder that is blank gives false at once.
bool CheckFolderWritable(std::string& folder);

// The folder's path without a trailing '/', or "". A known number whose folder
// is missing shows "The folder does not exist"; an unknown number shows "An
// invalid folder ID was specified". This system keeps no folder of recent
// documents (kRecent gives "" without a message): platform().recentDocuments()
// lists them.
std::string GetSpecialFolder(int csidlNumber);
std::string GetMyDocumentsFolder();
std::string GetRecentFolder();

// Calls fn with folder and then every folder below it, depth first, a folder
// before its subfolders, subfolders in the order the file system lists them,
// letting events run before each subfolder. Paths come as the file system
// gives them: no trailing '/' (except "/" itself). Folders that cannot be
// read (no access, vanished, a path too long) are skipped with their trees,
// each told to `skipped` with the system's reason when it is given. Links
// are not followed. fn returns false to stop the walk.
// With oneFileSystem, folders of other mounts below the first (/proc, /sys,
// other disks) are neither reported nor entered.
void walkFolderTree(const std::string& folder, const std::function<bool(const std::string&)>& fn,
                    const std::function<void(const std::string& folder, const std::string& why)>& skipped = {},
                    bool oneFileSystem = false);

// The same walk, handing each folder with the names of the regular files its
// one listing gave (listing order, each name ended by '\0'), so that a caller
// that wants the files need not list the folder again. The names are valid
// only during the call. `helpers` threads list folders ahead of the walk;
// the walk, and the calls, are the same whatever their number.
void walkFolderTreeWithFiles(const std::string& folder,
                             const std::function<bool(const std::string&, std::string_view fileNames)>& fn,
                             const std::function<void(const std::string& folder, const std::string& why)>& skipped = {},
                             bool oneFileSystem = false, int helpers = 0);

// Adds the folder and every folder below it (walkFolderTree's order) as items
// or rows; a folder is not added when the last item or row already has
// exactly its text. Shows the busy pointer meanwhile.
void ScanFolderTree(ListBox& list, const std::string& folder);
void ScanFolderTree(ListView& list, const std::string& folder);

// A path of a name and an extension: the path itself when it exists, else the
// file of its folder with that name and the extension in another case (the
// name before the extension keeps its case), else the path unchanged.
std::string ResolveOnDisk(const std::string& path);

// The size in bytes of a file (links followed); 0 when it cannot be read or
// is not a regular file.
uint64_t FileSizeOf(const std::string& path);

} // namespace dr
