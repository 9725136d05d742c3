#pragma once
// Linux-only helpers of the platform, open to tests that feed them prepared text.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dr {

// The volumes of a mount table: /proc/self/mountinfo (mountinfo=true) or
// /proc/mounts format. Pseudo file systems and runtime folders are left out;
// a later mount on the same mount point replaces the earlier one.
std::vector<Volume> parseMountTable(const std::string& text, bool mountinfo);

// What the program folder is chosen from (see Platform::programFolder).
struct ProgramFolderFacts {
    std::string dirrollHome;  // $DIRROLL_HOME
    std::string cwd;          // for a relative DIRROLL_HOME
    std::string exeFolder;
    bool exeFolderWritable = false;
    bool installedLayout = false; // the executable sits in <prefix>/bin beside <prefix>/share/dirroll
    std::string xdgDataHome;  // $XDG_DATA_HOME (used only when absolute)
    std::string home;         // the user's home folder
};
std::string chooseProgramFolder(const ProgramFolderFacts& f);

// Where a window system named by DISPLAY or WAYLAND_DISPLAY listens.
struct DisplayEndpoint {
    enum Kind { None, UnixSocket, Tcp } kind = None;
    std::string path;     // UnixSocket: the socket's file (also tried as an abstract name for X)
    bool abstractToo = false;
    std::string host;     // Tcp
    int port = 0;
};
// X: ":0", ":0.0", "unix:1", "/path/to/socket:0" are local sockets in
// /tmp/.X11-unix; "host:10.0" is TCP port 6010 (an ssh forward).
DisplayEndpoint xDisplayEndpoint(const std::string& display);
// Wayland: a name in $XDG_RUNTIME_DIR, or an absolute socket path.
DisplayEndpoint waylandEndpoint(const std::string& name, const std::string& runtimeDir);

} // namespace dr
