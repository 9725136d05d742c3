// The Tags menu, the pop-up menus and the guard of file commands, driven by
// key and mouse events as a user sends them.
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "ui/common/frm_browse_folders.h"
#include "ui/dirroll/files_table_model.h"
#include "window_fixture.h"

namespace {

using dr::Answer;
using drtest::settle;
using drtest::WindowTest;
namespace roll = dr::roll;

// Fixture with five files in two folders: data/a holds one.txt (10 bytes) and two.htm (20), and
// data/b holds three.txt (30), four.html (40) and five.c (50); each test starts from these five
// untagged rows listed by the profile "Data".
class FileOpsWindowTest : public WindowTest {
protected:
    // The files and profile exist before start(), and the window is shown and made active before
    // any test sends keys, because Qt resolves window shortcuts such as Ctrl+T within the active
    // window.
    void SetUp() override {
        makeFiles("data/a", {{"one.txt", 10}, {"two.htm", 20}});
        makeFiles("data/b", {{"three.txt", 30}, {"four.html", 40}, {"five.c", 50}});
        writeProfile("Data", "data*");
        start();
        chooseProfile("Data");
        w->show();
        QApplication::setActiveWindow(w.get());
        settle();
        // ASSERT in SetUp ends the test early if the listing is not exactly five rows, so every
        // test body may count on all five names being present.
        ASSERT_EQ(w->model.files.size(), 5u);
    }
    // Linear search on the Filename column of the core list; returns -1 when no row has that name.
    int rowOf(const std::string& name) const {
        for (size_t i = 0; i < w->model.files.size(); ++i)
            if (w->model.files.text(i, roll::Filename) == name) return static_cast<int>(i);
        return -1;
    }
    // Sorted so that comparisons do not depend on the list's current sort column or order.
    std::vector<std::string> tagged() const {
        std::vector<std::string> r;
        for (size_t i = 0; i < w->model.files.size(); ++i)
            if (w->model.files.tagged(i)) r.push_back(w->model.files.text(i, roll::Filename));
        std::sort(r.begin(), r.end());
        return r;
    }
    // Tags a file as a click on its box would, by setting Qt::Checked through the Qt model; the
    // box lives in the FullFilename column, not in Filename.
    void tick(const std::string& name) {
        w->filesModel->setData(w->filesModel->index(rowOf(name), roll::FullFilename), Qt::Checked, Qt::CheckStateRole);
    }
    // Centre of the cell in viewport coordinates, the frame that mouse and context-menu events
    // sent to the viewport use.
    QPoint rowPoint(int row, int col = roll::Filename) const { return w->lvwFiles->visualRect(w->filesModel->index(row, col)).center(); }
    // Builds the event a right mouse click produces, with the local point and its global position,
    // and delivers it straight to the viewport.
    void rightClick(QWidget* viewport, const QPoint& p) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, viewport->mapToGlobal(p));
        QApplication::sendEvent(viewport, &e);
        settle();
    }
};

// Each entry must show its exact text and shortcut, and every entry that acts on tagged files is
// off while nothing is tagged; a single tag turns them all on.
TEST_F(FileOpsWindowTest, TagsMenuEntriesShortcutsAndWhatTheyNeed) {
    struct Case {
        QAction* a;
        const char* text;
        QKeySequence keys;
        bool needsTags;
    } cases[] = {
        {w->mnuTagSelected, "&Tag All Selected Files in List", {}, false},
        {w->mnuUntagSelected, "&Untag All Selected Files in List", {}, true},
        {w->mnuTagAll, "Tag All Files in List", QKeySequence(Qt::CTRL | Qt::Key_T), false},
        {w->mnuUntagAll, "Untag All Files in List", QKeySequence(Qt::CTRL | Qt::Key_U), true},
        {w->mnuTagInvert, "&Invert All Tags", QKeySequence(Qt::CTRL | Qt::Key_I), false},
        {w->mnuTagRemoveTagged, "Remove Tagged &Items from List", QKeySequence(Qt::CTRL | Qt::Key_D), true},
        {w->mnuTagRemoveUntagged, "Remove all items from List &Except Tagged Items", QKeySequence(Qt::CTRL | Qt::Key_E), false},
        {w->mnuTagMove, "&Move Tagged Files to a different Directory", QKeySequence(Qt::CTRL | Qt::Key_M), true},
        {w->mnuTagCopy, "&Copy tagged files to a new directory", QKeySequence(Qt::CTRL | Qt::Key_N), true},
        {w->mnuTagDelete, "Delete Tagged File(s) from Hard Drive", QKeySequence(Qt::SHIFT | Qt::Key_Delete), true},
    };
    // Emitting aboutToShow lets the menu update its entries as opening it would, without a popup
    // appearing.
    emit w->mnuTags->aboutToShow();
    for (const Case& c : cases) {
        EXPECT_TRUE(w->entryShown(c.a)) << c.text;
        EXPECT_EQ(c.a->text().toStdString(), c.text);
        EXPECT_EQ(c.a->shortcut(), c.keys) << c.text;
        // With no tags, needsTags true means disabled and false means enabled.
        EXPECT_EQ(c.a->isEnabled(), !c.needsTags) << c.text;
    }
    // One of five rows tagged is enough for every entry, those needing tags included.
    tick("two.htm");
    for (const Case& c : cases) EXPECT_TRUE(c.a->isEnabled()) << c.text;

    // The shortcuts as keys.
    QTest::keyClick(w->lvwFiles, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(tagged(), (std::vector<std::string>{"five.c", "four.html", "one.txt", "three.txt"}));
    QTest::keyClick(w->lvwFiles, Qt::Key_T, Qt::ControlModifier);
    // Ctrl+T tags every row, five of five.
    EXPECT_EQ(tagged().size(), 5u);
    QTest::keyClick(w->lvwFiles, Qt::Key_U, Qt::ControlModifier);
    // Ctrl+U clears all tags, so Delete, which needs tags, goes back off.
    EXPECT_TRUE(tagged().empty());
    EXPECT_FALSE(w->mnuTagDelete->isEnabled());
    tick("one.txt");
    // With only one.txt tagged, Ctrl+E drops the four untagged rows, leaving one row that is
    // tagged, as the status shows.
    QTest::keyClick(w->lvwFiles, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(w->model.files.size(), 1u);
    EXPECT_EQ(w->model.status(1), "1 files (1 tagged files) ");
    // Ctrl+D then drops the tagged row, emptying the list; the check below shows removal from the
    // list leaves the file on disk.
    QTest::keyClick(w->lvwFiles, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(w->model.files.empty());
    EXPECT_TRUE(env.exists("data/a/one.txt"));
}

// The popup opened on four.html remembers that row and names its folder data/b/ and its type HTML
// in the Tag entries.
TEST_F(FileOpsWindowTest, TheListsPopUpTagsByFolderAndTypeOfTheRowItWasOpenedOn) {
    const int row = rowOf("four.html");
    rightClick(w->lvwFiles->viewport(), rowPoint(row));
    ASSERT_TRUE(w->pList->isVisible());
    EXPECT_EQ(w->popupRow(), row);
    const std::string folder = env.path("data/b/");
    EXPECT_EQ(w->mnuPopUpListTagPath->text().toStdString(), "Tag all listed files in '" + folder + "'");
    EXPECT_EQ(w->mnuPopUpListTagXtn->text().toStdString(), "Tag all listed files of type 'HTML'");
    // Nothing is tagged yet, so untagging by folder has nothing to act on and is off.
    EXPECT_FALSE(w->mnuPopUpListUntagPath->isEnabled());
    // Visible non-separator texts: the first five are the file commands and indexes 9 and 10 are
    // the last two, so exactly eleven entries are visible; those at 5 to 8 are not checked here.
    QStringList texts;
    for (QAction* a : w->pList->actions())
        if (a->isVisible() && !a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts.mid(0, 5), (QStringList{"Remove File from List", "Move File to a different Directory",
                                            "Make a copy of this file", "Rename File", "Delete File from Disk"}));
    EXPECT_EQ(texts.mid(9), (QStringList{"Refresh List", "View this Directory in Explorer"}));
    // The action is triggered directly and the popup hidden afterwards, so the next right click
    // opens it afresh.
    w->mnuPopUpListTagXtn->trigger();
    w->pList->hide();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"four.html", "two.htm"})); // "HTM" tags both
    // five.c is in data/b, so tagging its folder adds three.txt and five.c to the two tags already
    // set, giving four.
    rightClick(w->lvwFiles->viewport(), rowPoint(rowOf("five.c")));
    w->mnuPopUpListTagPath->trigger();
    w->pList->hide();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"five.c", "four.html", "three.txt", "two.htm"}));
    rightClick(w->lvwFiles->viewport(), rowPoint(rowOf("five.c")));
    // five.c is now tagged, so untagging by its type has work to do and is enabled.
    EXPECT_TRUE(w->mnuPopUpListUntagXtn->isEnabled());
    w->mnuPopUpListUntagXtn->trigger(); // "C" alone: no other type goes with it
    w->pList->hide();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"four.html", "three.txt", "two.htm"}));

    // View the folder: without a file manager to ask, the folder opens.
    rightClick(w->lvwFiles->viewport(), rowPoint(rowOf("one.txt")));
    w->mnuPopUpListExplore->trigger();
    w->pList->hide();
    // ASSERT first so back() is never called on an empty list.
    ASSERT_FALSE(plat.opened.empty());
    EXPECT_EQ(plat.opened.back(), env.path("data/a"));
}

// The pattern list is set to "*.txt" and "*.*" and the path list to data/a*, then each popup's Tag
// entry adds tags to those already set.
TEST_F(FileOpsWindowTest, PatternAndFolderListsTagThroughTheirPopUps) {
    w->model.lstXtn.assign({"*.txt", "*.*"});
    // Each assign is followed by changed() with the part it touched, and the window settles before
    // the lists' item rectangles are looked up.
    w->model.changed(roll::SpecPart::Patterns);
    w->model.lstPath.assign({env.path("data/a") + "*"});
    w->model.changed(roll::SpecPart::Paths);
    settle();
    // Item 1 of the pattern widget is the entry whose Tag marks exactly the two .txt files.
    rightClick(w->lstXtn->viewport(), w->lstXtn->visualItemRect(w->lstXtn->item(1)).center());
    ASSERT_TRUE(w->pXtn->isVisible());
    w->mnuPopUpXtnTag->trigger();
    w->pXtn->hide();
    // Only one.txt and three.txt match "*.txt"; two.htm, four.html and five.c stay untagged.
    EXPECT_EQ(tagged(), (std::vector<std::string>{"one.txt", "three.txt"}));
    rightClick(w->lstPath->viewport(), w->lstPath->visualItemRect(w->lstPath->item(0)).center());
    ASSERT_TRUE(w->pPaths->isVisible());
    // Tagging by the path data/a* adds two.htm and keeps the tags from the pattern.
    w->mnuPopUpPathsTag->trigger();
    w->pPaths->hide();
    settle();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"one.txt", "three.txt", "two.htm"}));
    // After the tagging the path list has no selection left.
    EXPECT_TRUE(w->lstPath->selectedItems().isEmpty());
}

// With one.txt and five.c tagged, Shift+Delete asks once, naming the count 2, and reports 2 of 2;
// the files land in deleted/ with their sizes (10 and 50) intact.
TEST_F(FileOpsWindowTest, ShiftDeleteKeepsTheFilesInTheDeletedFolderAndDropsTheirRows) {
    tick("one.txt");
    tick("five.c");
    env.host.expectBox(Answer::Yes, "Are you sure you want to delete all 2 files");
    env.host.expectBox(Answer::OK, "Deleted 2 of 2 files");
    QTest::keyClick(w->lvwFiles, Qt::Key_Delete, Qt::ShiftModifier);
    settle();
    // Both scripted boxes must have been asked for, or the script is not used up.
    EXPECT_TRUE(env.host.scriptUsedUp());
    EXPECT_EQ(env.read("deleted/one.txt").size(), 10u);
    EXPECT_EQ(env.read("deleted/five.c").size(), 50u);
    // Five rows less two deleted leaves three, in both the core list and the Qt model over it.
    EXPECT_EQ(w->model.files.size(), 3u);
    EXPECT_EQ(w->filesModel->rowCount(), 3);
    // The tags were only on the deleted rows, so none remain.
    EXPECT_EQ(w->model.status(1), "3 files (0 tagged files) ");
}

// All five are tagged, then Shift+Delete starts; on the first onDoEvents call during the delete
// the hook tries a box click, a right click, a header click and Ctrl+U, records whether each was
// ignored, then clicks Halt.
TEST_F(FileOpsWindowTest, WhileADeleteRunsOnlyHaltAndScrollingReachTheWindow) {
    QTest::keyClick(w->lvwFiles, Qt::Key_T, Qt::ControlModifier);
    // Kept so a header click that got through would show as a changed sort column.
    const int sortCol = w->model.files.sortColumn();
    bool tried = false, boxKept = true, noPopup = true, noSort = true, noShortcut = true;
    env.host.onDoEvents = [&] {
        // tried makes the probes run once only, since onDoEvents is called repeatedly while the
        // delete runs.
        if (tried) return;
        tried = true;
        QWidget* vp = w->lvwFiles->viewport();
        // A click on a row's box would untag it; a right click would open the pop-up.
        const QPoint box = w->lvwFiles->visualRect(w->filesModel->index(0, roll::FullFilename)).center();
        QTest::mouseClick(vp, Qt::LeftButton, {}, box);
        boxKept = w->model.files.tagged(0);
        rightClick(vp, rowPoint(1));
        noPopup = !w->pList->isVisible();
        QWidget* header = w->lvwFiles->horizontalHeader()->viewport();
        // Five pixels into the Size section and five down, so the click lands on the Size header,
        // which would re-sort if accepted.
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(w->lvwFiles->horizontalHeader()->sectionViewportPosition(roll::Size) + 5, 5));
        noSort = w->model.files.sortColumn() == sortCol;
        QTest::keyClick(w->lvwFiles, Qt::Key_U, Qt::ControlModifier);
        // Ctrl+U would leave zero tags; still five means the shortcut was ignored.
        noShortcut = tagged().size() == 5;
        // Halt is the control that must still work, and it ends the delete.
        QTest::mouseClick(w->cmdHalt, Qt::LeftButton);
    };
    // Yes answers the delete's confirmation; the OK box must report the halt.
    env.host.expectBox(Answer::Yes);
    env.host.expectBox(Answer::OK, "Halted by the user.");
    QTest::keyClick(w->lvwFiles, Qt::Key_Delete, Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(tried);
    EXPECT_TRUE(boxKept);
    EXPECT_TRUE(noPopup);
    EXPECT_TRUE(noSort);
    EXPECT_TRUE(noShortcut);
    EXPECT_EQ(w->model.files.size(), 5u) << "halted before the first file";
    EXPECT_TRUE(env.host.scriptUsedUp());
    // Afterwards the window answers again.
    QTest::keyClick(w->lvwFiles, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(tagged().empty());
}

// The double click is emitted as the view's signal on two.htm's Filename cell; the file must go to
// the opener, not be run, and be logged as "Launching" with its full path.
TEST_F(FileOpsWindowTest, ADoubleClickOpensTheFileThroughTheOpener) {
    const int row = rowOf("two.htm");
    emit w->lvwFiles->doubleClicked(w->filesModel->index(row, roll::Filename));
    settle();
    ASSERT_FALSE(plat.openedWithOpener.empty());
    EXPECT_EQ(plat.openedWithOpener.back(), env.path("data/a/two.htm"));
    EXPECT_TRUE(plat.opened.empty()) << "never started as a program";
    EXPECT_NE(env.read("dirroll.log").find("Launching " + env.path("data/a/two.htm")), std::string::npos);
}

// The picker checks the typed path on a thread of its own: wait for its answer.
bool answered(const dr::ui::frmBrowseFolders& dlg) {
    // qWaitFor keeps processing events until checking() is false or 5000 ms pass, and returns
    // false on time-out, so callers ASSERT on it rather than read a stale answer.
    return QTest::qWaitFor([&] { return !dlg.checking(); }, 5000);
}

// The picker shows its title and start folder, hides hidden folders until asked, and takes only an
// absolute path to an existing folder, checked again when OK is pressed.
TEST_F(FileOpsWindowTest, TheFolderPickerTakesOnlyAFullPathToAFolderThatStillExists) {
    // .hidden gives the Hidden filter something to show; soon-gone is removed mid-test.
    env.mkdir("data/.hidden");
    env.mkdir("data/soon-gone");
    dr::ui::frmBrowseFolders dlg(w.get(), "Copying Files to..", QString::fromStdString(env.path("data")));
    EXPECT_EQ(dlg.windowTitle(), "Copying Files to..");
    // The start folder is shown with a trailing '/'.
    EXPECT_EQ(dlg.txtPath->text().toStdString(), env.path("data") + "/");
    ASSERT_TRUE(answered(dlg));
    EXPECT_TRUE(dlg.cmdOK->isEnabled());
    // The first volumes entry carries the home folder in its UserRole data.
    EXPECT_EQ(dlg.lstVolumes->item(0)->data(Qt::UserRole).toString(), QDir::homePath());
    EXPECT_FALSE(dlg.folders->filter() & QDir::Hidden);
    dlg.chkHidden->setChecked(true);
    EXPECT_TRUE(dlg.folders->filter() & QDir::Hidden);

    // A relative path would act on the working folder, which holds these very folders.
    char cwd[4096];
    // The working folder is moved into the test folder so that "data/b" and the other relative
    // texts name real folders; any refusal then comes from the form of the text, not from absence.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(env.folder().c_str()), 0);
    // Back's destructor restores the old working folder even when an ASSERT leaves the test early;
    // the ! lets the discarded result pass unused-result warnings.
    struct Back {
        const char* to;
        ~Back() { (void)!::chdir(to); }
    } back{cwd};
    // Accepted: an absolute folder, and one padded with spaces and a trailing '/', which is
    // trimmed; refused: a missing path, a file, relative forms, "~" and empty text.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {env.path("data/b"), true},
        {"  " + env.path("data/a") + "/  ", true},
        {env.path("nowhere"), false},
        {env.path("data/a/one.txt"), false},
        {"data/b", false},
        {"./data", false},
        {"data", false},
        {"~", false},
        {"", false},
    };
    for (const Case& c : cases) {
        dlg.txtPath->setText(QString::fromStdString(c.text));
        ASSERT_TRUE(answered(dlg)) << c.text;
        EXPECT_EQ(dlg.cmdOK->isEnabled(), c.ok) << c.text;
        // Each refused text also gets a direct accept(), which must leave the result not Accepted
        // and no folder selected.
        if (c.ok) continue;
        // Not even a direct accept takes it.
        dlg.accept();
        // accept() may start a check of its own, so its answer is awaited before the result is
        // read.
        ASSERT_TRUE(answered(dlg)) << c.text;
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.text;
        EXPECT_TRUE(dlg.selectedFolder().isEmpty()) << c.text;
    }

    // A folder that goes after OK was enabled is refused at OK.
    dlg.txtPath->setText(QString::fromStdString(env.path("data/soon-gone")));
    // OK is enabled for soon-gone, then the folder is removed behind the picker's back.
    ASSERT_TRUE(answered(dlg));
    ASSERT_TRUE(dlg.cmdOK->isEnabled());
    ASSERT_EQ(::rmdir(env.path("data/soon-gone").c_str()), 0);
    // Clicking OK re-checks the folder, finds it gone, refuses, turns OK off and says why.
    dlg.cmdOK->click();
    ASSERT_TRUE(answered(dlg));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.selectedFolder().isEmpty());
    EXPECT_FALSE(dlg.cmdOK->isEnabled());
    EXPECT_EQ(dlg.lblCheck->text(), "No such folder");

    // A valid folder is taken at OK, and selectedFolder returns it with a trailing '/'.
    dlg.txtPath->setText(QString::fromStdString(env.path("data/b")));
    ASSERT_TRUE(answered(dlg));
    dlg.cmdOK->click();
    ASSERT_TRUE(answered(dlg));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.selectedFolder().toStdString(), env.path("data/b") + "/");
}

// A check that hangs as a dead mount does: the window goes on answering, OK
// stays off until an answer for the text now typed comes, and answers for
// texts typed earlier are ignored.
TEST_F(FileOpsWindowTest, TheFolderPickerNeverWaitsOnAFolderThatDoesNotAnswer) {
    // Hung checks block on cv until open is set; inside counts checks blocked right now, atomic
    // because the checks run on the picker's threads.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        std::atomic<int> inside{0};
    };
    // Held by shared_ptr and captured by value, so the gate lives as long as any copy of a lambda
    // that uses it.
    auto gate = std::make_shared<Gate>();
    // open is set under the mutex and notified after the lock is released, so a woken waiter's
    // predicate sees it true.
    auto release = [gate] {
        {
            std::lock_guard<std::mutex> l(gate->m);
            gate->open = true;
        }
        gate->cv.notify_all();
    };
    dr::ui::frmBrowseFolders dlg(w.get(), "Moving to..", QString::fromStdString(env.path("data")));
    // The start folder's first check, made with the real check, is awaited before the check is
    // replaced.
    ASSERT_TRUE(answered(dlg));
    // Paths under /dead hang until the gate opens and then are folders; /yes is one, the rest are not.
    dlg.setFolderCheck(
        [gate](const QString& p) {
            // Paths under /dead count themselves in, wait for the gate up to ten seconds and then
            // say folder; "/yes" is a folder and every other path is not.
            if (p.startsWith("/dead")) {
                ++gate->inside;
                std::unique_lock<std::mutex> l(gate->m);
                // Bounded, so a picker that waited for its check fails the test instead of hanging it.
                gate->cv.wait_for(l, std::chrono::seconds(10), [&] { return gate->open; });
                --gate->inside;
                return true;
            }
            return p == "/yes";
        },
        200);
    // The start folder is judged again by the new check, which says no.
    ASSERT_TRUE(answered(dlg));
    EXPECT_FALSE(dlg.cmdOK->isEnabled()) << "the start folder is no folder to this check";

    // setText must return within two seconds although the check it starts blocks for up to ten.
    QElapsedTimer t;
    t.start();
    dlg.txtPath->setText("/dead/one");
    EXPECT_LT(t.elapsed(), 2000) << "typing never waits for the check";
    EXPECT_FALSE(dlg.cmdOK->isEnabled());
    EXPECT_TRUE(dlg.checking());
    // While the check is still blocked, the label turns to the time-out message within three
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.lblCheck->text() == "The folder does not answer"; }, 3000));
    EXPECT_FALSE(dlg.cmdOK->isEnabled());
    // OK on it is refused after the time-out, without blocking either.
    t.restart();
    // accept() on an unanswered text returns quickly and the dialog is not accepted.
    dlg.accept();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.lblCheck->text() == "The folder does not answer"; }, 3000));
    // A short extra wait gives any late acceptance time to show before the result is read.
    QTest::qWait(50);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.selectedFolder().isEmpty());

    // Meanwhile another folder answers and is taken on its own merits.
    dlg.txtPath->setText("/yes");
    ASSERT_TRUE(answered(dlg));
    EXPECT_TRUE(dlg.cmdOK->isEnabled());
    dlg.txtPath->setText("/no");
    ASSERT_TRUE(answered(dlg));
    EXPECT_FALSE(dlg.cmdOK->isEnabled());
    // The hung checks answer "folder" now, but for texts no longer typed.
    release();
    // Waits until every blocked check has left, then a further 100 ms for their answers to be
    // delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->inside == 0; }, 3000));
    QTest::qWait(100);
    EXPECT_FALSE(dlg.cmdOK->isEnabled());
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    // A slow mount that answers after the time-out still enables OK.
    {
        // The gate is shut again for a new hung check.
        std::lock_guard<std::mutex> l(gate->m);
        gate->open = false;
    }
    // /dead/slow times out first; once released, its answer matches the typed text and enables OK.
    dlg.txtPath->setText("/dead/slow");
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.lblCheck->text() == "The folder does not answer"; }, 3000));
    release();
    ASSERT_TRUE(answered(dlg));
    EXPECT_TRUE(dlg.cmdOK->isEnabled());
    // The test waits for the check thread to leave the gate before dlg and the gate go out of
    // scope.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->inside == 0; }, 3000));
}

} // namespace
