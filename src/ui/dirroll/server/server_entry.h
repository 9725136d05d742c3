#pragma once
// dr-server's window, entered when a display answers. Qt-free on purpose.

// Creates the application, shows the server window as a modal dialog and
// returns dr-server's exit status when it closes.
int runDrServerWindow(int argc, char** argv);
