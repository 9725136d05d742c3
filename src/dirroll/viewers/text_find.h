#pragma once
// Where the text pane's searches start. "Find Text..." searches from the start
// of the text; "Find Next" from the end of the current selection, so a match
// that follows the last one at once is found too. An empty search text finds
// nothing and moves nothing.
#include <cstdint>
#include <string>

namespace dr::roll {

struct TextSearch {
    std::string text; // the last text asked for; "" at start and after a cancelled prompt

    bool active() const { return !text.empty(); }
    static uint64_t firstStart() { return 0; }
    static uint64_t nextStart(uint64_t selectionStart, uint64_t selectionLength) {
        return selectionStart + selectionLength;
    }
};

} // namespace dr::roll
