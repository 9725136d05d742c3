#pragma once
// Files the viewer tests make: whole files, a named pipe and a link to a device.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/test_env.h"

namespace drtest {

// A named pipe and a link to /dev/zero in the program folder, named like
// files the viewers would open. False when the system refuses either.
inline bool makeSpecialFiles(const TestEnv& env, const std::string& pipeName, const std::string& deviceName) {
    return ::mkfifo(env.path(pipeName).c_str(), 0600) == 0 &&
           ::symlink("/dev/zero", env.path(deviceName).c_str()) == 0;
}

} // namespace drtest
