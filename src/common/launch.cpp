/*
 * Opens documents and runs programs through the platform layer. LaunchDocument treats a result
 * above 32 as success and logs it; otherwise it logs the failure and shows the host a message from
 * launchErrorText. RunProgramAndWait splits a command line with splitCommandLine and hands the
 * arguments to the platform, along with a callback that runs the host's doEvents.
 */
#include "common/launch.h"

#include "common/log.h"
#include "common/runtime.h"
#include "platform/platform.h"

namespace dr {

// Only code 2 adds the target, on a line of its own; any code not listed gives "Unknown error".
std::string launchErrorText(int code, const std::string& target) {
    switch (code) {
    case 2: return "File not found\r\n" + target;
    case 3: return "Path not found";
    case 5: return "Access denied";
    case 8: return "Out of memory";
    case 11: return "Invalid EXE file or error in EXE image";
    case 26: return "A sharing violation occurred";
    case 27: return "Incomplete or invalid file association";
    case 28: return "DDE Time out";
    case 29: return "DDE transaction failed";
    case 30: return "DDE busy";
    case 31: return "No association for file extension";
    case 32: return "DLL not found";
    // Not the file type's fault: say what to install.
    case launch::kNoOpener: return "No program to open documents is installed.\r\nInstall xdg-utils (it provides xdg-open).";
    default: return "Unknown error";
    }
}

void LaunchDocument(const std::string& target, bool, const std::string& params) {
    // An empty target returns at once, with no log entry and no message.
    if (target.empty()) return;
    int code = platform().openDocument(target, params);
    if (code > 32) {
        appLog().log("Successfully ShellExecute '" + target + "'", routineLogLevel());
        return;
    }
    appLog().log("Failed to ShellExecute '" + target + "'", 0);
    host().message(launchErrorText(code, target), "", Buttons::OK);
}

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A run of backslashes is counted as a whole. Before a quote it is halved: three
        // backslashes and a quote give one backslash and a literal quote. Anywhere else it is kept
        // unchanged.
        if (c == '\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == '\\') ++n, ++i;
            if (i < line.size() && line[i] == '"') {
                // 2n backslashes and a quote: n backslashes and a toggle;
                // 2n+1: n backslashes and a literal quote.
                cur.append(n / 2, '\\');
                if (n % 2) cur += '"';
                else quoted = !quoted;
            } else {
                cur.append(n, '\\');
                // Steps back so that the loop's increment lands on the first character after the
                // backslashes.
                --i;
            }
            inArg = true;
        } else if (c == '"') {
            // Inside quotes, two quotes in a row give one literal quote, and the text stays
            // quoted.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // A lone "" still yields an empty argument, because the quote set inArg.
            if (inArg) args.push_back(std::move(cur));
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(std::move(cur));
    return args;
}

int RunProgramAndWait(const std::string& commandLine) {
    std::vector<std::string> argv = splitCommandLine(commandLine);
    // A blank command line returns -1 without calling the platform.
    if (argv.empty()) return -1;
    Host& h = host();
    return platform().runProgramAndWait(argv, [&h] { h.doEvents(); });
}

} // namespace dr
