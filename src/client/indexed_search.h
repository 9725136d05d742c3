#pragma once
// The search through the index beside a list (common/list_index.h): the lines
// of the candidate blocks, in list order and numbered as in the list, for the
// search to check with its own rule. Used only when the index belongs to the
// list and the words give it something to narrow by; otherwise the caller
// reads the whole list, as without an index.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dr::client {

struct IndexedPass {
    // The list's first line, before any line.
    std::function<void(std::string_view)> header;
    // Each line of a candidate block with its record number (from 1); false stops.
    std::function<bool(std::string_view, int64_t)> line;
    // After the pass: the list's record count, and whether line() stopped it.
    int64_t totalRecords = 0;
    bool stopped = false;
    // Set when the pass failed after handing on the header and the lines of
    // some blocks (damage found in a part of the index read late): those
    // were every candidate before the damage, in list order.
    bool partial = false;
};

// Runs the pass for the search's words (as SearchWords gives them). False
// when the index cannot serve: none, stale, damaged, no word of three bytes
// or more, or the list unreadable; having called nothing unless `partial`.
bool RunIndexedPass(const std::string& listPath, const std::vector<std::string>& words, IndexedPass& pass);

// Whether the list has an index that belongs to it.
bool HasUsableIndex(const std::string& listPath);

// Whether a search for this text on this list goes through its index: the
// window's search as you type refreshes only then.
bool IndexServesSearch(const std::string& listPath, const std::string& searchText);

} // namespace dr::client
