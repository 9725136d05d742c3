#pragma once
// The main window of dirroll: the file list with the side panel of the current
// profile (folders, patterns, dates, exclusions), the viewer area, the status
// bar and the menus, bound to the engine's MainModel. Its member functions are
// defined across frm_files*.cpp, one concern a file.
// Controls carry the names the rest of the program knows them by, as members
// and as objectName. Positions are computed in twips, as the settings file
// keeps them, and converted to pixels on the way to Qt.
#include <QElapsedTimer>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dirroll/core/main_model.h"
#include "dirroll/core/profile_editor.h"
#include "dirroll/core/profile_panel.h"
#include "dirroll/core/startup.h"
#include "dirroll/viewers/text_find.h"

class QAction;
class QPoint;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPoint;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolButton;
class QTreeView;

namespace dr {
class WorkFolder;
}

namespace dr::ui {

class FilesTableModel;
class TextListModel;
class TextPane;
class PicturePane;
class PageView;
class DocumentPane;
class frmFileTypes;
class frmFileBatchCreator;

class frmFiles : public QMainWindow, public dr::roll::ModelListener {
    Q_OBJECT
public:
    explicit frmFiles(QWidget* parent = nullptr);
    ~frmFiles() override;

    // The window's data, shared with the engine.
    dr::roll::MainModel model;

    // Top row.
    QToolButton* cmdEditProfile = nullptr;
    QComboBox* cmdProfile = nullptr;
    QComboBox* cmbDateRange = nullptr;
    std::array<QToolButton*, 4> cmdToolbar{}; // only index 3, the Refresh button
    QToolButton* cmdHalt = nullptr;
    QComboBox* cmbView = nullptr;
    QCheckBox* chkAutoselect = nullptr;

    // The side panel: the current profile's folders, patterns, dates and exclusions.
    QGroupBox* frameSpecs = nullptr;
    QToolButton* cmdHide = nullptr;
    QPushButton* cmdExtension = nullptr;
    QListWidget* lstXtn = nullptr;
    QLabel* lblFrom = nullptr;
    QLabel* lblTo = nullptr;
    std::array<QDateEdit*, 2> DTPicker1{};
    QPushButton* cmdPath = nullptr;
    QListWidget* lstPath = nullptr;
    QPushButton* cmdAllPaths = nullptr;
    QTreeView* lstAllPaths = nullptr;
    QTreeView* lvExclude = nullptr;

    // The list, the splitter and the viewer area.
    QTableView* lvwFiles = nullptr;
    FilesTableModel* filesModel = nullptr;
    QWidget* imgSplitter = nullptr;
    QWidget* picSplitter = nullptr; // the grey bar shown while dragging
    QLabel* lblCaption = nullptr;
    // The viewer panes, one shown at a time (frm_files_viewers.cpp).
    TextPane* txtFile = nullptr;
    PicturePane* picFile = nullptr;
    PageView* WebBrowser1 = nullptr;
    DocumentPane* oleDoc = nullptr; // documents (mode 6)
    QMenu *pText = nullptr, *pPic = nullptr; // the panes' pop-up menus
    QAction *mnuPopUpTextCopyAll = nullptr, *mnuPopUpTextCopySelected = nullptr, *mnuPopUpTextCopyName = nullptr,
            *mnuPopUpTextWrapText = nullptr, *mnuPopUpTextFontUp = nullptr, *mnuPopUpTextFontDown = nullptr,
            *mnuPopUpTextOpenBrowser = nullptr, *mnuPopUpPicCopy = nullptr, *mnuPopUpPicCopyName = nullptr,
            *mnuPageOpenBrowser = nullptr;

    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 4> panels{}; // 1..3
    QProgressBar* ProgressBar1 = nullptr;

    // Menus (a name for every entry; entries of later features stay hidden).
    QMenu *mnuFile = nullptr, *mnuList = nullptr, *mnuTags = nullptr, *mnuSearch = nullptr,
          *mnuDisplayMenu = nullptr, *mnuOptions = nullptr, *mnuOptionsColumnTypes = nullptr, *mnuHelp = nullptr;
    QAction *mnuFileNew = nullptr, *mnuFileOpen = nullptr, *mnuFileSave = nullptr, *mnuFileSaveAs = nullptr,
            *mnuFileAutomode = nullptr, *mnuFileLaunchClient = nullptr, *mnuFileExit = nullptr;
    QAction *mnuListRefresh = nullptr, *mnuListRefreshAllDates = nullptr, *mnuListRefreshClearExcluded = nullptr,
            *mnuListClear = nullptr, *mnuListSaveFileCLIENT = nullptr, *mnuListSaveFilenames = nullptr,
            *mnuListSaveDirectories = nullptr, *mnuListSaveDetails = nullptr, *mnuListPrint = nullptr,
            *mnuListMP3Tagged = nullptr, *mnuListMP3All = nullptr, *mnuListBatch = nullptr,
            *mnuListDriveReport = nullptr;
    QAction *mnuTagSelected = nullptr, *mnuUntagSelected = nullptr, *mnuTagAll = nullptr, *mnuUntagAll = nullptr,
            *mnuTagInvert = nullptr, *mnuTagRemoveTagged = nullptr, *mnuTagRemoveUntagged = nullptr,
            *mnuTagMove = nullptr, *mnuTagCopy = nullptr, *mnuTagDelete = nullptr;
    QAction *mnuSearchClient = nullptr, *mnuSearchAll = nullptr, *mnuSearchText = nullptr,
            *mnuSearchTagged = nullptr, *mnuSearchUntagged = nullptr, *mnuSearchFindText = nullptr,
            *mnuSearchFindNext = nullptr;
    std::array<QAction*, 7> mnuDisplay{};
    QAction *mnuDisplayAutoSizeColumn = nullptr, *mnuDisplayExtraInfo = nullptr;
    QAction *mnuOptionsViewSpecs = nullptr, *mnuOptionsViewActualPaths = nullptr, *mnuOptionsViewThin = nullptr,
            *mnuOptionsPauseAutoRefresh = nullptr, *mnuOptionsDefaultColumns = nullptr,
            *mnuOptionsAutoChoose = nullptr, *mnuOptWrapText = nullptr, *mnuOptionsChooseXtn = nullptr,
            *mnuOptionsOleQuick = nullptr, *mnuOptionsBoldSelected = nullptr, *mnuOptionsDetailsOnly = nullptr,
            *mnuOptionsShowHistory = nullptr, *mnuOpAutoupdateRecent = nullptr;
    std::array<QAction*, 5> mnuColumnPreset{}; // the submenu "Use Column Widths for file types"
    QAction *mnuHelpContents = nullptr, *mnuHelpAbout = nullptr, *mnuHelpWhatsNew = nullptr;
    // Pop-up menus of the side panel and of the file list. mnuPopUpPaths
    // remembers which list opened it ("lstPath" or "lstAllPaths").
    QMenu *mnuPopUpPaths = nullptr, *mnuPopUpXtn = nullptr, *mnuPExcl = nullptr, *mnuPopUpList = nullptr;
    QAction *mnuPopUpPathsTag = nullptr, *mnuPopUpPathsUntag = nullptr, *mnuPopUpPathsExclude = nullptr;
    QAction *mnuPopUpXtnTag = nullptr, *mnuPopUpXtnUntag = nullptr;
    QAction *mnuExcludeClear = nullptr, *mnuExcludeAddWildCard = nullptr;
    QAction* mnuPopUpListExclude = nullptr;
    QString popUpPathsTag;

    // The same pop-up menus by their other names: pList is mnuPopUpList,
    // pPaths mnuPopUpPaths, pXtn mnuPopUpXtn.
    QMenu *pList = nullptr, *pPaths = nullptr, *pXtn = nullptr;
    QAction *mnuPopUpListRemove = nullptr, *mnuPopUpListMove = nullptr, *mnuPopUpListCopy = nullptr,
            *mnuPopUpListRename = nullptr, *mnuPopUpListDelete = nullptr, *mnuPopUpListTagPath = nullptr,
            *mnuPopUpListUntagPath = nullptr, *mnuPopUpListTagXtn = nullptr, *mnuPopUpListUntagXtn = nullptr,
            *mnuPopUpListRefresh = nullptr, *mnuPopUpListExplore = nullptr;

    // Runs a command that tags, removes rows or touches files as one long
    // operation: while it runs only Halt and scrolling reach the window.
    bool runFileOperation(const std::function<void()>& f);
    // Enables the entries that need tags (when the Tags, Search or Listing menu opens).
    void updateTagMenus();
    // The pop-up menus at a point of the list's viewport or of the panel's lists.
    void showListPopup(const QPoint& pos);
    void showPathsPopup(QWidget* source, const QPoint& pos);
    void showXtnPopup(const QPoint& pos);
    int popupRow() const { return popupRow_; }

    // The full path of the selected row ("" before any selection).
    std::string currentFile;

    // Start-up from the point where the interactive window is wanted: window
    // state, panel, display table, profiles, the "Recent Files" run.
    void startUp();
    // Window state to the settings file (Exit and the close box).
    void saveWindowState();
    // Lays the controls out around the splitter's left edge x (twips).
    void SizeControls(int64_t x);
    // The resize handling: width at least 5000, SizeControls, panel, progress bar.
    void resizeHandling();

    // Layout values in twips.
    int64_t windowWidthTw() const;  // the inner width
    int64_t windowHeightTw() const; // the inner height above the status bar
    int64_t splitterLeftTw() const { return model.splitterLeft; }
    int64_t listLeftTw() const { return listLeft_; }
    int64_t listWidthTw() const;
    int64_t panelWidthTw() const;
    int64_t columnWidthTw(int col) const; // 0-based column
    void setColumnWidthTw(int col, int64_t twips);
    void applyColumnWidths(const std::array<int, 14>& twips);

    // Splitter drag in pixel coordinates of imgSplitter (the mouse events call these).
    void splitterDown();
    void splitterMove(int xInSplitter);
    void splitterUp();
    bool draggingSplitter() const { return dragging_; }

    // Commands (also what the menus and buttons call).
    void refreshCommand();
    void haltCommand();
    void clearListCommand();
    void columnClick(int col);
    void autoSizeColumns();
    void toggleThinView();
    void toggleSpecPanel();
    void hidePanel();
    void toggleActualPaths();
    void togglePauseAutoRefresh();
    void aboutCommand();
    void whatsNewCommand();
    void launchClient();
    void helpContents();
    void applyColumnPreset(int preset); // 0 default, 1..5 the submenu entries in order
    void rowSelected(int row);          // the list's ItemClick

    // List exports (frm_files_exports.cpp). selection 2: tagged rows, else all.
    void CreateMP3List(int selection);
    void printList();
    // Lays the printout out on pages of a PDF written to path; false when
    // halted or failed (why says which).
    bool printListToPdf(const std::string& path, bool details, std::string* why = nullptr);
    void showBatchFileCreator();
    void showDriveReport();
    frmFileBatchCreator* batchCreator() const { return batchCreator_; }

    // Whether a long operation (scan, load, profile run) is under way.
    bool operationRunning() const { return opDepth_ > 0; }
    // Runs f as a long operation; false (f not run) when one is already under way.
    bool runOperation(const std::function<void()>& f);

    // The profile editor and the side panel.
    void editProfileCommand();          // "..."
    void newProfileCommand();           // New Profile
    void chooserCommand(dr::roll::SpecPart list); // cmdPath (Paths), cmdExtension (Patterns)
    // Opens mnuPopUpPaths for a list, or the explanation of lstAllPaths when
    // no folder is chosen; at is where the menu opens.
    void popUpPaths(const QString& tag, const QPoint& at);
    void excludeThisDirectory();        // mnuPopUpPathsExclude
    void excludeListRow();              // mnuPopUpListExclude on the current row
    void dropOnPaths(const std::vector<dr::roll::DroppedItem>& items);
    // The dialogs, modal; true after Save or OK (tests put scripts in place).
    std::function<bool(dr::roll::ProfileEditor&)> runEditor;
    std::function<bool(QWidget*)> runFolderChooser;
    std::function<bool(QWidget*)> runPatternChooser;

    // Hooks of later features: the viewer shows currentFile after a row click;
    // the About box runs modally (tests replace it).
    std::function<void()> showCurrentFile;
    std::function<void()> showAbout;

    // The viewers (frm_files_viewers.cpp).
    // Shows currentFile in a display mode (0 to 6; other numbers do nothing).
    void SelectDisplayMode(int mode);
    // The mode box's Click: the mode shown in cmbView.
    void chooseViewMode(int mode);
    // The rest of a row's selection: the mode from the file's type or the mode box.
    void showSelectedFile();
    // A listed file that is gone: every pane empty.
    void showMissingFile();
    void LoadBrowserDoc(const std::string& file, PageView* browser);
    void findTextCommand();
    void findNextCommand();
    void fileTypesCommand();
    // The modes whose panes come later (strings, details, documents).
    std::function<void(int mode)> showOtherMode;
    // The File Types dialog runs modally (tests replace it).
    std::function<void(frmFileTypes&)> runFileTypes;
    dr::roll::TextSearch search;

    // Entries shown: the menu entries that do something in this build.
    bool entryShown(QAction* a) const;

    // ModelListener
    void statusChanged(int panel) override;
    void captionChanged() override;
    void specChanged(dr::roll::SpecPart part) override;
    void progressChanged() override;
    void flagsChanged() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void createFileOpsMenus();
    void connectFileOpsCommands();
    std::vector<size_t> selectedRows() const;
    int popupRow_ = -1;
    std::string popupText_;
    QWidget* popupSource_ = nullptr;
    void buildControls();
    void buildMenus();
    void buildSearchInFiles(); // the four content searches of the Search menu
    void connectExports();
    void buildPanel();
    void connectControls();
    void connectPanel();
    void buildPopUps();
    void joinHost();
    void buildViewers();
    void showInMode(int mode, const std::string& file); // SelectDisplayMode's work, inside the view gate
    void showProducedText(int mode, const std::string& path); // strings (mode 4) or details (mode 5) in the text pane
    void placeViewers(int64_t left, int64_t top, int64_t width, int64_t height);
    void copyToClipboard(const QString& text, bool cut);
    void arrangePanel();
    void placeProgressBar();
    void syncMenuTicks();
    void flushStatus();
    void syncEnabled();
    void syncDates();
    void syncDateRange();
    void syncProfiles();
    void fillList(QListWidget* w, const std::vector<std::string>& items);
    void setListBackground();
    void applyWrap();
    void dateEdited(int which);
    void profileActivated(int index);
    void dateRangeActivated(int index);
    void restoreWindowState();
    void applyRestoredState();
    void setMenuTick(bool dr::roll::MenuTicks::*tick, bool on);
    // Column widths designed in twips for a small font, fitted to the list's font.
    std::array<int, dr::roll::kColumns> fitDesignWidths(const std::array<int, dr::roll::kColumns>& design) const;
    void applyStartWidths();

    QWidget* central_ = nullptr;
    frmFileBatchCreator* batchCreator_ = nullptr;
    TextListModel* allPathsModel_ = nullptr;
    TextListModel* excludeModel_ = nullptr;
    int64_t listLeft_ = 0;
    int opDepth_ = 0;
    bool closePending_ = false;
    bool closing_ = false;
    bool dragging_ = false;
    bool shiftHeld_ = false;
    bool shownByPress_ = false; // the current click's press already showed its row
    bool applyingWidths_ = false;
    int boldRow_ = -1;
    int lastRow_ = -1;
    int popUpRow_ = -1; // the row of the list that opened mnuPopUpPaths
    dr::roll::ChronalSettings chronal_;
    std::shared_ptr<dr::WorkFolder> stringsWork_; // the strings shown, in a private work file
    std::array<int64_t, 4> paneRect_{}; // left, top, width, height of the viewer area (twips)
    QElapsedTimer statusPainted_;
    QElapsedTimer statusShown_;
    unsigned statusPending_ = 0;
    bool statusQueued_ = false;
};

} // namespace dr::ui
