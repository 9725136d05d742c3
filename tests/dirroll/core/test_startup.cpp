/*
 * Tests the start of the program: startProgram creates the program folder, and on a first start
 * the default INI and profile files, while never rewriting an existing INI; ChooseStartMode and
 * JoinCommandLine pick the mode from the program name and arguments. RestoreWindowState reads menu
 * ticks, splitter, column widths and the excluded-paths file from the INI, ApplyWindowState puts
 * them into a MainModel, and SaveWindowState writes them back. The interactive start runs in two
 * calls, BeginInteractiveStart and then FinishInteractiveStart, with the model's loading flag set
 * between them. runUnattended is checked for its exit codes in automode and server mode.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/ini.h"
#include "support/fake_platform.h"
#include "dirroll/core/automode.h"
#include "dirroll/core/file_types.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/startup.h"
#include "support/scoped_restore.h"
#include "support/test_env.h"

using namespace dr::roll;
using Lines = std::vector<std::string>;

namespace {


// The messages of the log lines written through WriteLogLine
// ("yyyymmdd,hh:mm:ss,program,user,computer,message").
Lines setupMessages(const drtest::TestEnv& env) {
    // Keeps only lines whose ninth character is the comma after the eight-digit date and that hold
    // ",testpc,"; the message is what follows that eight-character text, so
    // "20261211,10:30:00,dirroll,user,testpc,Setup - X" gives "Setup - X".
    Lines out;
    for (const std::string& line : drtest::crlfLines(env.read("dirroll.log"))) {
        size_t at = line.find(",testpc,");
        if (line.size() > 8 && line[8] == ',' && at != std::string::npos) out.push_back(line.substr(at + 8));
    }
    return out;
}

class StartupTest : public drtest::EnvTest {
protected:
    drtest::FakePlatform desktop; // no real documents or recent files
    drtest::ScopedRestore<FileTypeTable> table{fileTypeTable()}; // the interactive start loads it
};

} // namespace

TEST_F(StartupTest, FirstStartWritesTheDefaultSettingsFileAndProfiles) {
    // An empty command line starts the window; the INI goes into the program folder with its date
    // and paths filled from the test environment.
    StartInfo info = startProgram("", ScreenTwips{19200, 11520});
    EXPECT_EQ(info.mode, StartMode::Window);
    EXPECT_TRUE(info.createdIni);
    EXPECT_EQ(info.iniPath, env.path("dirroll.INI"));
    const std::string f = env.folder();
    const Lines expected = {
        "DIRROLL.INI - this INI file was automatically created on 11-Dec-2026 10:30:00",
        "",
        "[general]",
        "",
        "",
        "[chronal]",
        "dataPath=",
        "fileExtractionEXE=" + f + "/Tickwell.exe",
        "TempFileChronal=" + f + "/~temp01.str",
        "",
        "",
        "[HowToDisplayFiles]",
        ";  This section describes the default display mode for various file types",
        ";  You will still be able to display any file in any mode (if it will display)",
        ";  By default - all files will be shown as text unless specified otherwise below",
        ";  Note - all settings below can be overwritten, by turning off autochoose display",
        "",
        "This file can be changed from the Dirroll Options menu (Note the comma at the end of each entry)",
        "",
        "DefaultDisplay = 1",
        "Text=BAT,TXT,PRO,LIS,SYS,INI,CGI,C,CPP,H,HH,BAS,FRM,VBP,VBW,DAT,",
        "Picture=GIF,JPG,JPEG,ICO,WMF,BMP,",
        "Web=HTML,HTM,PDF,MHT,DOC,DOT,PNG,",
        "Strings=COM,DLL,",
        "Details=EXE,WAV,MP3,OGG",
        "OLE=XLS,",
        "ColorPicture = &H800080",
        "ColorWeb = &H800000",
        "ColorStrings = &HC0",
        "ColorDetails = &H8000",
        "ColorOLE = &H8000",
        "[frmFiles]",
        "Height = 10820",
        "width = 18500",
        "Left = 100",
        "top = 100",
        "",
        "[display]",
        "MenuCheckedViewSpecs = 0",
        "MenuCheckedAutoChoose = 1",
        "MenuCheckedWrapText = 1",
        "imgSplitter = 7110",
        "",
    };
    Lines got = drtest::crlfLines(env.read("dirroll.INI"));
    // Checked on its own so that a length mismatch shows plainly before the line-by-line
    // comparison.
    EXPECT_EQ(got.size(), 43u);
    EXPECT_EQ(got, expected);
    // The three setup messages are logged in this order.
    EXPECT_EQ(setupMessages(env), (Lines{"Setup - CreateDefaultIniFile", "Setup - CreateDefaultProfileFiles",
                                         "Setup - created new INI File (no other was there)"}));
    for (const char* p : {"Dirroll Directory.pro", "Graphics Files.pro", "Audio and Music.pro", "Document Files.pro",
                          "Source Code.pro", "Applications.pro", "System Configuration Files.pro", "Recent Files.pro",
                          "Recent Pictures.pro", "Recent Documents.pro"})
        EXPECT_TRUE(env.exists(p)) << p;
    // The settings reader sees the values the window restores.
    EXPECT_EQ(dr::ReadIniValue(info.iniPath, "frmFiles", "Width"), "18500");
    EXPECT_EQ(dr::ReadIniValue(info.iniPath, "HowToDisplayFiles", "DefaultDisplay"), "1");
}

TEST(StartupExisting, AnExistingSettingsFileIsNeverRewritten) {
    // Each pass uses its own TestEnv, so the INI found is the one named in that pass, whichever
    // case its name has.
    for (const char* name : {"dirroll.INI", "dirroll.ini"}) {
        drtest::TestEnv own;
        drtest::FakePlatform desktop;
        own.write(name, "[display]\r\nimgSplitter=5\r\n");
        StartInfo info = startProgram("Documents");
        EXPECT_FALSE(info.createdIni) << name;
        EXPECT_EQ(info.iniPath, own.path(name));
        EXPECT_EQ(own.read(name), "[display]\r\nimgSplitter=5\r\n");
        EXPECT_FALSE(own.exists("Graphics Files.pro"));
        // No setup messages reach the log when the INI is already there.
        EXPECT_TRUE(setupMessages(own).empty());
    }
}

TEST(StartMode, ServerByExactNameThenCommandLineThenWindow) {
    struct Case {
        const char* program;
        const char* line;
        StartMode mode;
    } cases[] = {
        {"dr-server", "", StartMode::Server},   {"dr-server", "Documents", StartMode::Server},
        {"dirroll", "Documents", StartMode::Automode}, {"dirroll", "", StartMode::Window},
        {"DR-SERVER", "", StartMode::Window},   {"dr-server2", "", StartMode::Window},
        {"dirroll", " ", StartMode::Automode},
    };
    // Server mode needs the exact name "dr-server"; otherwise any non-empty command line, even a
    // single blank, gives Automode, and only an empty one gives Window.
    for (const Case& c : cases) EXPECT_EQ(ChooseStartMode(c.program, c.line), c.mode) << c.program << "|" << c.line;
}

TEST(StartMode, TheCommandLineIsTheArgumentsJoinedByBlanks) {
    const char* none[] = {"dirroll"};
    const char* two[] = {"dirroll", "My", "Docs"};
    const char* quoted[] = {"dirroll", "\"Docs\""};
    const char* spaced[] = {"dirroll", "a  b", "", "c"};
    // argv[0] is dropped and the rest are joined with one blank each, without trimming or quoting,
    // so the empty argument adds a second blank: "a  b" + " " + "" + " " + "c" = "a  b  c".
    EXPECT_EQ(JoinCommandLine(1, none), "");
    EXPECT_EQ(JoinCommandLine(3, two), "My Docs");
    EXPECT_EQ(JoinCommandLine(2, quoted), "\"Docs\"");
    EXPECT_EQ(JoinCommandLine(4, spaced), "a  b  c");
}

TEST_F(StartupTest, WindowStateIsRestoredFromTheSettingsFile) {
    struct Case {
        const char* name;
        std::string display;
        bool specs, autoChoose, wrap;
        int splitter;
    } cases[] = {
        {"defaults", "MenuCheckedViewSpecs = 0\r\nMenuCheckedAutoChoose = 1\r\nMenuCheckedWrapText = 1\r\n"
                     "imgSplitter = 7110\r\n", false, true, true, 7110},
        {"zero splitter", "imgSplitter=0\r\n", false, false, false, 7110},
        {"missing", "", false, false, false, 7110},
        {"one and a blank", "MenuCheckedViewSpecs=1 \r\nimgSplitter=5000\r\n", true, false, false, 5000},
        {"true and -1", "MenuCheckedViewSpecs=true\r\nMenuCheckedAutoChoose=-1\r\nMenuCheckedWrapText=01\r\n", false,
         false, false, 7110},
        {"any case", "menucheckedwraptext=1\r\nIMGSPLITTER=123\r\n", false, false, true, 123},
    };
    // A tick is on only for the value "1", a trailing blank allowed; "true", "-1" and "01" are
    // off. A splitter of 0 or a missing one becomes 7110, and keys match in any case.
    for (const Case& c : cases) {
        env.write("dirroll.INI", "[display]\r\n" + c.display);
        WindowState s = RestoreWindowState(env.path("dirroll.INI"));
        EXPECT_EQ(s.viewSpecs, c.specs) << c.name;
        EXPECT_EQ(s.autoChoose, c.autoChoose) << c.name;
        EXPECT_EQ(s.wrapText, c.wrap) << c.name;
        EXPECT_EQ(s.splitterLeft, c.splitter) << c.name;
        // Without an ExcludedPathlist entry the file is ExcludedPaths.txt in the program folder.
        EXPECT_EQ(s.excludedPathsFile, env.path("ExcludedPaths.txt")) << c.name;
    }
}

TEST_F(StartupTest, ColumnWidthsAndExcludedPathsFile) {
    env.write("dirroll.INI", "[general]\r\nExcludedPathlist=/srv/excluded.txt\r\n[ColumnHeaders]\r\n1=100\r\n3= 300\r\n"
                             "5=\r\n14=1400\r\n");
    WindowState s = RestoreWindowState(env.path("dirroll.INI"));
    EXPECT_EQ(s.excludedPathsFile, "/srv/excluded.txt");
    // Key k of [ColumnHeaders] fills columnWidths[k - 1]; " 300" is read as 300, while an empty
    // value or a missing key gives no width.
    for (int k = 1; k <= 14; ++k) {
        const auto& w = s.columnWidths[static_cast<size_t>(k - 1)];
        if (k == 1 || k == 3 || k == 14) {
            ASSERT_TRUE(w.has_value()) << k;
            EXPECT_EQ(*w, k * 100) << k;
        } else {
            EXPECT_FALSE(w.has_value()) << k;
        }
    }
    MainModel m;
    const int untouched = m.files.widths[1];
    // Only the widths that were read are applied; column 2 keeps the width it had.
    ApplyWindowState(m, s);
    EXPECT_EQ(m.files.widths[0], 100);
    EXPECT_EQ(m.files.widths[1], untouched);
    EXPECT_EQ(m.excludedPathsFile, "/srv/excluded.txt");
}

TEST_F(StartupTest, SavedWindowStateComesBackTheSame) {
    MainModel m;
    MenuTicks t = m.menus;
    t.viewSpecs = true;
    t.autoChoose = false;
    t.wrapText = true;
    m.setMenus(t);
    m.splitterLeft = 4321;
    // Widths 100 to 113, so column 14 is written as 113.
    for (size_t i = 0; i < 14; ++i) m.files.widths[i] = static_cast<int>(100 + i);
    const std::string ini = env.path("dirroll.INI");
    SaveWindowState(ini, WindowStateOf(m));
    EXPECT_EQ(dr::ReadIniValue(ini, "display", "MenuCheckedViewSpecs"), "1");
    EXPECT_EQ(dr::ReadIniValue(ini, "display", "MenuCheckedAutoChoose"), "0");
    EXPECT_EQ(dr::ReadIniValue(ini, "ColumnHeaders", "14"), "113");
    // The splitter value is written with a blank before it, in the same style as "imgSplitter =
    // 7110" in the default file.
    EXPECT_NE(env.read("dirroll.INI").find(" 4321"), std::string::npos) << "a blank before the number";

    MainModel back;
    ApplyWindowState(back, RestoreWindowState(ini));
    EXPECT_TRUE(back.menus.viewSpecs);
    EXPECT_FALSE(back.menus.autoChoose);
    EXPECT_TRUE(back.menus.wrapText);
    EXPECT_EQ(back.splitterLeft, 4321);
    EXPECT_EQ(back.files.widths, m.files.widths);
}

TEST_F(StartupTest, ChronalSettingsTakeTheirDefaults) {
    env.write("dirroll.INI", "[chronal]\r\ndataPath=/data/chronal\r\nfileExtractionEXE=\r\n");
    // An empty fileExtractionEXE and a missing TempFileChronal both fall back to files in the
    // program folder.
    ChronalSettings c = ReadChronalSettings(env.path("dirroll.INI"));
    EXPECT_EQ(c.dataPath, "/data/chronal");
    EXPECT_EQ(c.extractionExe, env.path("Tickwell.exe"));
    EXPECT_EQ(c.tempFile, env.path("~temp01.str"));
}

TEST_F(StartupTest, InteractiveStartFillsTheWindowAndRunsRecentFiles) {
    // Creates the INI and the default profiles first; Recent Files.pro is then overwritten to list
    // data/a.txt.
    startProgram("");
    env.write("ff_paths.lis", "/zeta\r\n\r\n/Alpha\r\n");
    env.write("ff_specs.lis", "*.TXT\r\n");
    env.write("data/a.txt", "a");
    env.write("Recent Files.pro", "S01/01/1984\r\nE12/31/2999\r\nP" + env.path("data") + "\r\nX*.*\r\n");
    MainModel m;
    WindowState s = BeginInteractiveStart(m);
    EXPECT_TRUE(m.loading);
    EXPECT_EQ(s.splitterLeft, 7110);
    EXPECT_TRUE(m.menus.autoChoose);
    // dtFrom is seven days before the environment's 11-Dec-2026 10:30:00.
    EXPECT_EQ(m.dtFrom, (dr::DateTime{2026, 12, 4, 10, 30, 0}));
    struct stat st{};
    // The interactive start also creates the "deleted" folder in the program folder.
    EXPECT_EQ(::stat(env.path("deleted").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    ChronalSettings c = FinishInteractiveStart(m);
    EXPECT_FALSE(m.loading);
    EXPECT_EQ(c.extractionExe, env.path("Tickwell.exe"));
    // Finishing the start runs the Recent Files profile, which finds data/a.txt.
    EXPECT_EQ(m.profileText(), "Recent Files");
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files.text(0, Filename), "a.txt");
    // The profile's own lists replace what the side files gave.
    EXPECT_EQ(m.lstPath.items(), (Lines{env.path("data")}));
    EXPECT_GT(m.profiles.size(), 5u);
}

TEST_F(StartupTest, InteractiveStartReadsTheSideFilesIntoSortedLists) {
    startProgram("");
    // Removes every profile, so finishing the start has nothing to run.
    for (const char* p : {"Recent Files.pro", "Recent Pictures.pro", "Recent Documents.pro"}) ::unlink(env.path(p).c_str());
    env.write("ff_paths.lis", "/zeta\r\n\r\n/Alpha\r\n");
    env.write("ff_specs.lis", "*.TXT\r\n");
    // No profiles at all: nothing runs.
    for (const char* p : {"Applications.pro", "Audio and Music.pro", "Dirroll Directory.pro", "Document Files.pro",
                          "Graphics Files.pro", "Source Code.pro", "System Configuration Files.pro"})
        ::unlink(env.path(p).c_str());
    MainModel m;
    BeginInteractiveStart(m);
    bool sawLists = false;
    // The side-file lists are only visible while loading is still set, so they are checked from an
    // event pump during FinishInteractiveStart: the empty line is dropped and "/Alpha" sorts
    // before "/zeta".
    env.host.onDoEvents = [&] {
        if (!sawLists && m.loading)
            sawLists = m.lstPath.items() == Lines{"/Alpha", "/zeta"} && m.lstXtn.items() == Lines{"*.TXT"};
    };
    FinishInteractiveStart(m);
    EXPECT_TRUE(sawLists);
    EXPECT_TRUE(m.profiles.empty());
    EXPECT_EQ(m.dateRangeIndex, AnyDates);
    // With no profile run, the date range is AnyDates, from 1 January 1984 up to the year 2999.
    EXPECT_EQ(m.dtFrom, (dr::DateTime{1984, 1, 1, 0, 0, 0}));
    EXPECT_EQ(m.dtTo.year, 2999);
}

TEST_F(StartupTest, UnattendedRunsReturnTheirStatus) {
    env.write("data/a.txt", "a");
    env.write("Docs.pro", "S01/01/1984\r\nE12/31/2999\r\nP" + env.path("data") + "\r\nX*.*\r\n");
    StartInfo info = startProgram("Docs");
    ASSERT_EQ(info.mode, StartMode::Automode);
    // The Docs profile runs and saves its list as Docs.DR beside it.
    EXPECT_EQ(runUnattended(info), kExitOk);
    EXPECT_TRUE(env.exists("Docs.DR"));

    info.commandLine = "Nope";
    EXPECT_EQ(runUnattended(info), kExitMissingProfile);

    // dr-server: with a display and a server window, the window takes over.
    info.mode = StartMode::Server;
    static int windowRuns;
    windowRuns = 0; // the test may run more than once
    // The unary + turns the captureless lambda into a plain function pointer, which is why the
    // counter is static instead of captured.
    auto window = +[]() { return ++windowRuns, 7; };
    desktop.display = true;
    // With a display that is up, the server window runs and its return value, 7, becomes the
    // result.
    EXPECT_EQ(runUnattended(info, window), 7);
    desktop.displayUp = false;
    EXPECT_EQ(runUnattended(info, window), kExitNoConfig) << "a stale DISPLAY: headless, Qt would abort";
    desktop.display = false;
    EXPECT_EQ(runUnattended(info, window), kExitNoConfig);
    // Only the first of the three server runs reached the window.
    EXPECT_EQ(windowRuns, 1);
}

TEST_F(StartupTest, AProgramFolderThatDoesNotExistYetIsCreatedWithItsParents) {
    // Points the program folder two levels below the test folder, where neither level exists yet.
    dr::rt().programFolder = env.path("new/folder");
    StartInfo info = startProgram("");
    EXPECT_EQ(info.folderError, "");
    EXPECT_TRUE(info.createdIni);
    EXPECT_TRUE(env.exists("new/folder/dirroll.INI"));
    EXPECT_TRUE(env.exists("new/folder/Dirroll Directory.pro")) << "the default profiles fill the combo";
    EXPECT_NE(env.read("new/folder/dirroll.log").find("Setup - created new INI File"), std::string::npos);
}

TEST_F(StartupTest, AProgramFolderThatCannotBeCreatedIsAnErrorAndNothingIsWritten) {
    env.write("blocker", "a file where the folder should be");
    // A regular file stands where a parent folder would have to be created, so creating the folder
    // must fail.
    dr::rt().programFolder = env.path("blocker/dirroll");
    for (const char* line : {"", "Documents"}) {
        StartInfo info = startProgram(line);
        EXPECT_NE(info.folderError.find(env.path("blocker/dirroll")), std::string::npos) << info.folderError;
        EXPECT_FALSE(info.createdIni);
        // The mode is still chosen from the command line even though the folder could not be
        // created.
        EXPECT_EQ(info.mode, *line ? StartMode::Automode : StartMode::Window);
    }
}
