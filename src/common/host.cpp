/*
 * Answers every Host request without a user. Each box or dialog is written as one line to the log
 * sink and, when enabled, to stderr, then answered as if the user took the default. Message boxes
 * get their default button's answer from defaultAnswer, input boxes return their default text, and
 * file and folder dialogs act as cancelled.
 */
#include "common/host.h"

#include <cstdio>

#include "common/runtime.h"

namespace dr {

Answer defaultAnswer(const MessageRequest& req) {
    static const Answer order[][3] = {
        {Answer::OK, Answer::OK, Answer::OK},
        {Answer::OK, Answer::Cancel, Answer::Cancel},
        {Answer::Abort, Answer::Retry, Answer::Ignore},
        {Answer::Yes, Answer::No, Answer::Cancel},
        {Answer::Yes, Answer::No, Answer::No},
        {Answer::Retry, Answer::Cancel, Answer::Cancel},
    };
    // A defaultButton outside 0..2 falls back to the first button. Two-button rows repeat their
    // second answer, so YesNo with defaultButton 2 gives No.
    int i = req.defaultButton < 0 || req.defaultButton > 2 ? 0 : req.defaultButton;
    return order[static_cast<int>(req.buttons)][i];
}

HeadlessHost::HeadlessHost(std::function<void(const std::string&)> logSink, bool toStderr)
    : sink_(std::move(logSink)), toStderr_(toStderr) {}

void HeadlessHost::report(const std::string& what) {
    if (sink_) sink_(what);
    if (toStderr_) std::fprintf(stderr, "%s\n", what.c_str());
}

void HeadlessHost::notice(const std::string& line) {
    if (!toStderr_) return;
    const std::string& name = rt().programName;
    // The program name and ": " go in front only when the name is not empty.
    std::fprintf(stderr, "%s%s%s\n", name.c_str(), name.empty() ? "" : ": ", line.c_str());
}

// Line breaks become blanks so each report stays one log line.
static std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

Answer HeadlessHost::messageBox(const MessageRequest& req) {
    report("MSGBOX " + (req.title.empty() ? std::string() : "[" + oneLine(req.title) + "] ") + oneLine(req.text));
    return defaultAnswer(req);
}

std::optional<std::string> HeadlessHost::inputBox(const std::string& prompt, const std::string& title,
                                                  const std::string& defaultText) {
    report("INPUTBOX [" + oneLine(title) + "] " + oneLine(prompt));
    return defaultText;
}

std::optional<std::string> HeadlessHost::openFileDialog(const FileDialogRequest& req) {
    report("OPEN DIALOG " + oneLine(req.title) + " cancelled");
    return std::nullopt;
}

std::optional<std::string> HeadlessHost::saveFileDialog(const FileDialogRequest& req) {
    report("SAVE DIALOG " + oneLine(req.title) + " cancelled");
    return std::nullopt;
}

std::optional<std::string> HeadlessHost::pickFolder(const std::string& title, const std::string&) {
    report("FOLDER DIALOG " + oneLine(title) + " cancelled");
    return std::nullopt;
}

} // namespace dr
