#pragma once
// The engine's only way to the operating system. Linux is implemented in
// platform_linux.cpp; a Windows build would add platform_windows.cpp behind
// the same interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace dr {

enum class SpecialFolder { Home, Documents, Pictures, Music, Downloads, Desktop, Videos };

// Drive types numbered as the drive report and the folder picker expect them.
enum class DriveType { Unknown = 0, NoRootDir = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

struct Volume {
    std::string root;      // mount point, ending with '/'
    std::string device;    // what is mounted there
    std::string fsType;
    DriveType type = DriveType::Unknown;
    uint64_t mountId = 0;  // the kernel's id of this mount (0 when unknown)
};

struct FileStat {
    bool exists = false;
    bool isDir = false;
    bool isRegular = false;
    bool isLink = false;     // the name itself is a symbolic link
    bool writable = false;   // by this process (from the mode bits in folder listings)
    uint64_t size = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint32_t mode = 0;
    uint64_t dev = 0, ino = 0;
    std::time_t modified = 0, accessed = 0, created = 0;
    bool hasCreated = false; // the file system keeps a birth time
    // The mount the entry lies on (0 when unknown). Device numbers cannot tell
    // mounts apart: btrfs subvolumes of one mount differ in them.
    uint64_t mountId = 0;
};

// Limits of a program run that the caller waits for.
struct RunLimits {
    int64_t timeoutMs = 0;             // 0: wait as long as it runs
    std::function<bool()> stop;        // asked between waits; true ends the program (Halt)
    bool quiet = false;                // its output goes to /dev/null, not to our terminal
};
struct RunOutcome {
    enum Kind { Exited, NotStarted, TimedOut, Stopped };
    Kind kind = NotStarted;
    int status = -1; // the exit status when Exited (128 + signal when killed by one)
};

// Result codes of opening a document, in the shell's numbering: above 32 is success.
namespace launch {
constexpr int kOk = 42;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kBadExe = 11;
constexpr int kNoAssociation = 31;
constexpr int kUnknown = 0;
// No desktop opener is installed at all (outside the shell's numbering).
constexpr int kNoOpener = -1;
} // namespace launch

class Platform {
public:
    virtual ~Platform() = default;

    // Full path of the running executable.
    virtual std::string executablePath() = 0;
    // $DIRROLL_HOME when set; else the executable's folder when this process
    // may write there and it is no installed layout (the portable case: the
    // build folder, an unpacked copy); else $XDG_DATA_HOME/dirroll. Never ends
    // with '/'. The folder may not exist yet: see makeFolderTree.
    virtual std::string programFolder() = 0;
    virtual std::string userName() = 0;
    virtual std::string computerName() = 0;
    // "" when the folder is not known or does not exist. No trailing '/'.
    virtual std::string specialFolder(SpecialFolder which) = 0;
    // Paths of the user's recently used documents, newest first where known.
    virtual std::vector<std::string> recentDocuments() = 0;

    // stat (or lstat when noFollow) plus the birth time where the file system has one.
    virtual bool fileStat(const std::string& path, FileStat& out, bool noFollow = false) = 0;
    // The account name of a uid; "unknown" when no account has it. Cached.
    virtual std::string accountName(uint32_t uid) = 0;
    // The owner's account name; ok=false when the file cannot be examined.
    virtual std::string fileOwner(const std::string& path, bool& ok) = 0;
    virtual std::vector<Volume> volumes() = 0;

    // One entry of a folder listing. `name` is valid only during the callback.
    struct DirEntry {
        const char* name;
        size_t nameLen;
        bool isDir;      // a real folder (never a link to one)
        bool isRegular;  // a regular file (not a link, device, pipe or socket)
        bool isLink;
        const FileStat* stat; // filled (no link following) when asked for, else nullptr
    };
    // Lists a folder's entries other than "." and ".." in the file system's order,
    // with getdents and statx-class calls relative to the open folder. Returns
    // false when the folder cannot be opened. The callback returns false to stop.
    // With withStat, `stat` is never null: exists=false when the entry could not be
    // examined; entries that vanished meanwhile are left out.
    virtual bool listFolder(const std::string& folder, bool withStat,
                            const std::function<bool(const DirEntry&)>& fn) = 0;
    // The same; when the folder cannot be opened, `why` gets the system's
    // reason ("Permission denied", "File name too long"), so that a skipped
    // folder can be reported.
    virtual bool listFolderWhy(const std::string& folder, bool withStat,
                               const std::function<bool(const DirEntry&)>& fn, std::string& why) {
        bool ok = listFolder(folder, withStat, fn);
        if (!ok) why = "cannot be opened";
        return ok;
    }

    // listFolderWhy that also gives the status of the folder it opened (links
    // followed), so a tree walk tells folders apart without looking each up
    // again by its path. `self.exists` is false when that status is unknown.
    virtual bool listFolderSelf(const std::string& folder, bool withStat,
                                const std::function<bool(const DirEntry&)>& fn, std::string& why, FileStat& self);

    // Examines named entries of one folder, links not followed, in the order
    // given: what a listing with stat gives for them, without reading the
    // folder again where the platform can look entries up by name. Entries
    // gone meanwhile are left out; one that cannot be examined comes with
    // exists=false. May run on any thread while others use the platform.
    // False when the folder cannot be opened (`why` says why). fn returns
    // false to stop.
    virtual bool statFolderEntries(const std::string& folder, const std::vector<std::string_view>& names,
                                   const std::function<bool(size_t index, const FileStat&)>& fn, std::string& why);
    // How many blocks the calling thread has had to read from a disk so far
    // (what the system's caches did not hold).
    virtual uint64_t threadDiskReads();
    // Nanoseconds the calling thread has spent asleep (waiting for a disk or
    // a lock: neither running nor waiting to run), counted from a moment of
    // its own, so that only the difference of two calls means anything.
    // False where the system does not tell.
    virtual bool threadBlockedNs(uint64_t& ns);

    // Opens a document, folder, web or mail address with the desktop's opener;
    // an executable target is started directly. Returns a launch:: code.
    virtual int openDocument(const std::string& target, const std::string& params) = 0;
    // Opens a document or folder with the desktop's opener only, never
    // starting it as a program (on some mounts every file carries the
    // execute bit). Platforms without a separate opener use openDocument.
    virtual int openWithOpener(const std::string& target) { return openDocument(target, ""); }
    // Shows a file's folder in the desktop's file manager with the file
    // selected where the desktop offers that, else opens the folder.
    virtual int showInFileManager(const std::string& path);
    // Starts a program without a shell; false when it could not be started.
    virtual bool startProgram(const std::vector<std::string>& argv) = 0;
    // Starts a program and waits for it, calling pump between short waits.
    // Returns its exit status, or -1 when it could not be started.
    virtual int runProgramAndWait(const std::vector<std::string>& argv, const std::function<void()>& pump) = 0;
    // The same with a time-out and a stop check. The program runs in a process
    // group of its own, and the whole group is killed when it times out or is
    // stopped, so helpers it started do not outlive it. A platform that cannot
    // start programs says NotStarted.
    virtual RunOutcome runProgramLimited(const std::vector<std::string>& argv, const std::function<void()>& pump,
                                         const RunLimits& limits) {
        (void)argv, (void)pump, (void)limits;
        return {};
    }

    // Whether a window system is named (DISPLAY or WAYLAND_DISPLAY).
    virtual bool hasDisplay() = 0;
    // Whether the named window system accepts a connection within a short
    // wait: a DISPLAY left over from an ssh session or a service names one
    // that is gone, and Qt would abort on it.
    virtual bool displayAnswers() { return hasDisplay(); }
};

// Creates a folder and every missing level above it. True when it is a folder
// afterwards; else `why` (when given) says what failed and why.
bool makeFolderTree(const std::string& path, std::string* why = nullptr);

// The executable file of that name in a folder of $PATH; "" when none. A name
// with a '/' is returned as it is.
std::string findOnSearchPath(const std::string& name);

// The process-wide platform: the native one unless a test put another in place.
Platform& platform();
void setPlatform(Platform* p); // nullptr restores the native one
std::unique_ptr<Platform> makeNativePlatform();

} // namespace dr
