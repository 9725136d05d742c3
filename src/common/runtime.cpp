/*
 * Builds the process-wide Runtime lazily on the first rt() call from the platform's folder and
 * names, with a static headless host and system clock that outlive it; initRuntime later replaces
 * the host and the name only when it is given them.
 */
#include "common/runtime.h"

#include <chrono>

namespace dr {

DateTime SystemClock::now() { return DateTime::fromTimeT(std::time(nullptr), true); }

int64_t SystemClock::steadyMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Runtime::sideFile(const std::string& name) const {
    // A name that already starts with '/' gets no second one, so "/x.log" and "x.log" give the
    // same path.
    if (!name.empty() && name[0] == '/') return programFolder + name;
    return programFolder + "/" + name;
}

static Runtime makeDefault() {
    static HeadlessHost headless;
    static SystemClock clock;
    Runtime r;
    r.host = &headless;
    r.clock = &clock;
    Platform& p = platform();
    r.programFolder = p.programFolder();
    r.programName = programNameFromArgv0(p.executablePath());
    r.userName = p.userName();
    r.computerName = p.computerName();
    return r;
}

Runtime& rt() {
    static Runtime r = makeDefault();
    return r;
}

std::string programNameFromArgv0(const std::string& argv0) {
    // With no '/', npos + 1 wraps to 0 and the whole text is kept; a dot at position 0 is not cut,
    // so ".hidden" stays whole while "/bin/dr-server.exe" gives "dr-server".
    std::string base = argv0.substr(argv0.find_last_of('/') + 1);
    auto dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

std::string siblingProgram(const std::string& name) {
    const std::string exe = platform().executablePath();
    const size_t slash = exe.find_last_of('/');
    if (slash != std::string::npos) {
        std::string beside = exe.substr(0, slash + 1) + name;
        FileStat st;
        // Only a regular file beside the executable counts; otherwise the search path, then the
        // program folder, whose path is returned even when nothing is there.
        if (platform().fileStat(beside, st) && st.isRegular) return beside;
    }
    std::string onPath = findOnSearchPath(name);
    if (!onPath.empty()) return onPath;
    return rt().sideFile(name);
}

std::string ensureProgramFolder() {
    const std::string& folder = rt().programFolder;
    std::string why;
    if (makeFolderTree(folder, &why)) return {};
    // Plain line feeds: the text goes to stderr as well as into a box.
    return "The program folder cannot be created:\n" + folder + "\n\n" + why +
           "\n\nSet DIRROLL_HOME to a folder you may write to.";
}

void initRuntime(const char* argv0, Host* h) {
    Runtime& r = rt();
    if (h) r.host = h;
    if (argv0 && *argv0) r.programName = programNameFromArgv0(argv0);
}

} // namespace dr
