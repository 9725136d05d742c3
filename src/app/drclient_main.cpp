// dr-client: without arguments the search window, with options the same
// search from a terminal.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "client/cli.h"
#include "common/host.h"
#include "common/log.h"
#include "common/runtime.h"
#include "platform/platform.h"

#if DR_HAVE_UI && __has_include("ui/client/window_entry.h")
#define DR_CLIENT_WINDOW 1
#include "ui/client/window_entry.h"
#include "ui/common/start_box.h"
#else
#define DR_CLIENT_WINDOW 0
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const bool cli = dr::client::WantsCli(args);
    const bool onlyHelp = args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version");
    // An installed client's first start makes the folder both programs share.
    if (std::string why = onlyHelp ? "" : dr::ensureProgramFolder(); !why.empty()) {
        std::cerr << "dr-client: " << why << "\n";
#if DR_CLIENT_WINDOW
        if (!cli && dr::platform().displayAnswers()) showStartFailureBox(argc, argv, "Dirroller Client", why);
#endif
        return 2;
    }
    if (!cli) {
#if DR_CLIENT_WINDOW
        // Without a window system Qt would abort; say what can be done instead.
        const char* qpa = std::getenv("QT_QPA_PLATFORM");
        if (!dr::platform().hasDisplay() && !(qpa && *qpa)) {
            std::cerr << "dr-client: no display; search from the command line instead (see dr-client --help)\n";
            return 2;
        }
#endif
        dr::initRuntime(argc > 0 ? argv[0] : "dr-client", nullptr);
#if DR_CLIENT_WINDOW
        return runClientWindow(argc, argv);
#else
        std::cerr << "dr-client: this build has no window; see dr-client --help\n";
        return 2;
#endif
    }
    static dr::HeadlessHost headless(dr::headlessLogSink());
    dr::initRuntime(argc > 0 ? argv[0] : "dr-client", &headless);
    return dr::client::runClientCli(args, std::cout, std::cerr);
}
