#pragma once
// Window tests: one offscreen QApplication for the whole run, a platform whose
// opener and recent documents the test controls, and a frmFiles started the
// way main() starts it.
#include <QApplication>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dirroll/core/file_types.h"
#include "support/fake_platform.h"
#include "support/scoped_restore.h"
#include "support/test_env.h"
#include "ui/dirroll/frm_files.h"

namespace drtest {

QApplication& qtApp();
// Lets queued events (resizes, timers) run.
void settle();

// A stand-in for LibreOffice's converter: runs `before` (shell lines), then
// copies `pdf` to where the conversion's output belongs.
std::string standInConverterScript(const std::string& before, const std::string& pdf);

class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    // The engine's start-up (settings file, default profiles) and the window's.
    dr::ui::frmFiles& start();
    // Closes the window (saving its state) and starts a new one in the same folder.
    dr::ui::frmFiles& restart();
    void closeWindow();

    // A profile of the program folder: one folder (a trailing '*' takes its tree),
    // all files, any dates.
    void writeProfile(const std::string& name, const std::string& folder, const std::string& extra = "");
    // Files of `count` bytes each in a folder of the program folder, modified on 10 Dec 2026.
    void makeFiles(const std::string& folder, const std::vector<std::pair<std::string, int>>& files);
    // A saved list for a profile with records (name, folder, size).
    void writeSavedList(const std::string& profile, const std::vector<std::tuple<std::string, std::string, int>>& rows);
    // Selects a profile as a click on cmdProfile does.
    void chooseProfile(const std::string& name);

    // The rows' texts of one column, in display order.
    std::vector<std::string> column(int col) const;
    std::string panel(int i) const;

    TestEnv env;
    ScopedRestore<dr::roll::FileTypeTable> table{dr::roll::fileTypeTable()}; // the window's start loads it
    FakePlatform plat; // records documents and programs; the recent documents are the test's
    std::unique_ptr<dr::ui::frmFiles> w;
};

} // namespace drtest
