#pragma once
// A temporary program folder for the client with a fixed clock, fresh
// settings, and helpers to write settings files and saved lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client_settings.h"
#include "common/log.h"
#include "support/saved_list_record.h"
#include "support/test_env.h"

namespace drtest {

// A path as the pages write it in a link: control bytes, bytes beyond ASCII
// and "#%<>?\`{} as %XX, & as &amp;, everything else as it is.
inline std::string hrefOf(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    const std::string special = "\"#%<>?\\`{}";
    std::string out;
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '&') {
            out += "&amp;";
        } else if (c < 0x20 || c >= 0x7F || special.find(ch) != std::string::npos) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// The style block both pages carry, from "<STYLE>" to "</STYLE>".
inline const std::string kPageStyleText =
    "<STYLE>\r\n"
    "BODY {  font-size:8pt; FONT-FAMILY:Verdana;  }\r\n"
    "NORMAL {    font-size:8pt; FONT-FAMILY:Verdana;  }\r\n"
    "A:link {        font-size:8pt; COLOR: blue;TEXT-DECORATION:none}\r\n"
    "A:visited { color: #003399; font-size:8pt;TEXT-DECORATION:none }\r\n"
    "A:hover {   color:#FF3300;TEXT-DECORATION:underline}\r\n"
    "TD {    font-size:8pt; valign=top; FONT-FAMILY:Verdana;  }\r\n"
    "H1 {    font-size:220%; FONT-WEIGHT:NORMAL; padding: 10px 0px 0px 0px; margin:0px; }\r\n"
    "H2 {    font-size:160%; FONT-WEIGHT:NORMAL; margin:0px 0px 0px 0px; padding:0px; }\r\n"
    "H3 {    font-size:120%; FONT-WEIGHT:BOLD; margin:0px 0px 0px 0px; padding:1px; letter-spacing:0.05em; }\r\n"
    "H4 {    font-size:140%; FONT-WEIGHT:NORMAL; margin:0px 0px 0px 0px; padding:1px; }\r\n"
    "H5 {    font-size:7pt; FONT-FAMILY:Arial; color:#00008B ; FONT-WEIGHT:NORMAL; margin:0px 0px 0px 0px; padding: "
    "0px 0px 0px 0px; }\r\n"
    "</STYLE>\r\n";

// The words the client's tests search for. A program folder whose path held
// one would make every record under it match, so the client fixtures make
// their folders where the path holds none of them.
inline const std::vector<std::string> kSearchWords = {
    "2026", "2026-06-07", "2026.XLS", "<V2>", "A.DOC", "ABC", "ALICE", "ALPHA", "B", "BUDGET", "DOC", "KEPT",
    "LEFTOVER", "NOTES", "NOTHING-HERE", "OLD", "ONE/", "QA1", "REPORT", "X", "ZZ"};

// Fails the test when the program folder's path holds a word of the search.
inline void expectFolderFreeOfWords(const TestEnv& env, const std::string& searchText) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < searchText.size()) {
        size_t end = searchText.find(' ', at);
        if (end == std::string::npos) end = searchText.size();
        if (end > at) words.push_back(searchText.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_FALSE(holdsAnyWord(env.folder(), words))
        << "the program folder " << env.folder() << " holds a word of '" << searchText
        << "': add the word to kSearchWords";
}

class ClientFolderTest : public ::testing::Test {
protected:
    ClientFolderTest() { reset(); }
    ~ClientFolderTest() override { reset(); }

    static void reset() {
        dr::client::settings() = dr::client::ClientSettings{};
        dr::client::setServerPathDialog({});
    }

    // dr-client.ini with [general] and the given key lines.
    void writeIni(const std::string& keyLines) const { env.write("dr-client.ini", "[general]\r\n" + keyLines); }
    std::string log() const { return env.read("dr-client.log"); }
    // The file's modification time, `days` before the fixed now.
    void age(const std::string& name, int days, int hour = 9) {
        dr::DateTime t = daysBefore(env.clock.now(), days);
        t.hour = hour;
        t.minute = t.second = 0;
        setFileTime(env.path(name), t);
    }

    TestEnv env{drtest::kTestNow, "dr-client", kSearchWords};
};

// As the client logs: its library lines at level 0, into dr-client.log.
class ClientLogTest : public ClientFolderTest {
protected:
    void SetUp() override {
        dr::rt().routineLogLevel = 0;
        dr::appLog().setLogFile(env.path("dr-client.log"));
    }
};

} // namespace drtest
