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
#include "platform/module.h"
#include "platform/platform.h"

namespace {

#if DR_HAVE_UI
// The window lives in a module beside the program (a build folder, a
// portable copy) or in the installed library folder; loaded only here, so
// the command line never loads Qt.
constexpr const char* kWindowModule = "libdr_client_window.so";

void* windowSymbol(const char* name, std::string& why) {
    std::string exe = dr::platform().executablePath();
    std::string dir = exe.substr(0, exe.rfind('/') + 1);
    return dr::loadModuleSymbol({dir + kWindowModule, dir + DR_CLIENT_MODULE_DIR "/" + kWindowModule}, name, why);
}
#endif

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const bool cli = dr::client::WantsCli(args);
    const bool onlyHelp = args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version");
    // An installed client's first start makes the folder both programs share.
    if (std::string why = onlyHelp ? "" : dr::ensureProgramFolder(); !why.empty()) {
        std::cerr << "dr-client: " << why << "\n";
#if DR_HAVE_UI
        if (!cli && dr::platform().displayAnswers()) {
            std::string moduleWhy;
            using Box = void (*)(int, char**, const char*, const char*);
            if (auto box = reinterpret_cast<Box>(windowSymbol("drClientStartFailureBox", moduleWhy)))
                box(argc, argv, "Dirroller Client", why.c_str());
        }
#endif
        return 2;
    }
    if (!cli) {
#if DR_HAVE_UI
        // Without a window system Qt would abort; say what can be done instead.
        const char* qpa = std::getenv("QT_QPA_PLATFORM");
        if (!dr::platform().hasDisplay() && !(qpa && *qpa)) {
            std::cerr << "dr-client: no display; search from the command line instead (see dr-client --help)\n";
            return 2;
        }
        std::string why;
        using Entry = int (*)(int, char**);
        auto window = reinterpret_cast<Entry>(windowSymbol("drClientWindowMain", why));
        if (!window) {
            std::cerr << "dr-client: the window module " << kWindowModule << " cannot be loaded: " << why
                      << "; search from the command line instead (see dr-client --help)\n";
            return 2;
        }
        return window(argc, argv);
#else
        dr::initRuntime(argc > 0 ? argv[0] : "dr-client", nullptr);
        std::cerr << "dr-client: this build has no window; see dr-client --help\n";
        return 2;
#endif
    }
    static dr::HeadlessHost headless(dr::headlessLogSink());
    dr::initRuntime(argc > 0 ? argv[0] : "dr-client", &headless);
    return dr::client::runClientCli(args, std::cout, std::cerr);
}
