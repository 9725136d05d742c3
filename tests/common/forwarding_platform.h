/*
 * Wraps the native platform so a test can override single calls while every other query reaches
 * the real system. The constructor builds the native platform and installs this object as the
 * current one, and the destructor uninstalls it, so the object must outlive every call made
 * through the platform. Path, name, file status, volume and folder listing queries pass straight
 * to the held native object. Opening documents, starting programs and asking for a display are
 * answered here and never touch the system.
 */
#pragma once
// A Platform that forwards to the native one; tests override the calls they
// need to steer. Installed for the object's life.
#include <memory>

#include "platform/platform.h"

namespace drtest {

class ForwardingPlatform : public dr::Platform {
public:
    // setPlatform runs in the body, after real_ is built, so any call that arrives through the
    // installed platform already finds a native object to forward to.
    ForwardingPlatform() : real_(dr::makeNativePlatform()) { dr::setPlatform(this); }
    // Resets to null rather than to whatever was installed before, so nesting two of these leaves
    // no platform set once the inner one dies.
    ~ForwardingPlatform() override { dr::setPlatform(nullptr); }

    std::string executablePath() override { return real_->executablePath(); }
    std::string programFolder() override { return real_->programFolder(); }
    std::string userName() override { return real_->userName(); }
    std::string computerName() override { return real_->computerName(); }
    std::string specialFolder(dr::SpecialFolder w) override { return real_->specialFolder(w); }
    std::vector<std::string> recentDocuments() override { return real_->recentDocuments(); }
    bool fileStat(const std::string& p, dr::FileStat& out, bool noFollow = false) override {
        return real_->fileStat(p, out, noFollow);
    }
    std::string accountName(uint32_t uid) override { return real_->accountName(uid); }
    std::string fileOwner(const std::string& p, bool& ok) override { return real_->fileOwner(p, ok); }
    std::vector<dr::Volume> volumes() override { return real_->volumes(); }
    bool listFolder(const std::string& f, bool withStat, const std::function<bool(const DirEntry&)>& fn) override {
        return real_->listFolder(f, withStat, fn);
    }
    bool listFolderWhy(const std::string& f, bool withStat, const std::function<bool(const DirEntry&)>& fn,
                       std::string& why) override {
        return real_->listFolderWhy(f, withStat, fn, why);
    }
    // Launch calls report failure without starting anything: kUnknown, false and -1 are what
    // callers see.
    int openDocument(const std::string&, const std::string&) override { return dr::launch::kUnknown; }
    bool startProgram(const std::vector<std::string>&) override { return false; }
    int runProgramAndWait(const std::vector<std::string>&, const std::function<void()>&) override { return -1; }
    bool hasDisplay() override { return false; }

protected:
    // The owned native platform; protected so a derived test platform can forward its own
    // overrides to it.
    std::unique_ptr<dr::Platform> real_;
};

} // namespace drtest
