// The profile editor, the two choosers and the side panel's commands in the
// window: what the controls show and what a click, a key or a drop does.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDateEdit>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

#include "dirroll/core/profile_editor.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/dialogs/frm_chose_directory.h"
#include "ui/dirroll/dialogs/frm_chose_extension.h"
#include "ui/dirroll/dialogs/frm_edit_profile.h"
#include "window_fixture.h"

using namespace drtest;
using dr::Answer;
using dr::ui::qs;
using dr::ui::ss;
namespace roll = dr::roll;

namespace {

// A drag that enters the widget and drops there, as Qt delivers a drop only
// to the widget that took the enter.
void dropOn(QWidget* target, const QMimeData& data) {
    // The enter must be accepted, or Qt never delivers the drop; an ASSERT here returns from this
    // helper only, not from the calling test.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Sends only a key press, no release.
void key(QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

std::vector<std::string> items(QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(ss(l->item(i)->text()));
    return out;
}

// Dialog tests need the Qt application but no window, so only qtApp() and a test environment are
// set up.
class DialogTest : public ::testing::Test {
protected:
    DialogTest() { qtApp(); }
    TestEnv env;
};

} // namespace

TEST_F(DialogTest, EditorShowsTheProfilesRelativeRangeAndSavesIt) {
    // Profile lines end in CRLF; the S line holds the go-back count, 14 here, written back below
    // as S30.
    env.write("Week.pro", "S14\r\nEtoday\r\nP/a/\r\n~/tmp/\r\n");
    env.write("ff_paths.lis", "/a/\r\n");
    env.write("ff_specs.lis", "*.TXT\r\n");
    roll::MainModel m;
    roll::ProfileEditor e;
    e.load(m, "Week");
    dr::ui::frmEditProfile d(e);
    d.show();
    EXPECT_EQ(ss(d.txtProfileName->text()), "Week");
    EXPECT_FALSE(d.chkAnyDate->isChecked());
    EXPECT_TRUE(d.frameDates->isVisible());
    EXPECT_TRUE(d.optDate[1]->isChecked());
    EXPECT_EQ(ss(d.cmbGoBack->currentText()), "14");
    EXPECT_TRUE(d.cmbGoBack->isVisible());
    EXPECT_FALSE(d.DTPicker1[0]->isVisible());
    EXPECT_EQ(items(d.lstPath), std::vector<std::string>{"/a/"});
    EXPECT_EQ(items(d.lstXtn), std::vector<std::string>{"*.TXT"});

    // Any dates hides the frame; unticked, the fixed range shows.
    d.chkAnyDate->click();
    EXPECT_FALSE(d.frameDates->isVisible());
    d.chkAnyDate->click();
    d.optDate[0]->click();
    EXPECT_TRUE(d.DTPicker1[0]->isVisible());
    EXPECT_FALSE(d.cmbGoBack->isVisible());
    // The fixed range's first picker shows this date when the profile holds no fixed range.
    EXPECT_EQ(d.DTPicker1[0]->date(), QDate(1984, 1, 1));
    d.optDate[1]->click();

    // A chooser's OK reloads the list from its side file; Cancel leaves it.
    d.runFolderChooser = [&](QWidget*) {
        env.write("ff_paths.lis", "/a/\r\n/b/*\r\n");
        return true;
    };
    d.cmdPath->click();
    EXPECT_EQ(items(d.lstPath), (std::vector<std::string>{"/a/", "/b/*"}));
    // This chooser rewrites the side file but returns false, as Cancel does, so the list must keep
    // *.TXT.
    d.runPatternChooser = [&](QWidget*) {
        env.write("ff_specs.lis", "*.ZZZ\r\n");
        return false;
    };
    d.cmdExtension->click();
    EXPECT_EQ(items(d.lstXtn), std::vector<std::string>{"*.TXT"});

    // A non-number is refused with a "whole number" message and the dialog stays open; " 30 " is
    // then taken after trimming, once Overwrite is confirmed.
    d.cmbGoBack->setEditText("abc");
    env.host.expectBox(Answer::OK, "whole number");
    d.cmdSave->click();
    EXPECT_TRUE(d.isVisible());
    d.cmbGoBack->setEditText(" 30 ");
    env.host.expectBox(Answer::Yes, "Overwrite");
    d.cmdSave->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const std::string saved = env.read("Week.pro");
    EXPECT_NE(saved.find("\r\nS30\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\nP/b/*\r\n"), std::string::npos);
    // Lines the editor does not show, such as ~/tmp/, are written back unchanged.
    EXPECT_NE(saved.find("\r\n~/tmp/\r\n"), std::string::npos);
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(DialogTest, FolderChooserTicksAddsWithEnterAndRemovesWithDelete) {
    env.mkdir("tree/sub");
    env.write("ff_paths.lis", "/data/\r\n");
    dr::ui::frmChoseDirectory d;
    d.show();
    ASSERT_EQ(d.lstDir->topLevelItemCount(), 1);
    EXPECT_EQ(d.lstDir->headerItem()->text(0), "List of Directories");
    d.lstDir->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Ticking an entry adds "*" to its folder.
    EXPECT_EQ(ss(d.lstDir->topLevelItem(0)->text(0)), "/data/*");

    d.showFolder(qs(env.path("tree")));
    settle(); // the folder model fills in its own thread; Enter acts on what it shows
    ASSERT_EQ(ss(d.currentFolder()), env.path("tree"));
    key(d.Dir1, Qt::Key_Return);
    key(d.Dir1, Qt::Key_Return); // the same folder once
    ASSERT_EQ(d.lstDir->topLevelItemCount(), 2);
    // Enter adds the shown folder with a trailing '/'; the second Enter adds no duplicate, so the
    // count is two.
    EXPECT_EQ(ss(d.lstDir->topLevelItem(1)->text(0)), env.path("tree") + "/");

    // A folder dropped onto the list.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(qs(env.path("tree/sub")))});
    dropOn(d.lstDir->viewport(), data);
    settle();
    // The dropped folder is added as a third entry.
    ASSERT_EQ(d.lstDir->topLevelItemCount(), 3);

    d.lstDir->setCurrentItem(d.lstDir->topLevelItem(2));
    key(d.lstDir, Qt::Key_Delete);
    EXPECT_EQ(d.lstDir->topLevelItemCount(), 2);

    // The network folder comes from the host's folder prompt and is stored with a trailing '/'.
    env.host.expectFolder(std::string("/net/share"));
    d.cmdNetworkAdd->click();
    EXPECT_EQ(d.lstDir->topLevelItemCount(), 3);

    d.cmdOK->click();
    EXPECT_EQ(env.read("ff_paths.lis"), "/data/*\r\n" + env.path("tree") + "/\r\n/net/share/\r\n");
}

TEST_F(DialogTest, FolderChooserCancelWritesNothing) {
    env.write("ff_paths.lis", "/data/\r\n");
    dr::ui::frmChoseDirectory d;
    // The tick changes the entry, but Cancel must leave the side file as it was.
    d.lstDir->topLevelItem(0)->setCheckState(0, Qt::Checked);
    d.cmbCancel->click();
    EXPECT_EQ(env.read("ff_paths.lis"), "/data/\r\n");
}

TEST_F(DialogTest, PatternChooserAddsOnEnterAndWritesOnOk) {
    dr::ui::frmChoseExtension d;
    d.show();
    d.Text1->setText("jpg");
    // Add turns "jpg" into "*.JPG" and clears the text box.
    d.cmdToolbar[0]->click();
    EXPECT_TRUE(d.Text1->text().isEmpty());
    d.Text1->setText("mp3");
    key(d.Text1, Qt::Key_Return); // Add is the default button
    EXPECT_EQ(items(d.lstXTN), (std::vector<std::string>{"*.JPG", "*.MP3"}));
    d.lstXTN->setCurrentRow(0);
    // Delete removes the selected "*.JPG", so OK writes "*.MP3" alone.
    key(d.lstXTN, Qt::Key_Delete);
    d.cmdOK->click();
    EXPECT_EQ(env.read("ff_specs.lis"), "*.MP3\r\n");
}

// ---- The window --------------------------------------------------------------------

class PanelWindowTest : public WindowTest {
protected:
    // data, data/back and data/backup each hold one file and all match "data*"; other/o.txt is
    // outside the profile until a test points it there.
    void SetUp() override {
        makeFiles("data", {{"a.txt", 1}});
        makeFiles("data/back", {{"b.txt", 1}});
        makeFiles("data/backup", {{"c.txt", 1}});
        makeFiles("other", {{"o.txt", 1}});
        writeProfile("Data", "data*");
        start();
        chooseProfile("Data");
        w->cmdToolbar[3]->click(); // scanned, so the actual folders show
        settle();
        ASSERT_EQ(w->model.files.size(), 3u);
    }
};

// The editor hook points the profile at other/ and saves; the window then lists o.txt alone and
// one path.
TEST_F(PanelWindowTest, EditButtonSavesThroughTheEditorAndShowsTheNewList) {
    w->runEditor = [&](roll::ProfileEditor& e) {
        EXPECT_EQ(e.name, "Data");
        e.paths.assign({env.path("other/")});
        env.host.expectBox(Answer::Yes, "Overwrite");
        return e.save();
    };
    w->cmdEditProfile->click();
    settle();
    EXPECT_EQ(column(roll::Filename), std::vector<std::string>{"o.txt"});
    EXPECT_EQ(w->lstPath->count(), 1);
}

// The first chooser run cancels and the three files stay; the second writes ff_paths.lis and
// returns true, so the window rescans, shows o.txt and saves the path into Data.pro.
TEST_F(PanelWindowTest, ChooserButtonsSaveAndRefreshOnOkOnly) {
    int runs = 0;
    w->runFolderChooser = [&](QWidget*) {
        if (++runs == 1) return false; // Cancel: no rescan
        env.write("ff_paths.lis", env.path("other/") + "\r\n");
        return true;
    };
    w->cmdPath->click();
    settle();
    EXPECT_EQ(w->model.files.size(), 3u);
    w->cmdPath->click();
    settle();
    EXPECT_EQ(column(roll::Filename), std::vector<std::string>{"o.txt"});
    EXPECT_NE(env.read("Data.pro").find("P" + env.path("other/")), std::string::npos);
    EXPECT_TRUE(w->cmdExtension->isEnabled());
}

TEST_F(PanelWindowTest, ActualPathsMenuOrItsExplanation) {
    // Nothing chosen: the explanation, no menu.
    env.host.expectBox(Answer::OK, "This is the complete list of paths after expanding");
    w->popUpPaths("lstAllPaths", QPoint());
    EXPECT_TRUE(env.host.scriptUsedUp());

    // Exclude the folder "back": "backup" stays.
    const auto& all = w->model.lstAllPaths;
    // Finds the row of data/back in the expanded paths; popUpPaths does not return while the menu
    // is open, so a zero timer queued beforehand triggers Exclude and closes the menu from inside
    // it.
    const auto row = static_cast<int>(std::find(all.begin(), all.end(), env.path("data/back")) - all.begin());
    w->lstAllPaths->setCurrentIndex(w->lstAllPaths->model()->index(row, 0));
    QTimer::singleShot(0, [&] { w->mnuPopUpPathsExclude->trigger(); w->mnuPopUpPaths->close(); });
    w->popUpPaths("lstAllPaths", QPoint());
    settle();
    // The exclusion is stored with a trailing '/' and matches that folder only, so backup, whose
    // name begins with "back", keeps c.txt.
    EXPECT_EQ(w->model.lvExclude, std::vector<std::string>{env.path("data/back/")});
    auto names = column(roll::Filename);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "c.txt"}));
}

// A file dropped on the path list adds its folder only after the drop event has returned; then the
// list has two entries, the status asks for a refresh and the side file holds the folder.
TEST_F(PanelWindowTest, ADropIsTakenAfterTheEventReturns) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(qs(env.path("other/o.txt")))});
    dropOn(w->lstPath->viewport(), data);
    EXPECT_EQ(w->lstPath->count(), 1); // not inside the drop
    settle();
    EXPECT_EQ(w->lstPath->count(), 2);
    EXPECT_EQ(panel(3), "FOLDER LIST HAS CHANGED - Click the Refresh Button");
    EXPECT_NE(env.read("ff_paths.lis").find(env.path("other/")), std::string::npos);
}
