// dirroll: the window, or automode when a profile is named on the command
// line, or dr-server when started under that name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/host.h"
#include "common/log.h"
#include "common/runtime.h"
#include "dirroll/core/startup.h"
#include "platform/big_memory.h"
#include "platform/platform.h"

#if DR_HAVE_UI
#include "ui/common/start_box.h"
#include "ui/dirroll/server/server_entry.h"
#include "ui/dirroll/window_entry.h"
#endif

// Printed only when "--help" is the sole argument; anything else after the program name is taken
// as a profile.
static const char kUsage[] =
    "Usage: dirroll [PROFILE]\n"
    "\n"
    "Without a profile the window opens.\n"
    "PROFILE  refresh one profile unattended and write its saved list: a profile\n"
    "         name of the program folder (Documents reads Documents.pro and writes\n"
    "         Documents.DR) or the path of a .pro file (its list goes beside it).\n"
    "         Everything after the program name is the profile, blanks included.\n"
    "\n"
    "Started as dr-server, every profile listed in dr-server.cfg is refreshed and,\n"
    "when so configured, copied to the shared folder. Messages go to the log in\n"
    "the program folder.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

int main(int argc, char** argv) {
    dr::keepLargeBlocksOffTheHeap();
    // With argc 0 there is no argv[0], so the program name falls back to "dirroll".
    const char* argv0 = argc > 0 ? argv[0] : "dirroll";
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("dirroll %s\n", dr::getAppVersionNum().c_str());
        return 0;
    }

    using dr::roll::StartMode;
    const std::string commandLine = dr::roll::JoinCommandLine(argc, argv);
    // The start mode depends on both the name the program was started under and the joined command
    // line; every mode other than Window counts as unattended.
    const bool unattended = dr::roll::ChooseStartMode(dr::programNameFromArgv0(argv0), commandLine) !=
                            StartMode::Window;
    // Nobody answers boxes in an unattended run: they go to the log.
    static dr::HeadlessHost headless(dr::headlessLogSink());
    // headless is static so that the pointer handed to the runtime stays valid until the program
    // exits; a window run passes no host.
    dr::initRuntime(argv0, unattended ? &headless : nullptr);

    dr::roll::StartInfo info = dr::roll::startProgram(commandLine);
    // The folder error is checked before the mode is dispatched, so window and unattended runs
    // alike stop here with exit 1.
    if (!info.folderError.empty()) {
        std::fprintf(stderr, "dirroll: %s\n", info.folderError.c_str());
#if DR_HAVE_UI
        // The box is offered only in window mode and only when the platform says a display can
        // answer it.
        if (!unattended && dr::platform().displayAnswers()) showStartFailureBox(argc, argv, "Dirroller", info.folderError);
#endif
        return 1;
    }
#if DR_HAVE_UI
    // runUnattended gets the dr-server window as a callback rather than opening it here.
    if (info.mode != StartMode::Window)
        return dr::roll::runUnattended(info, [&] { return runDrServerWindow(argc, argv); });
#else
    if (info.mode != StartMode::Window) return dr::roll::runUnattended(info);
#endif
#if DR_HAVE_UI
    // Without a window system Qt would abort; say what can be done instead.
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    // A non-empty QT_QPA_PLATFORM, such as offscreen, lets the window start even without a
    // display.
    if (!dr::platform().hasDisplay() && !(qpa && *qpa)) {
        std::fputs("dirroll: no display; name a profile to run it unattended (see --help)\n", stderr);
        return 1;
    }
    return runDirrollWindow(argc, argv);
#else
    std::fputs("dirroll: this build has no window; name a profile to run it unattended (see --help)\n", stderr);
    return 1;
#endif
}
