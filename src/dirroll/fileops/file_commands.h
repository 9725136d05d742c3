#pragma once
// The commands of the file list's pop-up menu on the selected row, the
// double-click, and the file utilities behind them. Each utility reports its
// own failure (one box, the same text in the log) and returns what it did.
#include <cstddef>
#include <string>

#include "dirroll/core/main_model.h"

namespace dr::roll {

// "Remove File from List": the row goes, the file stays.
void RemoveFileFromList(MainModel& m, size_t row);
// "Move File to a different Directory": folder picker, question, move, Refresh.
void MoveFileCommand(MainModel& m, size_t row);
// "Make a copy of this file": CopyFileAs, then Refresh.
void CopyFileCommand(MainModel& m, size_t row);
// "Rename File": RenameFile, then Refresh.
void RenameFileCommand(MainModel& m, size_t row);
// "Delete File from Disk" (asks nothing): the file goes to the deleted-files
// folder; the row stays while its file is still there.
void DeleteFileCommand(MainModel& m, size_t row);
// The double-click: the file opens with the desktop's opener, never as a program.
void LaunchRowFile(MainModel& m, size_t row);
// "View this Directory in Explorer": the file's folder in the file manager.
void ViewRowFolder(MainModel& m, size_t row);

// Moves name from one folder to another; an existing file of that name is
// kept in the deleted-files folder first. True when the file moved.
bool MoveFileToFolder(const std::string& name, const std::string& sourceFolder, const std::string& destFolder);
// Asks for the copy's name ("Copy of " + name) and copies within the folder.
bool CopyFileAs(const std::string& name, const std::string& folder);
// Asks for a new name and renames in the file's folder without replacing
// anything. Returns the new name, "" when nothing was renamed.
std::string RenameFile(const std::string& fullPath);
// Moves the file into the deleted-files folder; without a kept copy nothing
// is deleted. True when the file was deleted.
bool DeleteFileWithBackup(const std::string& fullPath);
// Makes the folder name in parent; returns its path ending in '/', "" on a
// failure, "[name already exists]" when something of that name is there.
std::string CreateNewDir(const std::string& parent, std::string name);

// A row's path that is not a full path (a damaged or hand-made list) is
// refused with a message; true when the path can be acted on.
bool RequireFullPath(const std::string& path);

} // namespace dr::roll
