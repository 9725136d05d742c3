/*
 * Implements a scripted test host in which each expect call appends an answer to its own queue,
 * and the matching Host call pops answers in first-in, first-out order, so a test must queue
 * answers in the order the code under test asks for them. Message boxes also record each request
 * with the answer given. When their queue is empty they fail the test unless allowAnyBox was set,
 * and then fall back to the request's default answer. Input, file and folder dialogs fail and
 * return nullopt once their queue is empty, and scriptUsedUp checks afterwards that every queued
 * answer was consumed.
 */
#include "support/scripted_host.h"

#include <gtest/gtest.h>

namespace drtest {

void ScriptedHost::expectBox(dr::Answer answer, std::string expectText) {
    boxScript_.push_back({answer, std::move(expectText)});
}
void ScriptedHost::expectInput(std::optional<std::string> a) { inputScript_.push_back(std::move(a)); }
void ScriptedHost::expectOpenFile(std::optional<std::string> a) { openScript_.push_back(std::move(a)); }
void ScriptedHost::expectSaveFile(std::optional<std::string> a) { saveScript_.push_back(std::move(a)); }
void ScriptedHost::expectFolder(std::optional<std::string> a) { folderScript_.push_back(std::move(a)); }

std::vector<std::string> ScriptedHost::boxTexts() const {
    std::vector<std::string> r;
    for (auto& b : boxes) r.push_back(b.req.text);
    return r;
}

bool ScriptedHost::scriptUsedUp() const {
    return boxScript_.empty() && inputScript_.empty() && openScript_.empty() && saveScript_.empty() &&
           folderScript_.empty();
}

dr::Answer ScriptedHost::messageBox(const dr::MessageRequest& req) {
    // onBox runs before the script is consulted, so a handler sees the box while it is still open,
    // even when the box was not expected.
    if (onBox) onBox(req);
    dr::Answer a;
    if (!boxScript_.empty()) {
        Expected e = boxScript_.front();
        boxScript_.pop_front();
        // The scripted answer is used even when the text check fails, so later boxes stay paired
        // with their queued answers.
        if (!e.text.empty()) {
            EXPECT_NE(req.text.find(e.text), std::string::npos) << "box text: " << req.text;
        }
        a = e.answer;
    } else {
        if (!allowAny_) {
            ADD_FAILURE() << "unexpected message box [" << req.title << "] " << req.text;
        }
        a = dr::defaultAnswer(req);
    }
    // Unexpected boxes are recorded too, so boxTexts lists every box shown.
    boxes.push_back({req, a});
    return a;
}

// Shared pop for the four optional-answer queues. An empty queue fails the test and returns
// nullopt, the same value as a queued nullopt answer.
template <class Q>
static std::optional<std::string> next(Q& q, const std::string& what) {
    if (q.empty()) {
        ADD_FAILURE() << "unexpected " << what;
        return std::nullopt;
    }
    auto a = q.front();
    q.pop_front();
    return a;
}

std::optional<std::string> ScriptedHost::inputBox(const std::string& prompt, const std::string&,
                                                  const std::string&) {
    inputs.push_back(prompt);
    return next(inputScript_, "input box: " + prompt);
}

std::optional<std::string> ScriptedHost::openFileDialog(const dr::FileDialogRequest& req) {
    dialogs.push_back(req);
    return next(openScript_, "open dialog: " + req.title);
}

std::optional<std::string> ScriptedHost::saveFileDialog(const dr::FileDialogRequest& req) {
    dialogs.push_back(req);
    return next(saveScript_, "save dialog: " + req.title);
}

// Unlike the file dialogs, a folder pick is not recorded in dialogs.
std::optional<std::string> ScriptedHost::pickFolder(const std::string& title, const std::string&) {
    return next(folderScript_, "folder dialog: " + title);
}

void ScriptedHost::setStatusPanel(int index, const std::string& text) {
    // Indices outside 1..3 are dropped, so status[0] stays empty.
    if (index >= 1 && index <= 3) status[index].push_back(text);
}

void ScriptedHost::doEvents() {
    ++doEventsCount;
    if (onDoEvents) onDoEvents();
}

} // namespace drtest
