// The client's window as a module of its own (libdr_client_window.so):
// dr-client loads it, and with it Qt, only when it opens a window, so a
// command-line search starts without the window libraries. The module holds
// its own copy of the engine and sets up its own runtime.
#include "common/runtime.h"
#include "ui/client/window_entry.h"
#include "ui/common/start_box.h"

extern "C" __attribute__((visibility("default"))) int drClientWindowMain(int argc, char** argv) {
    dr::initRuntime(argc > 0 ? argv[0] : "dr-client", nullptr);
    return runClientWindow(argc, argv);
}

extern "C" __attribute__((visibility("default"))) void drClientStartFailureBox(int argc, char** argv,
                                                                                const char* title, const char* text) {
    showStartFailureBox(argc, argv, title, text);
}
