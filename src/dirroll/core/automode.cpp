#include "dirroll/core/automode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/format.h"
#include "common/launch.h"
#include "common/list_index.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/runtime.h"
#include "common/name_prompt.h"
#include "common/shell_quote.h"
#include "common/text.h"
#include "dirroll/core/default_profiles.h"
#include "dirroll/core/extra_info.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/saved_list.h"
#include "platform/platform.h"

namespace dr::roll {

AutomodePaths AutomodePathsFor(const std::string& argument) {
    if (iendsWith(argument, ".PRO")) {
        std::string stem = argument.substr(0, argument.size() - 4);
        return {ResolveOnDisk(argument), ResolveOnDisk(stem + ".DR")};
    }
    std::string base = rt().sideFile(argument);
    return {ResolveOnDisk(base + ".pro"), ResolveOnDisk(base + ".DR")};
}

std::string FormatElapsed(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

std::string FormatRate(double v) {
    // Fifteen significant digits, no exponent, no trailing zeros.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    if (s.find('e') != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        s = buf;
    }
    return s;
}

namespace {

// Nobody is at the screen in an unattended run, whoever started it: boxes and
// dialogs go to the log and take their default answer; progress, captions and
// pending events still reach the window that started the run, if any.
class UnattendedHost : public Host {
public:
    // A halt left over from an earlier click must not stop this run.
    explicit UnattendedHost(Host& inner) : inner_(inner), boxes_(headlessLogSink()) { inner_.setHalt(false); }
    Answer messageBox(const MessageRequest& req) override { return boxes_.messageBox(req); }
    std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) override {
        return boxes_.inputBox(prompt, title, defaultText);
    }
    std::optional<std::string> openFileDialog(const FileDialogRequest& req) override {
        return boxes_.openFileDialog(req);
    }
    std::optional<std::string> saveFileDialog(const FileDialogRequest& req) override {
        return boxes_.saveFileDialog(req);
    }
    std::optional<std::string> pickFolder(const std::string& title, const std::string& startFolder) override {
        return boxes_.pickFolder(title, startFolder);
    }
    void setStatusPanel(int index, const std::string& text) override { inner_.setStatusPanel(index, text); }
    void setCaption(const std::string& text) override { inner_.setCaption(text); }
    void setProgress(int value, int max) override { inner_.setProgress(value, max); }
    void setBusy(bool busy) override { inner_.setBusy(busy); }
    // A Halt pressed in the starting window reaches the run.
    void doEvents() override {
        inner_.doEvents();
        if (inner_.halted()) {
            inner_.setHalt(false);
            setHalt(true);
        }
    }
    void repaint() override { inner_.repaint(); }
    void notice(const std::string& line) override { boxes_.notice(line); }

private:
    Host& inner_;
    HeadlessHost boxes_;
};

// Puts a host in place for one scope.
class HostScope {
public:
    explicit HostScope(Host* h) : saved_(rt().host) { rt().host = h; }
    ~HostScope() { rt().host = saved_; }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;

private:
    Host* saved_;
};

} // namespace

AutomodeResult RunAutomode(const std::string& argument, MainModel& owner, const std::string& copyFolder,
                           bool keepRows) {
    UnattendedHost unattended(host());
    HostScope scope(&unattended);
    cLog& log = appLog();
    AutomodeResult res;
    owner.unattended = true;
    log.log("TIMING - running in Automode using profile " + argument);
    const std::time_t start = now().toTimeT();

    AutomodePaths paths = AutomodePathsFor(argument);
    res.listPath = paths.list;
    // A profile without date lines means any dates, as in the window; neither
    // the unset dates nor those of an earlier run (dr-server runs several) apply.
    owner.loading = true;
    SelectDateRange(owner, AnyDates);
    owner.loading = false;
    // A missing profile must not replace a good list with an empty one.
    if (!LoadProfile(owner, paths.profile)) {
        res.status = kExitMissingProfile;
        return res;
    }
    log.log("DEBUG - saved profile " + argument);

    ListingInput in = InputFromModel(owner);
    // The scan fills the extra columns from its one look at each file. The
    // scan's end sorts the rows, before the pass would fill those columns:
    // sorted by one of them, the rows keep their order only with the pass.
    const int sortColumn = owner.files.sortColumn();
    in.extraInfo = !(sortColumn >= Created && sortColumn <= Album);
    const bool built = BuildListing(owner, in);
    // Each folder is in the log with its reason; whoever watches learns how many.
    if (owner.skippedFolders > 0)
        host().notice(formatNumber(owner.skippedFolders, "###,###,###") + " folder" +
                      (owner.skippedFolders == 1 ? "" : "s") + " could not be read and " +
                      (owner.skippedFolders == 1 ? "was" : "were") + " left out of the list of " + argument +
                      " (the log names each with its reason)");
    if (!built) {
        log.log("DEBUG - halted while updating dirroll " + argument + " - no list written");
        host().notice("the scan of " + argument + " was halted: no list written, " + paths.list + " is unchanged");
        res.status = kExitListFailed;
        return res;
    }
    log.log("DEBUG - updated dirroll " + argument);

    if (in.extraInfo) {
        // What the pass leaves besides its rows: its headers, no halt, the progress bar hidden.
        SetExtraInfoHeaders(owner.files, false);
        owner.setHalt(false);
        owner.showProgress(false);
    } else {
        GetExtraInfoForFiles(owner, false);
    }
    log.log("DEBUG - done  GetExtraInfoForFiles " + argument);

    res.files = static_cast<int64_t>(owner.files.size());
    std::string why;
    auto freeRows = [&] {
        if (!keepRows) owner.files.clear();
    };
    if (!SaveListViewToDATFile(owner.files, paths.list, &why, freeRows)) {
        // On a full disk the log may not be written either: stderr says it too.
        log.log("An error occurred printing to file " + paths.list + " Err = " + why);
        host().notice("could not write the list " + paths.list + ": " + why);
        res.status = kExitListFailed;
        return res;
    }
    const std::time_t end = now().toTimeT();
    log.log("DEBUG - done  SaveListViewToDATFile" + argument);

    if (!copyFolder.empty()) {
        std::string target = JoinPath(copyFolder, ExtractFileName(paths.list));
        log.log("Copying Dirroll to " + target);
        if (!SafeFileCopy(paths.list, target, true, false, false, &why)) {
            host().notice("could not copy the list " + paths.list + " to " + target + ": " + why);
            res.status = kExitCopyFailed;
        } else {
            CopyListIndex(paths.list, target); // after the list: it records the copy's size and time
        }
    }

    const int64_t secs = end > start ? static_cast<int64_t>(end - start) : 0;
    const std::string count = formatNumber(res.files, "###,###,###");
    log.log("TIMING - Finished saving " + count + " files to " + paths.list);
    if (secs != 0)
        log.log("STATS - " + count + " files in " + FormatElapsed(secs) + " = " +
                FormatRate(static_cast<double>(res.files) / static_cast<double>(secs)) + " files/second");
    return res;
}

std::vector<std::string> AutomodeScriptLines(const std::string& programPath, const std::string& profilePath,
                                             const std::string& programFolder) {
    // Every text is single-quoted: "(.DR )" and any name would otherwise be shell syntax.
    return {
        "#!/bin/sh",
        "echo " + ShellQuote("This batch file runs the selected profile which"),
        "echo " + ShellQuote("automatically updates the dirroll (.DR ) used "),
        "echo " + ShellQuote("by the Dirroller Client."),
        "echo " + ShellQuote("created by Dirroller " + GetVersionString()),
        "DIRROLL_HOME=" + ShellQuote(programFolder) + "; export DIRROLL_HOME",
        ShellQuote(programPath) + " " + ShellQuote(profilePath),
    };
}

void CreateAutomodeBatchFile(const std::string& profileName, const std::string& programPath) {
    Host& h = host();
    // Without a current profile the script would run a file named ".pro".
    if (profileName.empty()) {
        h.message("Choose a profile first: the batch file runs the current profile.",
                  "Creating a Batch file to run Profile Automatically", Buttons::OK, Icon::Exclamation);
        return;
    }
    h.message("This option allows you to make a batch file which can be run\r\n"
              "by Windows Task Manager to automatically refresh the list of\r\n"
              "Files.\r\n"
              "\r\n"
              "The reason you would do this, is to have Dirroll run via a\r\n"
              "batch file on your server, and then you can simply use the Client\r\n"
              "(Dirroll Client) to easily find files.\r\n",
              "Creating a Batch file to run Profile Automatically");
    const std::string path = AskSaveName("Choose a name to save the Batch File as", "sh", "Shell scripts (*.sh)|*.sh");
    if (path.empty()) return;

    std::string program = programPath.empty() ? platform().executablePath() : programPath;
    std::string profile = ResolveOnDisk(rt().sideFile(profileName + ".pro"));
    ::unlink(path.c_str());
    // A shell reads a CR as part of the line, so this file ends its lines with LF alone.
    if (!WriteLineFile(path, AutomodeScriptLines(program, profile, rt().programFolder), "\n")) {
        h.message("An error occurred printing to file " + path);
        return;
    }
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), (st.st_mode | 0111) & 07777);
    h.message("Batch File created in " + path);
    LaunchDocument(rt().programFolder);
}

} // namespace dr::roll
