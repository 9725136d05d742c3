#pragma once
// Server mode: the profile list of dr-server.cfg, its copy settings, and the
// run over every listed profile.
#include <functional>
#include <string>
#include <vector>

namespace dr::roll {

class MainModel;

std::string ServerConfigPath(); // program folder + "/dr-server.cfg"

// The profile paths of the configuration file (lines neither empty nor
// starting with ';', in file order); exists=false when there is no file.
struct ServerConfig {
    bool exists = false;
    std::vector<std::string> profiles;
};
ServerConfig LoadServerConfig(const std::string& path = ServerConfigPath());

// List1's entries: the profiles, or the two warning entries when the file is missing.
std::vector<std::string> ServerListEntries(const ServerConfig& cfg, const std::string& path = ServerConfigPath());

// [server] of dirroll.INI.
struct ServerSettings {
    bool copy = false;   // CopyFilesAfterCreation is exactly "1"
    std::string folder;  // FolderCopyDestination
    std::string copyFolder() const { return copy ? folder : std::string(); }
};
ServerSettings ReadServerSettings(const std::string& iniPath);

// What the server window shows while it works.
struct ServerView {
    std::function<void(const std::string&)> setLabel;
    std::function<void(const std::string&)> setCaption;
    // Asked before each profile: true ends the run there (Exit was pressed
    // while a profile was being updated; its list is complete).
    std::function<bool()> stopRequested;
};
// The label and caption texts for entry i (0-based) of n.
std::string ServerLabelText(size_t i, size_t n, const std::string& fileName);
std::string ServerCaptionText(size_t i, size_t n, const std::string& fileName);

// The automode argument for an entry of the configuration file: a relative
// entry is taken in the program folder, not the working folder.
std::string ServerEntryArgument(const std::string& entry);

// Pairs of existing profiles whose lists have the same file name (letter case
// aside, as on a shared folder): copied to one folder, the second list
// replaces the first.
struct SharedListClash {
    std::string first, second, listName;
};
std::vector<SharedListClash> SharedListClashes(const std::vector<std::string>& entries);

// Runs automode for every entry that names an existing profile (others are
// skipped and logged), one after another, copying each list to copyFolder
// when it is not empty (after a warning in the log for each clash of list
// names). Returns the exit status: 0 when every run that
// started succeeded, kExitNothingRan when no entry named a profile.
int UpdateAllLists(const std::vector<std::string>& entries, MainModel& owner, const std::string& copyFolder,
                   const ServerView& view = {});

// cmdApply: stores the copy settings and returns the folder as stored.
std::string ApplyServerSettings(const std::string& iniPath, bool copy, const std::string& folder);

// cmdCreateConfig: writes dr-server.cfg listing every profile of the program
// folder. False when it could not be written; `why` then says why.
bool CreateServerConfigFile(const std::string& path = ServerConfigPath(), std::string* why = nullptr);

// dr-server without a window: the configured profiles at once, then the end.
int RunServerHeadless(MainModel& owner);

} // namespace dr::roll
