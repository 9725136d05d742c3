/*
 * Wraps a native platform and installs itself: the constructor saves the platform then in place
 * and the destructor puts it back, so nested instances must end in reverse order. Most queries
 * fall through to real_ unless a test field replaces them. Every file status and every
 * stat-bearing listing passes through steer, which lays the owners and births maps over what stat,
 * list or the real file system returned. Desktop actions only record their arguments and return
 * the configured result. The disk-read counters are guarded by diskMutex_, since diskReaders_
 * counts the distinct threads that ask.
 */
#include "support/fake_platform.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <set>

namespace drtest {

namespace {

// A sorted set of distinct names gives each name an index that stays the same from call to call:
// owners {"/a":"bob","/b":"amy","/c":"bob"} give {"amy","bob"}.
std::set<std::string> namesOf(const std::map<std::string, std::string>& owners) {
    std::set<std::string> names;
    for (const auto& [path, name] : owners) names.insert(name);
    return names;
}

} // namespace

FakePlatform::FakePlatform() : real_(dr::makeNativePlatform()), previous_(&dr::platform()) { dr::setPlatform(this); }

FakePlatform::~FakePlatform() { dr::setPlatform(previous_); }

std::string FakePlatform::executablePath() { return exePath.empty() ? real_->executablePath() : exePath; }

std::string FakePlatform::programFolder() { return real_->programFolder(); }

std::string FakePlatform::specialFolder(dr::SpecialFolder which) {
    auto it = folders.find(which);
    return it == folders.end() ? std::string() : it->second;
}

bool FakePlatform::ownerUid(const std::string& path, uint32_t& uid) const {
    auto it = owners.find(path);
    if (it == owners.end()) return false;
    const std::set<std::string> names = namesOf(owners);
    // With that example, "/a" reports kFirstOwnerUid + 1 (bob's index); accountName reverses the
    // mapping.
    uid = kFirstOwnerUid + static_cast<uint32_t>(std::distance(names.begin(), names.find(it->second)));
    return true;
}

bool FakePlatform::steer(const std::string& path, dr::FileStat& st) const {
    bool changed = ownerUid(path, st.uid);
    auto b = births.find(path);
    if (b != births.end()) {
        st.hasCreated = true;
        st.created = b->second.toTimeT(true);
        changed = true;
    }
    return changed;
}

bool FakePlatform::fileStat(const std::string& path, dr::FileStat& out, bool noFollow) {
    // Steering runs only when the stat succeeds; a failed stat leaves out as the stat function
    // left it.
    bool ok = stat ? stat(path, out, noFollow) : real_->fileStat(path, out, noFollow);
    if (ok) steer(path, out);
    return ok;
}

uint64_t FakePlatform::threadDiskReads() {
    std::lock_guard<std::mutex> lock(diskMutex_);
    diskReaders_.insert(std::this_thread::get_id());
    // The nth call adds n times diskReadsPerLook: with 5 per look, successive calls report real+5,
    // real+10, real+15, so reads seem to keep growing.
    return real_->threadDiskReads() + ++diskReadLooks_ * diskReadsPerLook;
}

bool FakePlatform::threadBlockedNs(uint64_t& ns) {
    // With reads not steered the real answer is given; otherwise the nth call reports n seconds
    // blocked, or 0 when asleepWhileReading is false.
    if (diskReadsPerLook == 0) return real_->threadBlockedNs(ns);
    std::lock_guard<std::mutex> lock(diskMutex_);
    ns = asleepWhileReading ? ++blockedLooks_ * 1000000000u : 0;
    return true;
}

size_t FakePlatform::diskReadThreads() {
    std::lock_guard<std::mutex> lock(diskMutex_);
    return diskReaders_.size();
}

std::string FakePlatform::accountName(uint32_t uid) {
    const std::set<std::string> names = namesOf(owners);
    // The first test keeps the subtraction from wrapping; ids outside the current names' range go
    // to the real platform.
    if (uid >= kFirstOwnerUid && uid - kFirstOwnerUid < names.size())
        return *std::next(names.begin(), uid - kFirstOwnerUid);
    return real_->accountName(uid);
}

std::string FakePlatform::fileOwner(const std::string& path, bool& ok) {
    dr::FileStat st;
    // Goes through fileStat so that a steered path reports the name the test gave it.
    if (!fileStat(path, st)) {
        ok = false;
        return "";
    }
    ok = true;
    return accountName(st.uid);
}

std::vector<dr::Volume> FakePlatform::volumes() { return useVolumeList ? volumeList : real_->volumes(); }

bool FakePlatform::listFolder(const std::string& folder, bool withStat,
                              const std::function<bool(const DirEntry&)>& fn) {
    std::string why;
    return listFolderWhy(folder, withStat, fn, why);
}

bool FakePlatform::listFolderWhy(const std::string& folder, bool withStat,
                                 const std::function<bool(const DirEntry&)>& fn, std::string& why) {
    std::function<bool(const DirEntry&)> give = fn;
    // The wrapper is built only when there is something to steer; otherwise fn is passed on
    // unchanged.
    if (withStat && (!owners.empty() || !births.empty())) {
        // Gives exactly one '/' between folder and name: "/d" and "/d/" both become "/d/", while
        // "" stays "".
        const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        // fn is captured by reference, which holds only while this call runs; the listings call
        // give before returning.
        give = [this, &fn, prefix](const DirEntry& e) {
            if (!e.stat) return fn(e);
            // A copy is steered, so the listing's own status is never changed; entries the test
            // set nothing for go on as they came.
            dr::FileStat st = *e.stat;
            if (!steer(prefix + std::string(e.name, e.nameLen), st)) return fn(e);
            DirEntry changed = e;
            changed.stat = &st;
            return fn(changed);
        };
    }
    if (!list) return real_->listFolderWhy(folder, withStat, give, why);
    // A steered listing that fails says why as the system would: the error
    // of the real listing it asked for, else no access.
    errno = 0;
    if (list(folder, withStat, give)) return true;
    why = std::strerror(errno ? errno : EACCES);
    return false;
}

int FakePlatform::openDocument(const std::string& target, const std::string& params) {
    opened.push_back(target);
    openParams.push_back(params);
    return openResult;
}

bool FakePlatform::startProgram(const std::vector<std::string>& argv) {
    started.push_back(argv);
    return startResult;
}

int FakePlatform::runProgramAndWait(const std::vector<std::string>& argv, const std::function<void()>& pump) {
    waited.push_back(argv);
    // An empty pump is never called; otherwise it runs waitPumps times before the recorded result
    // comes back.
    for (int i = 0; i < waitPumps && pump; ++i) pump();
    return waitResult;
}

} // namespace drtest
