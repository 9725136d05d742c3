// The server window over the engine: the countdown on the runtime clock, what
// stops it, Apply's boxes, Exit during an update, and the missing config file.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <memory>

#include "common/ini.h"
#include "dirroll/core/server_countdown.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/server/frm_dr_server.h"
#include "window_fixture.h"

using namespace drtest;
using dr::Answer;
using dr::ui::frmDrServer;
using dr::ui::ss;
using Lines = std::vector<std::string>;

namespace {

// Something a person does to the window.
struct Action {
    // Label printed with failure messages so a failing case can be named.
    const char* what;
    std::function<void(frmDrServer&)> act;
};

// Each test gets tree/a.txt, two profiles A.pro and B.pro over the same tree folder, and an empty
// share folder; the config file and settings are written per test.
class ServerWindowTest : public ::testing::Test {
protected:
    ServerWindowTest() : env(kTestNow, "dr-server") {
        qtApp();
        env.write("tree/a.txt", "aaa");
        for (const char* p : {"A.pro", "B.pro"})
            env.write(p, "S01/01/1984\r\nE12/31/2999\r\nP" + env.path("tree") + "\r\nX*.*\r\n");
        env.mkdir("share");
    }
    ~ServerWindowTest() override {
        // Resetting here lets settle() run with the window gone while env, and its folder, still
        // exist.
        w.reset();
        settle();
    }
    // A "; " line first, then one profile path per line, each ended by CRLF.
    void writeConfig() { env.write("dr-server.cfg", "; \r\n" + env.path("A.pro") + "\r\n" + env.path("B.pro") + "\r\n"); }
    // Writes the [server] section with the copy flag as 1 or 0 and the destination folder.
    void copySettings(bool copy, const std::string& folder) {
        env.write("dirroll.INI", std::string("[server]\r\nCopyFilesAfterCreation=") + (copy ? "1" : "0") +
                                     "\r\nFolderCopyDestination=" + folder + "\r\n");
    }
    frmDrServer& open() {
        // Each call builds a new window, replacing and destroying the previous one.
        w = std::make_unique<frmDrServer>();
        w->startServerMode();
        w->show();
        settle();
        return *w;
    }
    // Moves the clock on and lets Timer1 look at it.
    void after(int64_t ms) {
        // Only the test clock moves; the window sees it only when timerTick runs, as its timer
        // would make it.
        env.clock.advanceMillis(ms);
        w->timerTick();
    }
    Lines listEntries() const {
        Lines out;
        for (int i = 0; i < w->List1->count(); ++i) out.push_back(ss(w->List1->item(i)->text()));
        return out;
    }
    std::string label() const { return ss(w->lbl->text()); }
    // A.pro is updated first, so A.DR existing is the sign that an update ran.
    bool updated() const { return env.exists("A.DR"); }

    TestEnv env;
    std::unique_ptr<frmDrServer> w;
};

} // namespace

TEST_F(ServerWindowTest, CountdownShowsTheSecondsLeftThenUpdatesEveryListAndEnds) {
    writeConfig();
    copySettings(true, env.path("share"));
    open();
    EXPECT_EQ(listEntries(), (Lines{env.path("A.pro"), env.path("B.pro")}));
    EXPECT_TRUE(w->chkCopy->isChecked());
    EXPECT_EQ(ss(w->txtCopy->text()), env.path("share"));
    EXPECT_FALSE(w->cmdCreateConfig->isVisible());
    // The countdown starts at 20 seconds.
    EXPECT_EQ(label(), "This will automatically update all Dirrolls in 20 seconds and exit");

    // 5400 ms gone leaves 14.6 seconds, shown as 15: the seconds left are rounded up.
    after(5400);
    EXPECT_EQ(label(), "This will automatically update all Dirrolls in 15 seconds and exit");
    // 19100 ms gone leaves 0.9 seconds, shown as 1, and in the singular.
    after(13700);
    EXPECT_EQ(label(), "This will automatically update all Dirrolls in 1 second and exit");
    EXPECT_FALSE(updated());
    // 20000 ms in all: the countdown reaches zero and every list is updated.
    after(900);
    // Both profiles are updated and, since copying is on, copied into share.
    for (const char* f : {"A.DR", "B.DR", "share/A.DR", "share/B.DR"}) EXPECT_TRUE(env.exists(f)) << f;
    // The label keeps the progress text of the last profile.
    EXPECT_EQ(label(), " ( 2 of 2) Updating B.pro ");
    EXPECT_EQ(ss(w->windowTitle()), "Dirroller Server - updating  ( 2 of 2) Updating B.pro ");
    // After the run the window is accepted and hidden, and the exit status is 0.
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible()) << "the program ends";
    EXPECT_EQ(w->exitStatus(), 0);
}

TEST_F(ServerWindowTest, ListClickAndEveryUseOfTheCopySettingsStopTheCountdown) {
    writeConfig();
    copySettings(false, "");
    const Action cases[] = {
        {"a click on the list", [](frmDrServer& f) { f.List1->itemClicked(f.List1->item(0)); }},
        {"a click on the copy box", [](frmDrServer& f) { f.chkCopy->click(); }},
        {"typing in the folder field",
         [](frmDrServer& f) {
             // The key goes through an event rather than setText, so it takes the path a person's
             // typing would.
             f.txtCopy->setFocus();
             QKeyEvent k(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
             QApplication::sendEvent(f.txtCopy, &k);
         }},
    };
    // Each case opens a fresh window and acts 10 seconds into the countdown, before it ends.
    for (const Action& c : cases) {
        open();
        after(10000);
        c.act(*w);
        EXPECT_FALSE(w->countdown().enabled()) << c.what;
        EXPECT_FALSE(w->lbl->isVisible()) << c.what;
        // A minute later nothing has been updated and the window is still open.
        after(60000);
        EXPECT_FALSE(updated()) << c.what;
        EXPECT_TRUE(w->isVisible()) << c.what;
    }
    // The user can still update by hand.
    w->cmdUpdate->click();
    // A stopped countdown still lets the update button run every list.
    EXPECT_TRUE(updated());
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(ServerWindowTest, ApplyWithEachAnswerStopsTheCountdownBeforeItsBox) {
    writeConfig();
    env.write("plainfile", "x");
    // A folder under plainfile cannot be made, since plainfile is a regular file, so that case
    // expects an error box and then a second box.
    struct Case {
        const char* what;
        bool copy;
        std::string folder;
        Lines boxes;        // expected texts, in order
        std::string stored; // FolderCopyDestination afterwards
    } cases[] = {
        {"a folder that takes files", true, env.path("share"), {"Path has been updated"}, env.path("share") + "/"},
        {"a folder that does not", true, env.path("plainfile/sub"),
         {"There was an error writing to the directory", "This is not a valid directory"}, env.path("plainfile/sub") + "/"},
        {"no copy", false, env.path("share"), {}, ""},
    };
    for (const Case& c : cases) {
        copySettings(false, "");
        open();
        // 15 seconds in, five are left when Apply is clicked.
        after(15000);
        w->chkCopy->setChecked(c.copy);
        w->txtCopy->setText(dr::ui::qs(c.folder));
        // A modal box runs its own event loop: Timer1 ticks under it.
        env.host.onBox = [&](const dr::MessageRequest&) { after(30000); };
        // The boxes are scripted in order with OK answers; scriptUsedUp then proves each one
        // appeared.
        for (const std::string& b : c.boxes) env.host.expectBox(Answer::OK, b);
        w->cmdApply->click();
        env.host.onBox = nullptr;
        EXPECT_TRUE(env.host.scriptUsedUp()) << c.what;
        EXPECT_FALSE(w->countdown().enabled()) << c.what;
        after(30000);
        EXPECT_FALSE(updated()) << c.what;
        EXPECT_TRUE(w->isVisible()) << c.what;
        // The copy flag is written even when copying is off.
        EXPECT_EQ(dr::ReadIniValue(env.path("dirroll.INI"), "server", "CopyFilesAfterCreation"), c.copy ? "1" : "0");
        // With copying off nothing is stored, though a folder was typed; otherwise the folder is
        // stored with a trailing slash.
        EXPECT_EQ(dr::ReadIniValue(env.path("dirroll.INI"), "server", "FolderCopyDestination"), c.stored) << c.what;
        // The field shows what was stored, trailing slash included.
        EXPECT_EQ(ss(w->txtCopy->text()), c.stored) << c.what;
    }
}

TEST_F(ServerWindowTest, ExitEscOrCloseDuringAnUpdateEndAfterTheCurrentProfile) {
    writeConfig();
    copySettings(false, "");
    const Action cases[] = {
        {"Exit", [](frmDrServer& f) { f.cmdCancel->click(); }},
        {"Esc",
         [](frmDrServer& f) {
             QKeyEvent k(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&f, &k);
         }},
        {"the close box", [](frmDrServer& f) { f.close(); }},
    };
    for (const Action& c : cases) {
        // Outputs of the previous iteration are removed so each case is judged on its own run.
        for (const char* f : {"A.DR", "B.DR"}) std::remove(env.path(f).c_str());
        open();
        bool pressed = false, applyOff = false, stillOpen = false;
        // The update lets events run between steps; the first time, the hook records whether Apply
        // was disabled, performs the action once, and records whether the window was still open.
        env.host.onDoEvents = [&] {
            if (pressed) return;
            pressed = true;
            applyOff = !w->cmdApply->isEnabled();
            c.act(*w);
            stillOpen = w->isVisible();
        };
        // The click runs the whole update before returning.
        w->cmdUpdate->click();
        env.host.onDoEvents = nullptr;
        EXPECT_TRUE(applyOff) << c.what;
        EXPECT_TRUE(stillOpen) << c.what << ": the profile that runs is not cut off";
        // A.pro finished and B.pro never started.
        EXPECT_TRUE(env.exists("A.DR")) << c.what;
        EXPECT_FALSE(env.exists("B.DR")) << c.what;
        EXPECT_FALSE(w->isVisible()) << c.what;
        EXPECT_EQ(w->exitStatus(), 0) << c.what;
    }
}

// Exit with no update running closes at once, with the Rejected result.
TEST_F(ServerWindowTest, ExitBeforeAnUpdateEndsAtOnce) {
    writeConfig();
    open();
    w->cmdCancel->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(updated());
}

TEST_F(ServerWindowTest, MissingConfigWaitsAndCreateConfigLoadsTheNewList) {
    // No config file was written for this test.
    open();
    EXPECT_EQ(listEntries(), (Lines{"WARNING - missing Server Config File", env.path("dr-server.cfg")}));
    EXPECT_FALSE(w->cmdUpdate->isEnabled());
    EXPECT_TRUE(w->cmdCreateConfig->isVisible());
    EXPECT_FALSE(w->countdown().enabled());
    EXPECT_FALSE(w->lbl->isVisible()) << "no countdown to show";
    // A minute passes with no update, since there is no countdown.
    after(60000);
    EXPECT_FALSE(updated());

    w->cmdCreateConfig->click();
    EXPECT_TRUE(env.exists("dr-server.cfg"));
    Lines entries = listEntries();
    // Sorted first, since the order of the created file is not checked.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (Lines{env.path("A.pro"), env.path("B.pro")}));
    EXPECT_TRUE(w->cmdUpdate->isEnabled());
    EXPECT_FALSE(w->cmdCreateConfig->isVisible());
    EXPECT_FALSE(w->countdown().enabled()) << "the user asked for the file, not for a run";
    after(60000);
    EXPECT_FALSE(updated());
    w->cmdUpdate->click();
    EXPECT_TRUE(updated());
    EXPECT_TRUE(env.exists("B.DR"));
}

TEST_F(ServerWindowTest, CreateConfigThatCannotBeWrittenSaysWhy) {
    env.mkdir("dr-server.cfg"); // a folder of that name: no file, and none can replace it
    open();
    EXPECT_TRUE(w->cmdCreateConfig->isVisible());
    // The box text ends with the path of the config file after a CRLF.
    env.host.expectBox(Answer::OK, "The server config file could not be written:\r\n" + env.path("dr-server.cfg"));
    w->cmdCreateConfig->click();
    EXPECT_TRUE(env.host.scriptUsedUp());
    // After the failure the update button stays off and the create button stays shown.
    EXPECT_FALSE(w->cmdUpdate->isEnabled());
    EXPECT_TRUE(w->cmdCreateConfig->isVisible());
}
