/*
 * Holds the main window's state as plain data and passes each change to the registered listeners.
 * The profile lists and flags are public fields: after editing them directly, a caller must call
 * changed() itself. The caption, status panels and progress value are private and change only
 * through their setters, which also forward to rt().host when one exists. UpdateFileStatus and the
 * panel-text helpers build the status texts from FileList's totals with GroupDigits.
 */
#include "dirroll/core/main_model.h"

#include <algorithm>
#include <cctype>

#include "common/runtime.h"
#include "dirroll/core/listing.h"

namespace dr::roll {

// Indexed by DateRange: entry 0 is AnyDates and entry 6 is CustomRange, so the two must keep the
// same order.
const std::array<const char*, 7> kDateRangeNames = {
    "Any Dates", "in the last Year", "in the last Month", "in the last Week",
    "in the last 3 days", "Todays files only", "Custom Date Range"};

// Compares with letter case ignored, so "abc" and "ABC" are equal. Each char is cast to unsigned
// char first, because std::tolower is undefined for negative values other than EOF.
static bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// Relies on items_ being sorted already. Only add and assign reorder it, while removeAt and clear
// keep any order they find.
void SortedList::add(const std::string& s) {
    // upper_bound returns the first entry that sorts after s, so s goes behind its equals. Adding
    // "abc" to ["ABC", "b"] gives ["ABC", "abc", "b"].
    items_.insert(std::upper_bound(items_.begin(), items_.end(), s, lessNoCase), s);
}

void SortedList::assign(const std::vector<std::string>& v) {
    items_ = v;
    // stable_sort keeps the given order among equals, which is the same after-equals rule that add
    // follows.
    std::stable_sort(items_.begin(), items_.end(), lessNoCase);
}

// status_ has four slots and slot 0 is never used, so panel numbers 1..3 index it directly.
MainModel::MainModel() {
    status_[3] = "Welcome to Homestack";
    status_[1] = "0 files";
    status_[2] = "0 bytes";
}

template <class F> void MainModel::notify(F f) {
    // Walks listeners_ in place, so a listener must not call addListener or removeListener from
    // inside a callback.
    for (ModelListener* l : listeners_) f(*l);
}

// Duplicates are not checked, so a listener added twice is called twice. removeListener drops
// every copy of it.
void MainModel::addListener(ModelListener* l) { listeners_.push_back(l); }
void MainModel::removeListener(ModelListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

std::string MainModel::profileText() const {
    // Any index outside profiles gives "", which covers the -1 of no selection.
    if (profileIndex < 0 || profileIndex >= static_cast<int>(profiles.size())) return {};
    return profiles[static_cast<size_t>(profileIndex)];
}

void MainModel::setProfiles(std::vector<std::string> names) {
    profiles = std::move(names);
    // The selection is reset because the old index could now point at a different name.
    profileIndex = -1;
    changed(SpecPart::Profiles);
}

void MainModel::setProfileIndex(int i) {
    // Any out-of-range value becomes -1, including the -1 that findProfile returns for an absent
    // name.
    profileIndex = (i >= 0 && i < static_cast<int>(profiles.size())) ? i : -1;
    changed(SpecPart::Profiles);
}

void MainModel::setProfileEnabled(bool on) {
    profileEnabled = on;
    notify([](ModelListener& l) { l.flagsChanged(); });
}

// Returns the first exact match; letter case counts.
int MainModel::findProfile(const std::string& name) const {
    for (size_t i = 0; i < profiles.size(); ++i)
        if (profiles[i] == name) return static_cast<int>(i);
    return -1;
}

void MainModel::changed(SpecPart part) {
    notify([&](ModelListener& l) { l.specChanged(part); });
}

void MainModel::setCaption(const std::string& text) {
    caption_ = text;
    // Without a host the model still keeps the caption and tells its listeners.
    if (rt().host) rt().host->setCaption(text);
    notify([](ModelListener& l) { l.captionChanged(); });
}

void MainModel::setStatus(int panel, const std::string& text) {
    // A panel outside 1..3 is ignored with no notification. The status() getter does no such
    // check.
    if (panel < 1 || panel > 3) return;
    status_[static_cast<size_t>(panel)] = text;
    if (rt().host) rt().host->setStatusPanel(panel, text);
    notify([&](ModelListener& l) { l.statusChanged(panel); });
}

void MainModel::showProgress(bool on) {
    progressVisible_ = on;
    // Hiding the bar resets the value, so the next showProgress(true) starts at 0.
    if (!on) progressValue_ = 0;
    if (rt().host) rt().host->setProgress(progressValue_, on ? 100 : 0);
    notify([](ModelListener& l) { l.progressChanged(); });
}

void MainModel::setProgress(int percent) {
    // The value is clamped: 150 becomes 100 and -5 becomes 0. The host sees it only while the bar
    // is visible, but listeners are always told.
    progressValue_ = std::clamp(percent, 0, 100);
    if (rt().host && progressVisible_) rt().host->setProgress(progressValue_, 100);
    notify([](ModelListener& l) { l.progressChanged(); });
}

// False when there is no host.
bool MainModel::halted() const { return rt().host && rt().host->halted(); }
void MainModel::setHalt(bool on) {
    if (rt().host) rt().host->setHalt(on);
}

void MainModel::setMenus(const MenuTicks& m) {
    menus = m;
    notify([](ModelListener& l) { l.flagsChanged(); });
}

std::string MainModel::excludedPathsPath() const {
    return excludedPathsFile.empty() ? rt().sideFile("ExcludedPaths.txt") : excludedPathsFile;
}

void pump(MainModel& m) {
    // New rows are published before doEvents runs, so the events that run can see them.
    m.files.publish();
    if (rt().host) rt().host->doEvents();
}

std::string FilesPanelText(int64_t files) { return GroupDigits(static_cast<uint64_t>(files)) + " files "; }
std::string BytesPanelText(uint64_t bytes) { return GroupDigits(bytes) + " bytes "; }

void UpdateFileStatus(MainModel& m) {
    Totals& t = m.files.totals;
    // t is a reference into the totals, so whatever syncOwnTexts updates there is what the panels
    // below show.
    m.files.syncOwnTexts(t);
    m.setStatus(1, GroupDigits(static_cast<uint64_t>(t.files)) + " files (" +
                       GroupDigits(static_cast<uint64_t>(t.taggedFiles), true) + " tagged files) ");
    m.setStatus(2, GroupDigits(t.bytes) + " bytes  (" + GroupDigits(t.taggedBytes, true) + " tagged bytes) ");
    // Panel 3 repeats the window caption.
    m.setStatus(3, m.caption());
}

} // namespace dr::roll
