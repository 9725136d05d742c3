#pragma once
// The one test platform: the native one with the desktop taken away. Nothing
// is opened or started (each request is recorded), the user's folders, recent
// documents and display are the test's, and file status, folder listings and
// owners can be steered. Installed for the object's life; the platform that
// was in place before comes back afterwards.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace drtest {

class FakePlatform : public dr::Platform {
public:
    FakePlatform();
    ~FakePlatform() override;
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // Identity. An empty exePath means the real executable.
    std::string exePath;
    std::string user = "tester", computer = "testpc";
    // The desktop: folders not named here are "" (never the real ones).
    std::map<dr::SpecialFolder, std::string> folders;
    std::vector<std::string> recent;
    bool display = false;
    bool displayUp = true; // false: the display is named but does not answer
    std::vector<dr::Volume> volumeList; // used when useVolumeList is set
    bool useVolumeList = false;
    // The one mounted volume there is: a fixed ext4 disk /dev/test at root.
    void oneVolume(const std::string& root) {
        dr::Volume v;
        v.root = root;
        v.device = "/dev/test";
        v.fsType = "ext4";
        v.type = dr::DriveType::Fixed;
        volumeList = {v};
        useVolumeList = true;
    }

    // What would have been opened (target and parameters), started or waited for.
    std::vector<std::string> opened, openParams;
    // What went to the desktop's opener alone (never started as a program).
    std::vector<std::string> openedWithOpener;
    std::vector<std::vector<std::string>> started, waited;
    int openResult = dr::launch::kOk;
    bool startResult = true;
    int waitResult = -1;
    int waitPumps = 0; // calls of the pump while "waiting"

    // Owners by full path: such files report this account name whoever owns
    // them on disk, so no test depends on the user it runs as.
    std::map<std::string, std::string> owners;
    // Birth times (local) by full path; the real one is the real date.
    std::map<std::string, dr::DateTime> births;

    // Replace the file system's answers; empty means the real file system
    // (reach it through real()). Owners and births apply to what these return.
    std::function<bool(const std::string& path, dr::FileStat& out, bool noFollow)> stat;
    std::function<bool(const std::string& folder, bool withStat, const std::function<bool(const DirEntry&)>& fn)>
        list;

    dr::Platform& real() { return *real_; }

    std::string executablePath() override;
    std::string programFolder() override;
    std::string userName() override { return user; }
    std::string computerName() override { return computer; }
    std::string specialFolder(dr::SpecialFolder which) override;
    std::vector<std::string> recentDocuments() override { return recent; }
    bool fileStat(const std::string& path, dr::FileStat& out, bool noFollow = false) override;
    std::string accountName(uint32_t uid) override;
    // Each look adds this many blocks to what the thread really read: a disk
    // that holds the scan up, whatever the caches hold.
    uint64_t diskReadsPerLook = 0;
    uint64_t threadDiskReads() override;
    // With reads steered: whether the threads that read are asleep meanwhile
    // (a second a look), as on a disk that holds them up, or always at work,
    // as when a few blocks come from disk while the cores are busy.
    bool asleepWhileReading = true;
    bool threadBlockedNs(uint64_t& ns) override;
    // How many threads have asked.
    size_t diskReadThreads();
    std::string fileOwner(const std::string& path, bool& ok) override;
    std::vector<dr::Volume> volumes() override;
    bool listFolder(const std::string& folder, bool withStat, const std::function<bool(const DirEntry&)>& fn) override;
    bool listFolderWhy(const std::string& folder, bool withStat, const std::function<bool(const DirEntry&)>& fn,
                       std::string& why) override;
    int openDocument(const std::string& target, const std::string& params) override;
    int openWithOpener(const std::string& target) override {
        openedWithOpener.push_back(target);
        return openResult;
    }
    bool startProgram(const std::vector<std::string>& argv) override;
    int runProgramAndWait(const std::vector<std::string>& argv, const std::function<void()>& pump) override;
    // Runs for real only when a test sets runLimited (its stand-in tools);
    // otherwise nothing is started, so no installed LibreOffice runs.
    bool runLimited = false;
    dr::RunOutcome runProgramLimited(const std::vector<std::string>& argv, const std::function<void()>& pump,
                                     const dr::RunLimits& limits) override {
        return runLimited ? real_->runProgramLimited(argv, pump, limits) : dr::RunOutcome{};
    }
    bool hasDisplay() override { return display; }
    bool displayAnswers() override { return display && displayUp; }

private:
    // Stand-in uids for the owners' names, far above real accounts.
    static constexpr uint32_t kFirstOwnerUid = 0x7ff00000;
    bool ownerUid(const std::string& path, uint32_t& uid) const;
    // Owner and birth time of a path as the test set them; false when it set neither.
    bool steer(const std::string& path, dr::FileStat& st) const;

    std::unique_ptr<dr::Platform> real_;
    std::mutex diskMutex_;
    uint64_t diskReadLooks_ = 0, blockedLooks_ = 0;
    std::set<std::thread::id> diskReaders_;
    dr::Platform* previous_;
};

} // namespace drtest
