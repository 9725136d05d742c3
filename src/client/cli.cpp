/*
 * Implements dr-client's terminal commands: parse turns the argument list into Options, throwing
 * UsageError on unknown options or bad combinations, and runClientCli dispatches the chosen
 * command and maps its outcome to exit code 0 (found), 1 (nothing) or 2 (error). Help and version
 * are answered before client settings load; every other command loads them first. runSearch builds
 * a SearchRequest from the options, the settings and the list that resolveList picks, then streams
 * each matching path to out as it is found. Every error goes to err prefixed "dr-client:".
 */
#include <cstdio>
#include "client/cli.h"

#include <chrono>
#include <exception>
#include <optional>

#include "client/client_settings.h"
#include "client/list_model.h"
#include "client/search.h"
#include "client/server_update.h"
#include "client/summary.h"
#include "common/format.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"

namespace dr::client {

namespace {

// Exit codes; kNothing is also returned for a cancelled search and for --lists when no saved list
// exists.
constexpr int kFound = 0, kNothing = 1, kError = 2;

enum class Command { None, Search, Summary, Lists, Update, Help, Version };

struct Options {
    Command command = Command::None;
    std::string words;
    // Optional so that an option given with an empty value can be told from one not given:
    // "--owner=" yields an empty string, which runSearch turns into kAnyUser.
    std::optional<std::string> list, type, range, from, to, owner, limit, style, html;
};

// Thrown by parse, numberOption and dateOption and caught only in runClientCli, which adds the
// hint to try --help.
struct UsageError {
    std::string text;
};

// An empty string is false, so "--limit=" is rejected rather than read as 0.
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A small whole number option in [lo, hi].
int64_t numberOption(const char* name, const std::string& v, int64_t lo, int64_t hi) {
    int64_t n = 0;
    // allDigits rejects signs and blanks ("-1", " 5") before parseInt64, whose failure also covers
    // overflow; "--style 4" against hi 3 gives "--style wants a number from 0 to 3, not '4'".
    if (!allDigits(v) || !parseInt64(v, n) || n < lo || n > hi)
        throw UsageError{std::string(name) + " wants a number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", not '" + v + "'"};
    return n;
}

Options parse(const std::vector<std::string>& args) {
    Options o;
    // Repeating the same command is allowed (a second --search replaces the words), but two
    // different commands are an error.
    auto setCommand = [&](Command c, const std::string& arg) {
        if (o.command != Command::None && o.command != c) throw UsageError{"'" + arg + "' cannot be combined with another command"};
        o.command = c;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Only long options split at '=': "--limit=5" becomes arg "--limit" with value "5", while
        // "-s=x" stays whole and is reported as unknown.
        if (arg.rfind("--", 0) == 0) {
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        // Takes the next argument whatever it looks like, so "--search --lists" searches for the
        // word "--lists".
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        // Commands without values reject an inline one: "--lists=1" is a usage error.
        auto flag = [&](Command c) {
            if (inlineValue) throw UsageError{arg + " takes no value"};
            setCommand(c, arg);
        };
        if (arg == "--search" || arg == "-s") {
            setCommand(Command::Search, arg);
            o.words = value();
        } else if (arg == "--summary") flag(Command::Summary);
        else if (arg == "--lists") flag(Command::Lists);
        else if (arg == "--update") flag(Command::Update);
        else if (arg == "--help" || arg == "-h") flag(Command::Help);
        else if (arg == "--version") flag(Command::Version);
        else if (arg == "--list") o.list = value();
        else if (arg == "--type") o.type = value();
        else if (arg == "--range") o.range = value();
        else if (arg == "--from") o.from = value();
        else if (arg == "--to") o.to = value();
        else if (arg == "--owner") o.owner = value();
        else if (arg == "--limit") o.limit = value();
        else if (arg == "--style") o.style = value();
        else if (arg == "--html") o.html = value();
        else throw UsageError{"unknown option '" + args[i] + "'"};
    }
    // Checked after the whole loop, so options given without any command still fail here.
    if (o.command == Command::None) throw UsageError{"say what to do: --search, --summary, --lists or --update"};
    // Checked before Help is acted on, so "--help --type 1" is a usage error too.
    if (o.command != Command::Search && (o.type || o.range || o.from || o.to || o.owner || o.limit || o.style || o.html))
        throw UsageError{"--type, --range, --from, --to, --owner, --limit, --style and --html go with --search"};
    if (o.range && (o.from || o.to)) throw UsageError{"--range or --from/--to, not both"};
    if (o.list && o.command != Command::Search && o.command != Command::Summary)
        throw UsageError{"--list goes with --search or --summary"};
    return o;
}

// A day written yyyy-mm-dd.
DateTime dateOption(const char* name, const std::string& text) {
    DateTime d;
    char tail = 0;
    // The fixed length of 10, the dash positions and a count of exactly 3 conversions (the
    // trailing %c must match nothing) together demand the yyyy-mm-dd form; "2024/01/05" stops at
    // the slash and fails, and valid() rejects impossible days.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) != 3 ||
        text[4] != '-' || text[7] != '-' || !d.valid())
        throw UsageError{std::string(name) + " takes a day written yyyy-mm-dd, not '" + text + "'"};
    return d;
}

std::string nameOfList(const std::string& path) {
    // A list named relative to the working folder has no '/' at all.
    std::string name = path.find('/') == std::string::npos ? path : ExtractFileName(path);
    // Only the last extension is cut: "/x/my.list.DR" gives "my.list"; a name without a dot is
    // unchanged.
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

// --list NAME|PATH, else the remembered list, else the newest one; "" with a reason.
std::string resolveList(const std::optional<std::string>& given, std::string& why) {
    // why is set only when neither a remembered nor a newest list exists.
    if (!given) {
        std::string list = RememberedList();
        if (list.empty()) list = NewestList();
        if (list.empty()) why = "no saved lists in " + rt().programFolder;
        return list;
    }
    const std::string& g = *given;
    FileStat st;
    // A value holding a slash, or naming an existing regular file from the working folder, is
    // treated as a path; a path to a folder or a missing file is refused, while a bare name that
    // is not a file falls through to the name lookup.
    if (g.find('/') != std::string::npos || (platform().fileStat(g, st) && st.isRegular)) {
        if (platform().fileStat(g, st) && st.isRegular) return g;
        why = "no such list file: " + g;
        return {};
    }
    // All lists are first searched for an exact match on name or file name and only then ignoring
    // case, so an exact "docs" wins over an earlier "Docs".
    std::vector<SavedList> lists = FindSavedLists();
    for (const SavedList& l : lists)
        if (l.name == g || ExtractFileName(l.path) == g) return l.path;
    for (const SavedList& l : lists)
        if (iequals(l.name, g) || iequals(ExtractFileName(l.path), g)) return l.path;
    why = "no list named '" + g + "' in " + rt().programFolder + " (see --lists)";
    return {};
}

// kAnyUser comes first, then the users file's names in their order.
std::vector<std::string> ownerCombo() {
    std::vector<std::string> owners{kAnyUser};
    for (std::string& u : LoadUsersFile()) owners.push_back(std::move(u));
    return owners;
}

int runSearch(const Options& o, std::ostream& out, std::ostream& err) {
    const ClientSettings& s = settings();
    SearchRequest req;
    req.searchText = o.words;
    std::string why;
    req.listPath = resolveList(o.list, why);
    if (req.listPath.empty()) {
        err << "dr-client: " << why << "\n";
        return kError;
    }
    req.listName = nameOfList(req.listPath);

    if (o.type) {
        // Digits pick an entry below kTypeChoose; anything else, including "-1", becomes an
        // extension filter under the kTypeChoose entry.
        if (allDigits(*o.type)) {
            int idx = static_cast<int>(numberOption("--type", *o.type, 0, kTypeChoose - 1));
            req.typeText = TypeEntries()[idx];
            req.typeFilter = TypeFilterFor(idx);
        } else {
            req.typeText = TypeEntries()[kTypeChoose];
            req.typeFilter = *o.type;
        }
    }
    if (o.range) {
        int idx = static_cast<int>(numberOption("--range", *o.range, 0, kRangeCustom - 1));
        req.rangeText = DateRangeEntries()[idx];
        // The range's days are computed relative to the current time.
        DateRangeFor(idx, now(), req.from, req.to);
    }
    // parse already refused --range together with --from/--to, so this never overrides a chosen
    // range.
    if (o.from || o.to) {
        // The custom range of the window's date frame, by whole days.
        req.rangeText = DateRangeEntries()[kRangeCustom];
        // Without --from the range starts at 1980-01-01.
        req.from = o.from ? dateOption("--from", *o.from) : DateTime{1980, 1, 1, 0, 0, 0};
        if (o.to) {
            req.to = dateOption("--to", *o.to);
            req.to.hour = 23; // the whole last day
            req.to.minute = 59;
        } else {
            req.to = now();
        }
    }
    // An empty --owner value means any user.
    if (o.owner) req.owner = o.owner->empty() ? std::string(kAnyUser) : *o.owner;
    // 0 passes through unchanged; without --limit the settings' maxResults applies.
    req.maxResults = o.limit ? numberOption("--limit", *o.limit, 0, INT64_MAX) : s.maxResults;
    req.style = o.style ? static_cast<int>(numberOption("--style", *o.style, 0, 3)) : 0;
    req.showMissing = s.showMissing;
    req.previewSize = s.previewSize;
    // Nobody can answer a question in a terminal run.
    req.askQuestions = false;
    // No work files: an open window's stay as they are.
    req.workPath.clear();
    req.foldersPath.clear();
    req.pagePath = o.html.value_or("");
    req.pageOptions = {}; // the user named it: a link there is theirs
    // Each path as it is found, so memory stays flat however many match;
    // the first goes out at once, later ones with the next result 20 ms or
    // more after the last write, so a reader at the other end of a pipe sees
    // results while the search goes on without a write for each.
    auto lastFlush = std::chrono::steady_clock::time_point();
    req.onResult = [&out, &lastFlush](const ResultEntry& e) {
        out << e.path << '\n';
        auto t = std::chrono::steady_clock::now();
        if (t - lastFlush >= std::chrono::milliseconds(20)) {
            out.flush();
            lastFlush = t;
        }
    };

    SearchOutcome r = RunSearch(req);
    // A cancelled search ends with exit 1 and no message; any status other than Done or Cancelled
    // is an error.
    switch (r.status) {
    case SearchOutcome::Status::Done: break;
    case SearchOutcome::Status::Cancelled: return kNothing;
    default:
        err << "dr-client: cannot search " << req.listPath << "\n";
        return kError;
    }
    // Sends the paths written less than 20 ms after the previous flush.
    out.flush();
    // A page failure counts only when --html was given, and is reported after all paths were
    // printed, giving exit 2 even when files matched.
    if (o.html && !r.pageWritten) {
        err << "dr-client: could not write " << *o.html << ": " << r.pageError << "\n";
        return kError;
    }
    return r.count > 0 ? kFound : kNothing;
}

int runSummary(const Options& o, std::ostream& out, std::ostream& err) {
    std::string why;
    std::string list = resolveList(o.list, why);
    if (list.empty()) {
        err << "dr-client: " << why << "\n";
        return kError;
    }
    // The page path is derived from the list; BuildListSummary writes it and fills why on failure.
    std::string page = SummaryPathOf(list);
    if (!BuildListSummary(list, page, ownerCombo(), {}, &why)) {
        err << "dr-client: no summary of " << list << ": " << why << "\n";
        return kError;
    }
    out << page << "\n";
    return kFound;
}

int runLists(std::ostream& out) {
    std::vector<SavedList> lists = FindSavedLists();
    for (const SavedList& l : lists) {
        // One tab-separated line per list: name, modification time, then the trimmed mark only
        // when the list is out of date.
        out << l.name << '\t' << formatDate(l.modified, "yyyy-mm-dd hh:mm");
        if (l.outOfDate) out << '\t' << Trim(kOutOfDateMark);
        out << "\n";
    }
    // With no saved lists nothing is printed and the exit code is 1.
    return lists.empty() ? kNothing : kFound;
}

int runUpdate(std::ostream& out, std::ostream& err) {
    ClientSettings& s = settings();
    // A blank server path is logged and reported without calling RunServerUpdate.
    if (s.serverUpdatePath.empty()) {
        appLog().log("Blank Server path, so not updating", 0);
        err << "dr-client: no server folder set (ServerUpdatePath in " << s.iniPath << ")\n";
        return kError;
    }
    ServerUpdateResult r = RunServerUpdate(nullptr, s);
    switch (r.check) {
    case FolderCheck::Exists:
        // Singular only for exactly one: "1 list", "3 lists".
        out << r.updated << (r.updated == 1 ? " list" : " lists") << " updated from " << s.serverUpdatePath << "\n";
        return kFound;
    case FolderCheck::Missing:
        err << "dr-client: server folder not found: " << s.serverUpdatePath << "\n";
        return kError;
    // Error breaks out to the not-responding message below, as would any other value.
    case FolderCheck::Error: break;
    }
    err << "dr-client: server folder not responding: " << s.serverUpdatePath << "\n";
    return kError;
}

} // namespace

// Printed by --help and -h through runClientCli.
std::string CliUsage() {
    return "Usage: dr-client                       open the window\n"
           "       dr-client --search \"WORDS\" [--list NAME|PATH] [--type INDEX|\".EXT ...\"] [--range INDEX]\n"
           "                 [--from yyyy-mm-dd] [--to yyyy-mm-dd] [--owner NAME] [--limit N]\n"
           "                 [--style 0-3] [--html FILE]\n"
           "       dr-client --summary [--list NAME|PATH]\n"
           "       dr-client --lists | --update | --help | --version\n"
           "\n"
           "--search   prints the full path of every file whose list line holds all the words\n"
           "           (exit 0 found, 1 nothing found, 2 error); --html also writes the results page\n"
           "--list     a saved list by name (see --lists) or path; default: the list last chosen,\n"
           "           else the newest\n"
           "--type     0 All File Types, 1 Documents, 2 web Pages, 3 Pictures, 4 Music,\n"
           "           5 Database files, 6 Source Code, or extensions such as \".TXT .LOG\"\n"
           "--range    0 over a Week ago, 1 over a Month ago, 2 over a year ago, 3 At any time,\n"
           "           4 since the last Year, 5 since the last Month, 6 since the last Week\n"
           "--from, --to  only files modified on these days or between them (a custom range;\n"
           "           --from alone runs to today)\n"
           "--owner    only files of this owner (and EVERYONE)\n"
           "--limit    at most N results (0: no limit; default: maxresults of dr-client.ini)\n"
           "--style    the page's style: 0 Web Style, 1 Single Line, 2 Table mode, 3 Preview mode\n"
           "--summary  writes the list's summary page beside it and prints its path\n"
           "--lists    prints the saved lists with their dates and out-of-date marks\n"
           "--update   copies newer lists and users.txt from the server folder\n";
}

// Any argument at all selects the command line, so a lone unknown word gives a usage error instead
// of opening the window.
bool WantsCli(const std::vector<std::string>& args) { return !args.empty(); }

int runClientCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    try {
        // The whole line is parsed before Help or Version is acted on, so "--help --bogus" fails.
        o = parse(args);
        switch (o.command) {
        case Command::Help: out << CliUsage(); return kFound;
        case Command::Version: out << "dr-client " << getAppVersionNum() << "\n"; return kFound;
        default: break;
        }
        // Settings are loaded only for the commands that use them.
        LoadClientSettings(settings());
        switch (o.command) {
        case Command::Search: return runSearch(o, out, err);
        case Command::Summary: return runSummary(o, out, err);
        case Command::Lists: return runLists(out);
        case Command::Update: return runUpdate(out, err);
        default: return kError;
        }
    } catch (const UsageError& e) {
        err << "dr-client: " << e.text << "\n" << "Try 'dr-client --help'.\n";
        return kError;
    } catch (const std::exception& e) {
        err << "dr-client: " << e.what() << "\n";
        return kError;
    }
}

} // namespace dr::client
