/*
 * Runs dr-server's window: it creates the application, installs a QtHost as the runtime host while
 * frmDrServer runs modally, and returns that dialog's exit status.
 */
#include "ui/dirroll/server/server_entry.h"

#include <QApplication>

#include "common/runtime.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/server/frm_dr_server.h"

int runDrServerWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dirroller Server");
    QGuiApplication::setDesktopFileName("org.dirroller.Dirroll");
    dr::ui::QtHost host;
    dr::Host* previous = dr::rt().host;
    dr::rt().host = &host;
    int rc = 0;
    {
        dr::ui::frmDrServer w;
        w.startServerMode();
        w.exec();
        rc = w.exitStatus();
    }
    dr::rt().host = previous;
    return rc;
}
