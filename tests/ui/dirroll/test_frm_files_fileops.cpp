// The Tags menu, the pop-up menus and the guard of file commands, driven by
// key and mouse events as a user sends them.
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "ui/common/frm_browse_folders.h"
#include "ui/dirroll/files_table_model.h"
#include "window_fixture.h"

namespace {

using dr::Answer;
using drtest::settle;
using drtest::WindowTest;
namespace roll = dr::roll;

class FileOpsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        makeFiles("data/a", {{"one.txt", 10}, {"two.htm", 20}});
        makeFiles("data/b", {{"three.txt", 30}, {"four.html", 40}, {"five.c", 50}});
        writeProfile("Data", "data*");
        start();
        chooseProfile("Data");
        w->show();
        QApplication::setActiveWindow(w.get());
        settle();
        ASSERT_EQ(w->model.files.size(), 5u);
    }
    int rowOf(const std::string& name) const {
        for (size_t i = 0; i < w->model.files.size(); ++i)
            if (w->model.files.text(i, roll::Filename) == name) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> tagged() const {
        std::vector<std::string> r;
        for (size_t i = 0; i < w->model.files.size(); ++i)
            if (w->model.files.tagged(i)) r.push_back(w->model.files.text(i, roll::Filename));
        std::sort(r.begin(), r.end());
        return r;
    }
    void tick(const std::string& name) {
        w->filesModel->setData(w->filesModel->index(rowOf(name), roll::FullFilename), Qt::Checked, Qt::CheckStateRole);
    }
    QPoint rowPoint(int row, int col = roll::Filename) const { return w->lvwFiles->visualRect(w->filesModel->index(row, col)).center(); }
    void rightClick(QWidget* viewport, const QPoint& p) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, viewport->mapToGlobal(p));
        QApplication::sendEvent(viewport, &e);
        settle();
    }
};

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
    emit w->mnuTags->aboutToShow();
    for (const Case& c : cases) {
        EXPECT_TRUE(w->entryShown(c.a)) << c.text;
        EXPECT_EQ(c.a->text().toStdString(), c.text);
        EXPECT_EQ(c.a->shortcut(), c.keys) << c.text;
        EXPECT_EQ(c.a->isEnabled(), !c.needsTags) << c.text;
    }
    tick("two.htm");
    for (const Case& c : cases) EXPECT_TRUE(c.a->isEnabled()) << c.text;

    // The shortcuts as keys.
    QTest::keyClick(w->lvwFiles, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(tagged(), (std::vector<std::string>{"five.c", "four.html", "one.txt", "three.txt"}));
    QTest::keyClick(w->lvwFiles, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(tagged().size(), 5u);
    QTest::keyClick(w->lvwFiles, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(tagged().empty());
    EXPECT_FALSE(w->mnuTagDelete->isEnabled());
    tick("one.txt");
    QTest::keyClick(w->lvwFiles, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(w->model.files.size(), 1u);
    EXPECT_EQ(w->model.status(1), "1 files (1 tagged files) ");
    QTest::keyClick(w->lvwFiles, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(w->model.files.empty());
    EXPECT_TRUE(env.exists("data/a/one.txt"));
}

TEST_F(FileOpsWindowTest, TheListsPopUpTagsByFolderAndTypeOfTheRowItWasOpenedOn) {
    const int row = rowOf("four.html");
    rightClick(w->lvwFiles->viewport(), rowPoint(row));
    ASSERT_TRUE(w->pList->isVisible());
    EXPECT_EQ(w->popupRow(), row);
    const std::string folder = env.path("data/b/");
    EXPECT_EQ(w->mnuPopUpListTagPath->text().toStdString(), "Tag all listed files in '" + folder + "'");
    EXPECT_EQ(w->mnuPopUpListTagXtn->text().toStdString(), "Tag all listed files of type 'HTML'");
    EXPECT_FALSE(w->mnuPopUpListUntagPath->isEnabled());
    QStringList texts;
    for (QAction* a : w->pList->actions())
        if (a->isVisible() && !a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts.mid(0, 5), (QStringList{"Remove File from List", "Move File to a different Directory",
                                            "Make a copy of this file", "Rename File", "Delete File from Disk"}));
    EXPECT_EQ(texts.mid(9), (QStringList{"Refresh List", "View this Directory in Explorer"}));
    w->mnuPopUpListTagXtn->trigger();
    w->pList->hide();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"four.html", "two.htm"})); // "HTM" tags both
    rightClick(w->lvwFiles->viewport(), rowPoint(rowOf("five.c")));
    w->mnuPopUpListTagPath->trigger();
    w->pList->hide();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"five.c", "four.html", "three.txt", "two.htm"}));
    rightClick(w->lvwFiles->viewport(), rowPoint(rowOf("five.c")));
    EXPECT_TRUE(w->mnuPopUpListUntagXtn->isEnabled());
    w->mnuPopUpListUntagXtn->trigger(); // "C" alone: no other type goes with it
    w->pList->hide();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"four.html", "three.txt", "two.htm"}));

    // View the folder: without a file manager to ask, the folder opens.
    rightClick(w->lvwFiles->viewport(), rowPoint(rowOf("one.txt")));
    w->mnuPopUpListExplore->trigger();
    w->pList->hide();
    ASSERT_FALSE(plat.opened.empty());
    EXPECT_EQ(plat.opened.back(), env.path("data/a"));
}

TEST_F(FileOpsWindowTest, PatternAndFolderListsTagThroughTheirPopUps) {
    w->model.lstXtn.assign({"*.txt", "*.*"});
    w->model.changed(roll::SpecPart::Patterns);
    w->model.lstPath.assign({env.path("data/a") + "*"});
    w->model.changed(roll::SpecPart::Paths);
    settle();
    rightClick(w->lstXtn->viewport(), w->lstXtn->visualItemRect(w->lstXtn->item(1)).center());
    ASSERT_TRUE(w->pXtn->isVisible());
    w->mnuPopUpXtnTag->trigger();
    w->pXtn->hide();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"one.txt", "three.txt"}));
    rightClick(w->lstPath->viewport(), w->lstPath->visualItemRect(w->lstPath->item(0)).center());
    ASSERT_TRUE(w->pPaths->isVisible());
    w->mnuPopUpPathsTag->trigger();
    w->pPaths->hide();
    settle();
    EXPECT_EQ(tagged(), (std::vector<std::string>{"one.txt", "three.txt", "two.htm"}));
    EXPECT_TRUE(w->lstPath->selectedItems().isEmpty());
}

TEST_F(FileOpsWindowTest, ShiftDeleteKeepsTheFilesInTheDeletedFolderAndDropsTheirRows) {
    tick("one.txt");
    tick("five.c");
    env.host.expectBox(Answer::Yes, "Are you sure you want to delete all 2 files");
    env.host.expectBox(Answer::OK, "Deleted 2 of 2 files");
    QTest::keyClick(w->lvwFiles, Qt::Key_Delete, Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(env.host.scriptUsedUp());
    EXPECT_EQ(env.read("deleted/one.txt").size(), 10u);
    EXPECT_EQ(env.read("deleted/five.c").size(), 50u);
    EXPECT_EQ(w->model.files.size(), 3u);
    EXPECT_EQ(w->filesModel->rowCount(), 3);
    EXPECT_EQ(w->model.status(1), "3 files (0 tagged files) ");
}

TEST_F(FileOpsWindowTest, WhileADeleteRunsOnlyHaltAndScrollingReachTheWindow) {
    QTest::keyClick(w->lvwFiles, Qt::Key_T, Qt::ControlModifier);
    const int sortCol = w->model.files.sortColumn();
    bool tried = false, boxKept = true, noPopup = true, noSort = true, noShortcut = true;
    env.host.onDoEvents = [&] {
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
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(w->lvwFiles->horizontalHeader()->sectionViewportPosition(roll::Size) + 5, 5));
        noSort = w->model.files.sortColumn() == sortCol;
        QTest::keyClick(w->lvwFiles, Qt::Key_U, Qt::ControlModifier);
        noShortcut = tagged().size() == 5;
        QTest::mouseClick(w->cmdHalt, Qt::LeftButton);
    };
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

TEST_F(FileOpsWindowTest, ADoubleClickOpensTheFileThroughTheOpener) {
    const int row = rowOf("two.htm");
    emit w->lvwFiles->doubleClicked(w->filesModel->index(row, roll::Filename));
    settle();
    ASSERT_FALSE(plat.openedWithOpener.empty());
    EXPECT_EQ(plat.openedWithOpener.back(), env.path("data/a/two.htm"));
    EXPECT_TRUE(plat.opened.empty()) << "never started as a program";
    EXPECT_NE(env.read("dirroll.log").find("Launching " + env.path("data/a/two.htm")), std::string::npos);
}

TEST_F(FileOpsWindowTest, TheFolderPickerTakesOnlyAFolderThatExists) {
    env.mkdir("data/.hidden");
    dr::ui::frmBrowseFolders dlg(w.get(), "Copying Files to..", QString::fromStdString(env.path("data")));
    EXPECT_EQ(dlg.windowTitle(), "Copying Files to..");
    EXPECT_EQ(dlg.txtPath->text().toStdString(), env.path("data") + "/");
    EXPECT_TRUE(dlg.cmdOK->isEnabled());
    EXPECT_EQ(dlg.lstVolumes->item(0)->data(Qt::UserRole).toString(), QDir::homePath());
    dlg.txtPath->setText(QString::fromStdString(env.path("nowhere")));
    EXPECT_FALSE(dlg.cmdOK->isEnabled());
    dlg.txtPath->setText(QString::fromStdString(env.path("data/b")));
    EXPECT_TRUE(dlg.cmdOK->isEnabled());
    EXPECT_FALSE(dlg.folders->filter() & QDir::Hidden);
    dlg.chkHidden->setChecked(true);
    EXPECT_TRUE(dlg.folders->filter() & QDir::Hidden);
    dlg.cmdOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.selectedFolder().toStdString(), env.path("data/b") + "/");
}

} // namespace
