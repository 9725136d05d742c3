// The menu bar, built from one table per menu (entry, caption, shortcut, tick,
// command), and the menu ticks kept in step with the model.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <initializer_list>

#include "dirroll/core/automode.h"
#include "dirroll/core/extra_info.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/recent_profiles.h"
#include "dirroll/core/saved_list.h"
#include "dirroll/core/profile_panel.h"
#include "dirroll/viewers/chronal.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/frm_files.h"
#include "ui/dirroll/viewers/text_pane.h"

namespace dr::ui {

using namespace dr::roll;

namespace {

// Bit flags that Row.flags combines with |. For example, Tick | On = 3 gives a checkable entry
// that starts ticked, and Tick | On | Later = 7 gives the same entry, hidden.
enum : unsigned {
    Tick = 1,  // a checkable entry
    On = 2,    // ticked at start
    Later = 4, // its feature is not in this build: hidden, so no entry does nothing
};

// One line of a menu; a row without a slot is a separator.
struct Row {
    // Address of the member pointer that the add helper fills with the new action. A null slot
    // makes the row a separator.
    QAction** slot = nullptr;
    const char* name = "";
    const char* text = "";
    // An empty sequence means no shortcut is set.
    QKeySequence keys = {};
    unsigned flags = 0;
    // An empty function means add connects nothing to the entry, so it does nothing when clicked
    // unless other code connects it.
    std::function<void()> run = {};
};

// All defaults, so this row is a separator that is always shown.
const Row kSeparator{};
// Only the Later flag is set, so this separator starts hidden. For the Tags menu,
// createFileOpsMenus shows it again along with the menu's other actions.
const Row kHiddenSeparator{nullptr, "", "", {}, Later};

} // namespace

// Builds the menu bar left to right in the order the menus are created here. It also builds the
// pop-up menus that createFileOpsMenus later extends or replaces.
void frmFiles::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("menuBar");
    auto menu = [bar](const char* name, const char* title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(name);
        return m;
    };
    // Turns each row into one action in the given menu, in table order.
    auto add = [this](QMenu* m, std::initializer_list<Row> rows) {
        for (const Row& r : rows) {
            if (!r.slot) {
                // Separators honour Later, so a separator between hidden groups stays hidden with
                // them.
                m->addSeparator()->setVisible(!(r.flags & Later));
                continue;
            }
            QAction* a = m->addAction(QString::fromUtf8(r.text));
            a->setObjectName(r.name);
            if (!r.keys.isEmpty()) a->setShortcut(r.keys);
            a->setCheckable(r.flags & Tick);
            // Entries without Tick are never given a checked state, so On is ignored for them.
            if (r.flags & Tick) a->setChecked(r.flags & On);
            a->setVisible(!(r.flags & Later));
            // The row's function is copied into the slot lambda, because the initializer list it
            // comes from does not outlive this call.
            if (r.run) connect(a, &QAction::triggered, this, [run = r.run] { run(); });
            *r.slot = a;
        }
    };
    // Runs an engine command on the window's model as one operation.
    auto op = [this](void (*command)(MainModel&)) {
        // Wraps an engine function that takes the model in runOperation. Unlike runFileOperation,
        // this path installs no input guard and does not refresh the tag menus afterwards.
        return [this, command] { runOperation([=, this] { command(model); }); };
    };

    mnuFile = menu("mnuFile", "&File");
    add(mnuFile, {
        {&mnuFileNew, "mnuFileNew", "&New Profile...", {}, 0, [this] { newProfileCommand(); }},
        {&mnuFileOpen, "mnuFileOpen", "&Open Profile...", {}, 0, op(FileOpenProfile)},
        {&mnuFileSave, "mnuFileSave", "&Save Current Profile", {}, 0, [this] { FileSaveProfile(model); }},
        {&mnuFileSaveAs, "mnuFileSaveAs", "Save &As ...", {}, 0, op(FileSaveProfileAs)},
        kSeparator,
        {&mnuFileAutomode, "mnuFileAutomode", "Create a Batch File to run Profile from Command Line", {}, 0,
         [this] { CreateAutomodeBatchFile(model.profileText()); }},
        {&mnuFileLaunchClient, "mnuFileLaunchClient", "Launch Dirroller Client", {}, 0, [this] { launchClient(); }},
        kSeparator,
        {&mnuFileExit, "mnuFileExit", "E&xit", {}, 0, [this] { close(); }},
    });

    mnuList = menu("mnuList", "&Listing");
    add(mnuList, {
        {&mnuListRefresh, "mnuListRefresh", "&Refresh List", Qt::Key_F2, 0, [this] { refreshCommand(); }},
        {&mnuListRefreshAllDates, "mnuListRefreshAllDates", "Refresh List using Any Dates", Qt::CTRL | Qt::Key_F2, 0,
         op(RefreshWithAnyDates)},
        {&mnuListRefreshClearExcluded, "mnuListRefreshClearExcluded", "Clear Excluded Path List and Refresh",
         Qt::SHIFT | Qt::Key_F2, 0, op(RefreshClearExcluded)},
        kSeparator,
        {&mnuListClear, "mnuListClear", "&Clear List (Remove ALL Items)", {}, 0, [this] { clearListCommand(); }},
        kSeparator,
        {&mnuListSaveFileCLIENT, "mnuListSaveFileCLIENT", "Save List for &Client (DAT)", {}, 0, op(SaveListForClient)},
        {&mnuListSaveFilenames, "mnuListSaveFilenames", "Save List of &Filenames...", {}, 0},
        {&mnuListSaveDirectories, "mnuListSaveDirectories", "Save List of &Directories...", {}, 0},
        {&mnuListSaveDetails, "mnuListSaveDetails", "&Save List of Files with Details...", {}, 0},
        {&mnuListPrint, "mnuListPrint", "&Print List", {}, 0},
        {&mnuListMP3Tagged, "mnuListMP3Tagged", "Create MP3 Playlist - Tagged Files", {}, 0},
        {&mnuListMP3All, "mnuListMP3All", "Create MP3 Playlist - All Files", {}, 0},
        {&mnuListBatch, "mnuListBatch", "Create Batch File for all List Items", Qt::CTRL | Qt::Key_B, 0},
        {&mnuListDriveReport, "mnuListDriveReport", "Create &Drive Report", {}, 0},
    });
    // Starts disabled; updateTagMenus enables it later from the model's state.
    mnuListRefreshClearExcluded->setEnabled(false);

    mnuTags = menu("mnuTags", "&Tags");
    add(mnuTags, {
        {&mnuTagSelected, "mnuTagSelected", "&Tag All Selected Files in List", {}, Later},
        {&mnuUntagSelected, "mnuUntagSelected", "&Untag All Selected Files in List", {}, Later},
        {&mnuTagAll, "mnuTagAll", "Tag All Files in List", Qt::CTRL | Qt::Key_T, Later},
        {&mnuUntagAll, "mnuUntagAll", "Untag All Files in List", Qt::CTRL | Qt::Key_U, Later},
        {&mnuTagInvert, "mnuTagInvert", "&Invert All Tags", Qt::CTRL | Qt::Key_I, Later},
        kHiddenSeparator,
        {&mnuTagRemoveTagged, "mnuTagRemoveTagged", "Remove Tagged &Items from List", Qt::CTRL | Qt::Key_D, Later},
        {&mnuTagRemoveUntagged, "mnuTagRemoveUntagged", "Remove all items from List &Except Tagged Items",
         Qt::CTRL | Qt::Key_E, Later},
        kHiddenSeparator,
        {&mnuTagMove, "mnuTagMove", "&Move Tagged Files to a different Directory", Qt::CTRL | Qt::Key_M, Later},
        {&mnuTagCopy, "mnuTagCopy", "&Copy tagged files to a new directory", Qt::CTRL | Qt::Key_N, Later},
        {&mnuTagDelete, "mnuTagDelete", "Delete Tagged File(s) from Hard Drive", Qt::SHIFT | Qt::Key_Delete, Later},
    });
    // The Tags menu's own entry in the menu bar is hidden as well as its actions.
    // createFileOpsMenus reverses both.
    mnuTags->menuAction()->setVisible(false);

    mnuSearch = menu("mnuSearch", "&Search");
    add(mnuSearch, {
        {&mnuSearchClient, "mnuSearchClient", "Launch Dirroller Client", Qt::CTRL | Qt::Key_Z, 0,
         [this] { launchClient(); }},
        kHiddenSeparator,
        {&mnuSearchAll, "mnuSearchAll", "Search in all files in list...", Qt::CTRL | Qt::Key_S, Later},
        {&mnuSearchText, "mnuSearchText", "Search non binary files in list...", {}, Later},
        {&mnuSearchTagged, "mnuSearchTagged", "Search Tagged Files only for text...", Qt::CTRL | Qt::Key_F3, Later},
        {&mnuSearchUntagged, "mnuSearchUntagged", "Search UnTagged Files for text...", Qt::SHIFT | Qt::Key_F3, Later},
        kHiddenSeparator,
        {&mnuSearchFindText, "mnuSearchFindText", "Find Text in Current Text file...", Qt::CTRL | Qt::Key_F, Later},
        {&mnuSearchFindNext, "mnuSearchFindNext", "Find Next", Qt::Key_F3, Later},
    });
    buildSearchInFiles();
    connectExports();

    mnuDisplayMenu = menu("mnuDisplayMenu", "&Display");
    add(mnuDisplayMenu, {
        {&mnuDisplay[0], "mnuDisplay_0", "View as Variable Width &Text", Qt::Key_F4, Later},
        {&mnuDisplay[1], "mnuDisplay_1", "View as &Fixed Width Text", Qt::Key_F5, Later},
        {&mnuDisplay[2], "mnuDisplay_2", "View as &Picture", Qt::Key_F6, Later},
        {&mnuDisplay[3], "mnuDisplay_3", "View as &Web Page", Qt::Key_F7, Later},
        {&mnuDisplay[4], "mnuDisplay_4", "View &String Content", Qt::Key_F8, Later},
        {&mnuDisplay[5], "mnuDisplay_5", "View Details / History", Qt::Key_F9, Later},
        {&mnuDisplay[6], "mnuDisplay_6", "View as &OLE (Doc , Xls)", {}, 0},
        kHiddenSeparator,
        {&mnuDisplayAutoSizeColumn, "mnuDisplayAutoSizeColumn", "&Auto Size Column headers", {}, 0,
         [this] { autoSizeColumns(); }},
        {&mnuDisplayExtraInfo, "mnuDisplayExtraInfo", "Get extra Info for each File (MP3, Pics)", {}, 0,
         [this] {
             // The extra-info command can change the columns, so after it finishes the view
             // re-reads its headers. The widths are then reapplied from the model, which also
             // hides columns whose width is zero.
             runOperation([this] { ExtraInfoCommand(model); });
             filesModel->headersChanged();
             applyColumnWidths(model.files.widths);
         }},
    });

    mnuOptions = menu("mnuOptions", "&Options");
    add(mnuOptions, {
        {&mnuOptionsViewSpecs, "mnuOptionsViewSpecs", "&View Specification Panel", Qt::Key_F12, Tick,
         [this] { toggleSpecPanel(); }},
        {&mnuOptionsViewActualPaths, "mnuOptionsViewActualPaths", "View Actual Path List in Spec panel", {}, Tick,
         [this] { toggleActualPaths(); }},
        {&mnuOptionsViewThin, "mnuOptionsViewThin", "Thin Dirroll View (Toggle Wide / Narrow)", Qt::Key_F11, Tick,
         [this] { toggleThinView(); }},
        {&mnuOptionsPauseAutoRefresh, "mnuOptionsPauseAutoRefresh", "&Pause AutoRefresh", Qt::SHIFT | Qt::Key_F12,
         Tick, [this] { togglePauseAutoRefresh(); }},
        kSeparator,
        {&mnuOptionsDefaultColumns, "mnuOptionsDefaultColumns", "&Use Default Column Widths", Qt::CTRL | Qt::Key_W,
         0, [this] { applyColumnPreset(0); }},
    });
    // Each entry of this submenu applies the preset one above its own index: mnuColumnPreset[0]
    // applies preset 1, and mnuColumnPreset[4] applies preset 5. Preset 0 belongs to the Use
    // Default Column Widths entry above.
    mnuOptionsColumnTypes = mnuOptions->addMenu("Use Column Widths for file types");
    mnuOptionsColumnTypes->setObjectName("mnuOptionsColumnTypes");
    add(mnuOptionsColumnTypes, {
        {&mnuColumnPreset[0], "mnuColumnPreset_0", "Standard File Details (name,  path, size, xtn, date)", {}, 0,
         [this] { applyColumnPreset(1); }},
        {&mnuColumnPreset[1], "mnuColumnPreset_1", "Filename only", {}, 0, [this] { applyColumnPreset(2); }},
        {&mnuColumnPreset[2], "mnuColumnPreset_2", "MP3 Files (standard + song, album, artist)", {}, 0,
         [this] { applyColumnPreset(3); }},
        {&mnuColumnPreset[3], "mnuColumnPreset_3", "Graphics Files (standard + picture width and height)", {}, 0,
         [this] { applyColumnPreset(4); }},
        {&mnuColumnPreset[4], "mnuColumnPreset_4", "Extra Date Details (standard + date modified, created, accessed)",
         {}, 0, [this] { applyColumnPreset(5); }},
    });
    // Calling add again on mnuOptions appends these rows after the submenu rather than before it.
    add(mnuOptions, {
        kSeparator,
        {&mnuOptionsAutoChoose, "mnuOptionsAutoChoose", "&Automatically choose display format", Qt::CTRL | Qt::Key_A,
         Tick | On, [this] { setMenuTick(&MenuTicks::autoChoose, mnuOptionsAutoChoose->isChecked()); }},
        {&mnuOptWrapText, "mnuOptWrapText", "&Wrap Text", Qt::CTRL | Qt::Key_R, Tick | On,
         [this] { setMenuTick(&MenuTicks::wrapText, mnuOptWrapText->isChecked()); }},
        {&mnuOptionsBoldSelected, "mnuOptionsBoldSelected", "Show selected file in Bold", {}, Tick | On,
         [this] { setMenuTick(&MenuTicks::boldSelected, mnuOptionsBoldSelected->isChecked()); }},
        {&mnuOptionsChooseXtn, "mnuOptionsChooseXtn", "Chose how to display &Files...", {}, Later},
        {&mnuOptionsOleQuick, "mnuOptionsOleQuick", "Use Quick &OLE View (first page only)", {}, Tick | On},
        {&mnuOptionsDetailsOnly, "mnuOptionsDetailsOnly", "Display Details only for files larger than 1.5Mbytes",
         Qt::CTRL | Qt::Key_L, Tick | On | Later},
        {&mnuOptionsShowHistory, "mnuOptionsShowHistory", "Include File History from Chronal when showing Details",
         Qt::CTRL | Qt::Key_H, Tick,
         // The click has flipped the tick already; ticking it needs Chronal's data folder.
         [this] { mnuOptionsShowHistory->setChecked(dr::roll::ToggleShowHistory(!mnuOptionsShowHistory->isChecked())); }},
        kSeparator,
        {&mnuOpAutoupdateRecent, "mnuOpAutoupdateRecent", "Update 'RECENT FILES' Profile", {}, 0,
         op(UpdateRecentFilesCommand)},
    });

    mnuHelp = menu("mnuHelp", "&Help");
    add(mnuHelp, {
        {&mnuHelpContents, "mnuHelpContents", "&Contents", Qt::Key_F1, 0, [this] { helpContents(); }},
        {&mnuHelpAbout, "mnuHelpAbout", "&About", Qt::SHIFT | Qt::Key_F1, 0, [this] { aboutCommand(); }},
        {&mnuHelpWhatsNew, "mnuHelpWhatsNew", "&Whats New in this Version", {}, 0, [this] { whatsNewCommand(); }},
    });

    // The side panel's message names Ctrl+Shift+F2 for this entry.
    mnuListRefreshClearExcluded->setShortcuts(
        {QKeySequence(Qt::SHIFT | Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2)});

    // Pop-up menus: not in the menu bar. The tag entries come with the tags.
    auto popUp = [this](const char* name) {
        // Each pop-up is parented to the window, so Qt deletes it with the window, and it is never
        // added to the menu bar.
        auto* m = new QMenu(this);
        m->setObjectName(name);
        return m;
    };
    mnuPopUpPaths = popUp("mnuPopUpPaths");
    add(mnuPopUpPaths, {
        {&mnuPopUpPathsTag, "mnuPopUpPathsTag", "Tag all Files from this Directory", {}, Later},
        {&mnuPopUpPathsUntag, "mnuPopUpPathsUntag", "UnTag all Files from this Directory", {}, Later},
        {&mnuPopUpPathsExclude, "mnuPopUpPathsExclude", "Exclude / Remove this directory", {}, 0,
         [this] { excludeThisDirectory(); }},
    });
    mnuPopUpXtn = popUp("mnuPopUpXtn");
    add(mnuPopUpXtn, {
        {&mnuPopUpXtnTag, "mnuPopUpXtnTag", "Tag all Files with this Extension", {}, Later},
        {&mnuPopUpXtnUntag, "mnuPopUpXtnUntag", "UnTag all Files with this Extension", {}, Later},
    });
    mnuPExcl = popUp("mnuPExcl");
    add(mnuPExcl, {
        {&mnuExcludeClear, "mnuExcludeClear", "Clear this list of excluded paths", {}, 0, op(ClearExclusions)},
        {&mnuExcludeAddWildCard, "mnuExcludeAddWildCard", "Add WildCard string to Excluded path list", {}, 0,
         op(AddWildCardExclusion)},
    });
    // For now, this pop-up holds only the exclude entry. createFileOpsMenus builds the full list
    // pop-up around that entry.
    mnuPopUpList = popUp("mnuPopUpList");
    add(mnuPopUpList, {
        {&mnuPopUpListExclude, "mnuPopUpListExclude", "Exclude this directory from the List", {}, 0,
         [this] { excludeListRow(); }},
    });
}

// A null action counts as not shown. A Later entry stays not shown until code makes it visible.
bool frmFiles::entryShown(QAction* a) const { return a && a->isVisible(); }

// Changes one field through a pointer to member, then hands the whole tick set back through
// setMenus. For example, setMenuTick(&MenuTicks::wrapText, false) copies the ticks, clears
// wrapText and stores the copy.
void frmFiles::setMenuTick(bool MenuTicks::*tick, bool on) {
    MenuTicks m = model.menus;
    m.*tick = on;
    model.setMenus(m);
}

// Flips the model's current value rather than reading the action's tick.
void frmFiles::togglePauseAutoRefresh() { setMenuTick(&MenuTicks::pauseAutoRefresh, !model.menus.pauseAutoRefresh); }

// Pushes the model's ticks onto the actions. The commands are connected to triggered, which
// setChecked does not emit, so syncing never re-runs a command. The Autoselect box mirrors
// autoChoose, and the list background and wrap setting are reapplied from the model.
void frmFiles::syncMenuTicks() {
    const MenuTicks& m = model.menus;
    const std::pair<QAction*, bool> ticks[] = {
        {mnuOptionsViewSpecs, m.viewSpecs},       {mnuOptionsViewActualPaths, m.viewActualPaths},
        {mnuOptionsViewThin, m.viewThin},         {mnuOptionsPauseAutoRefresh, m.pauseAutoRefresh},
        {mnuOptionsAutoChoose, m.autoChoose},     {mnuOptWrapText, m.wrapText},
        {mnuOptionsBoldSelected, m.boldSelected}, {mnuOptionsDetailsOnly, m.detailsOnly},
    };
    for (auto [a, on] : ticks)
        if (a->isChecked() != on) a->setChecked(on);
    if (chkAutoselect->isChecked() != m.autoChoose) chkAutoselect->setChecked(m.autoChoose);
    setListBackground();
    applyWrap();
}

void frmFiles::setListBackground() {
    QPalette p = lvwFiles->palette();
    // The list turns grey while auto refresh is paused and white otherwise.
    p.setColor(QPalette::Base, model.menus.pauseAutoRefresh ? QColor(0xC0, 0xC0, 0xC0) : QColor(0xFF, 0xFF, 0xFF));
    lvwFiles->setPalette(p);
}

void frmFiles::applyWrap() {
    // Passes the model's wrap tick to the text pane.
    txtFile->setOptionsWrap(model.menus.wrapText);
}

} // namespace dr::ui
