#pragma once
// Saved file lists (.DR): a ";DR" header line, then one record a line of 14
// fields, each followed by character 31.
#include <functional>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/main_model.h"
#include "platform/datetime.h"

namespace dr::roll {

constexpr char kFieldSep = '\x1f';

// ";DR formatted list of files created by Dirroller - Wed, 9/12/2026 17:14:05"
std::string SavedListHeader(const DateTime& t);

// Writes the rows in display order through a temporary file and a rename.
// True when the whole list is in place; false leaves any old file untouched.
// `why` receives the reason of a failure.
bool SaveListViewToDATFile(const FileList& files, const std::string& path, std::string* why = nullptr);
// The same, calling beforeIndex once the list is in place and before its
// index is built from the file (a caller done with the rows frees them there).
bool SaveListViewToDATFile(const FileList& files, const std::string& path, std::string* why,
                           const std::function<void()>& beforeIndex);

enum class LoadResult { NotAList, Loaded, Partial };
// Replaces the rows of w.files with the file's records, sets the totals and the
// status bar. NotAList (nothing loaded, panels untouched) when the file is
// missing or its first line does not start with ";DR".
LoadResult LoadSavedList(MainModel& w, const std::string& path);

// The file's last-write date as "DDD, d-MMM-yy" ("Wed, 9-Dec-26"); "" when missing.
std::string LastRefreshedText(const std::string& path);

// "Save List for &Client (DAT)".
void SaveListForClient(MainModel& w);

} // namespace dr::roll
