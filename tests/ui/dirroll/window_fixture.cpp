/*
 * Implements the WindowTest fixture. One QApplication is built lazily and reused by every test.
 * Twips per pixel is set for each test and reset at teardown. The window lifecycle (start, close,
 * restart) settles events after each step. Other helpers write profiles, files and saved lists
 * into the test folder. chooseProfile, column and panel use w, so start() must have run first.
 */
#include "window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <cstdlib>

#include "common/runtime.h"
#include "dirroll/core/startup.h"
#include "support/saved_list_record.h"
#include "ui/common/qt_host.h"
#include "ui/common/twips.h"

namespace drtest {

QApplication& qtApp() {
    // Built once per process and never deleted; argc and argv are static because QApplication
    // keeps references to them for its lifetime.
    static QApplication* app = [] {
        // Offscreen only when the caller has not chosen a platform; TZ is set only if unset, since
        // the third argument is 0.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        setenv("TZ", "UTC", 0);
        static int argc = 1;
        static char name[] = "test_ui_dirroll";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

void settle() {
    // Three passes let events posted while handling earlier events run too.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

WindowTest::WindowTest() {
    qtApp();
    dr::ui::setTwipsPerPixel(15);
}

WindowTest::~WindowTest() {
    if (w) {
        // Hiding before destruction, then settling, lets the events queued by teardown run before
        // the next test starts.
        w->hide();
        w.reset();
    }
    settle();
    dr::ui::setTwipsPerPixel(0);
}

dr::ui::frmFiles& WindowTest::start() {
    // The engine's start-up must come before the window is built and started.
    dr::roll::startProgram("");
    w = std::make_unique<dr::ui::frmFiles>();
    w->startUp();
    settle();
    return *w;
}

void WindowTest::closeWindow() {
    if (!w) return;
    w->close();
    settle();
    w.reset();
}

dr::ui::frmFiles& WindowTest::restart() {
    closeWindow();
    return start();
}

void WindowTest::writeProfile(const std::string& name, const std::string& folder, const std::string& extra) {
    // A profile is CRLF-separated lines; the folder is written as a full path inside the test
    // folder.
    env.write(name + ".pro", "S01/01/1984\r\nE12/31/2999\r\nX*.*\r\nP" + env.path(folder) + "\r\n" + extra);
}

void WindowTest::makeFiles(const std::string& folder, const std::vector<std::pair<std::string, int>>& files) {
    env.mkdir(folder);
    for (auto& [name, bytes] : files) {
        env.write(folder + "/" + name, std::string(static_cast<size_t>(bytes), 'x'));
        // Every file gets the same modification time, so date columns and filters are predictable.
        setFileTime(env.path(folder + "/" + name), dr::DateTime{2026, 12, 10, 9, 15, 0});
    }
}

void WindowTest::writeSavedList(const std::string& profile,
                                const std::vector<std::tuple<std::string, std::string, int>>& rows) {
    std::vector<std::string> records;
    for (auto& [name, folder, size] : rows) records.push_back(drRecord(name, folder, std::to_string(size), "2026-12-10 09:15"));
    env.write(profile + ".DR", drList(records));
}

void WindowTest::chooseProfile(const std::string& name) {
    int i = w->model.findProfile(name);
    ASSERT_GE(i, 0) << name;
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to act like
    // a user's choice.
    w->cmdProfile->setCurrentIndex(i);
    emit w->cmdProfile->activated(i);
    settle();
}

std::vector<std::string> WindowTest::column(int col) const {
    std::vector<std::string> out;
    for (size_t r = 0; r < w->model.files.size(); ++r) out.push_back(w->model.files.text(r, col));
    return out;
}

std::string WindowTest::panel(int i) const { return dr::ui::ss(w->panels[static_cast<size_t>(i)]->text()); }

std::string standInConverterScript(const std::string& before, const std::string& pdf) {
    // The loop keeps the value after --outdir and stops with one argument left; the given PDF is
    // always copied to document.pdf in that folder, whatever the input was.
    return "#!/bin/sh\n" + before +
           "while [ $# -gt 1 ]; do\n"
           "  if [ \"$1\" = --outdir ]; then out=\"$2\"; fi\n"
           "  shift\n"
           "done\n"
           "cp \"" + pdf + "\" \"$out/document.pdf\"\n";
}

} // namespace drtest
