/*
 * Loads and writes the client's settings file and keeps one process-wide ClientSettings record,
 * which LoadClientSettings fills. Loading first starts the log. It then writes a default file if
 * none exists and reads every key from a single snapshot of the file, falling back to fixed
 * defaults for missing or bad values. The server-folder dialog reads and writes the UpdateServer
 * and ServerUpdatePath keys directly. The dialog itself is shown only through a hook that the
 * window installs.
 */
#include "client/client_settings.h"

#include <cmath>

#include "client/server_update.h"
#include "common/atomic_file.h"
#include "common/format.h"
#include "common/ini.h"
#include "common/listrules.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"

namespace dr::client {

namespace {

// A function-local static, so the hook exists on first use whatever the static initialisation
// order; it is empty until setServerPathDialog runs.
std::function<void()>& serverPathDialogHook() {
    static std::function<void()> hook;
    return hook;
}

std::string readKey(const char* key) { return ReadIniValue(IniPath(), kIniSection, key); }
void writeKey(const char* key, const std::string& value) { WriteIniValue(kIniSection, key, value, IniPath()); }

bool isRegularFile(const std::string& path) {
    FileStat st;
    return !path.empty() && platform().fileStat(path, st) && st.isRegular;
}

} // namespace

ClientSettings& settings() {
    static ClientSettings s;
    return s;
}

std::string IniPath() { return rt().sideFile(kIniName); }
std::string UsersFilePath() { return rt().sideFile(kUsersFile); }

// The main program stands beside the client's executable, or in the program
// folder when $DIRROLL_HOME puts that elsewhere.
std::string DetectInstallMode() { return isRegularFile(siblingProgram(kMainProgram)) ? "FULL" : "USERONLY"; }

int64_t ParseMaxResults(const std::string& value) {
    double v = 0;
    // The !(v >= 1) test also rejects NaN. For example, "0.5" gives 100 and "2.3" gives ceil(2.3)
    // = 3. Values above kMax are clamped before rounding so the cast stays in range.
    if (Trim(value).empty() || !parseNumber(value, v) || !(v >= 1)) return 100;
    // A currency limit: a fractional one stops at the next whole result.
    constexpr double kMax = 922337203685477.0;
    return static_cast<int64_t>(std::ceil(std::min(v, kMax)));
}

int ParsePreviewSize(const std::string& value) {
    std::string v = Trim(value);
    // AUTOSIZE is tested before the empty case. "" gives 64, "abc" or "40000" gives 150, and "-5"
    // is returned unchanged.
    if (iequals(v, "AUTOSIZE")) return 1;
    if (v.empty()) return 64;
    int32_t n = 0;
    if (!parseInt32(v, n) || n < -32768 || n > 32767) return 150;
    return n;
}

// "Work.DR" -> "Work.sum".
std::string SummaryPathOf(const std::string& listPath) {
    // A path shorter than two characters loses all of it, so "X" gives "sum".
    return listPath.substr(0, listPath.size() >= 2 ? listPath.size() - 2 : 0) + "sum";
}

std::string NormaliseServerPath(std::string path) {
    path = Trim(path);
    // A path of only spaces trims to empty and stays empty instead of becoming "/".
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

void setServerPathDialog(std::function<void()> show) { serverPathDialogHook() = std::move(show); }

void ShowServerPathDialog() {
    // Does nothing when no hook is installed.
    if (serverPathDialogHook()) serverPathDialogHook()();
}

void LoadClientSettings(ClientSettings& s) {
    // The library's routine lines count as the client's own: all written.
    rt().routineLogLevel = 0;
    // The log starts before the settings file is touched, so CreateDefaultIniFile's log lines
    // reach the new log.
    appLog().init(rt().sideFile(kLogName), rt().sideFile(kErrorLogName), "", true, 0);

    s.iniPath = IniPath();
    s.installMode = DetectInstallMode();
    // The snapshot below then reads the file just written, so the defaults come from its text.
    if (!FileExists(s.iniPath)) CreateDefaultIniFile(s);

    IniSnapshot ini(s.iniPath);
    std::string list = Trim(ini.value(kIniSection, "dirroll"));
    // A remembered list that is no longer a regular file leaves currentListPath and summaryPath as
    // they were.
    if (isRegularFile(list)) {
        s.currentListPath = list;
        s.summaryPath = SummaryPathOf(list);
    }
    s.maxResults = ParseMaxResults(ini.value(kIniSection, "maxresults"));
    // Only the exact text "1" turns these flags on; "true" or " 1" leaves them off.
    s.showMissing = ini.value(kIniSection, "ShowMissing") == "1";
    s.searchAsYouType = ini.value(kIniSection, "SearchAsYouType") == "1";
    s.previewSize = ParsePreviewSize(ini.value(kIniSection, "picPrevSize"));
    s.updateServer = Trim(ini.value(kIniSection, "UpdateServer"));
    if (s.updateServer.empty()) s.updateServer = "0";
    s.serverUpdatePath = NormaliseServerPath(ini.value(kIniSection, "ServerUpdatePath"));
}

void CreateDefaultIniFile(const ClientSettings& s) {
    appLog().log("CreateDefaultIniFile", 0);
    // Falls back to IniPath() when the record has not been loaded yet.
    const std::string path = s.iniPath.empty() ? IniPath() : s.iniPath;
    const std::string crlf = "\r\n";
    const std::string text = "DR-CLIENT.INI - this INI file was automatically created on " +
                             formatDate(now(), "d-MMM-yyyy hh:mm:ss") + crlf + crlf + "[general]" + crlf + "title=" +
                             UCase(rt().programName) + crlf + "version=" + GetVersionNumber() + crlf + "dirroll=" +
                             crlf + "maxresults=100" + crlf + "ShowMissing=1" + crlf + "picPrevSize=AUTOSIZE" + crlf +
                             "UpdateServer=0" + crlf + "ServerUpdatePath=" + kDefaultServerFolder + crlf;
    std::string why;
    // A failed write is only logged; the dialog below is still shown.
    if (!writeFileAtomic(path, text, &why)) appLog().log("Could not write " + path + ": " + why, 0);
    if (s.installMode == "USERONLY") ShowServerPathDialog();
}

void RememberList(const std::string& listPath) { writeKey("dirroll", listPath); }

std::string RememberedList() {
    // Reads the file on each call, not the settings record.
    std::string list = Trim(readKey("dirroll"));
    return isRegularFile(list) ? list : std::string();
}

std::vector<std::string> LoadUsersFile() {
    ListBox box;
    // With no users file the result is an empty vector.
    if (FileExists(UsersFilePath())) LoadFileToListBox(box, UsersFilePath(), 0);
    return std::move(box.items);
}

// ---- frmServerPath ------------------------------------------------------------

std::string ServerPathDialog::load(ClientSettings& s) {
    // Same fallback as LoadClientSettings. The raw path is returned so the text box shows it as
    // stored, while the record gets the normalised form.
    s.updateServer = Trim(readKey("UpdateServer"));
    if (s.updateServer.empty()) s.updateServer = "0";
    std::string path = readKey("ServerUpdatePath");
    s.serverUpdatePath = NormaliseServerPath(path);
    return path;
}

bool ServerPathDialog::yes(const std::string& typed) {
    std::string text = Trim(typed);
    if (text.empty()) {
        host().message("If you want to update Dirrolls from the server, please enter the server path",
                       "Please Enter Server Path");
        // False keeps the dialog open.
        return false;
    }
    text = NormaliseServerPath(text);
    host().setBusy(true);
    FolderCheck check = CheckServerFolder(text);
    host().setBusy(false);
    // A folder that does not respond is kept only on an explicit Yes. Any other answer keeps the
    // dialog open and writes nothing.
    if (check != FolderCheck::Exists &&
        host().message("The server path you have entered is not responding - do you want to use it?",
                       "Server Path does not respond", Buttons::YesNo, Icon::Question) != Answer::Yes)
        return false;
    // The stored path is the normalised one, ending in '/'.
    writeKey("UpdateServer", "1");
    writeKey("ServerUpdatePath", text);
    return true;
}

void ServerPathDialog::no(const std::string& text) {
    writeKey("UpdateServer", "0");
    // Unlike yes(), the text is stored as typed and the settings record is not updated.
    writeKey("ServerUpdatePath", text);
}

} // namespace dr::client
