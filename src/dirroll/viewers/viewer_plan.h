#pragma once
// What the viewer area does with a file in a display mode: which pane shows
// it and how. Plain data, so the choice is tested without a display.
#include <cstdint>
#include <string>

#include "dirroll/viewers/user_file.h"

namespace dr::roll {

// Texts up to this size go into the ordinary text view; larger ones into the
// view that reads only what is on screen (the ordinary view lays out 8 MB in
// about 0.4 s of CPU, the other shows any size in a few milliseconds).
constexpr uint64_t kPlainTextBytes = 2 << 20;
// Rich-text files up to this size are shown formatted.
constexpr uint64_t kRtfBytes = 8 << 20;
// Pages above this are shown as text: laying them out takes tens of seconds.
constexpr uint64_t kPageLayoutBytes = 1 << 20;
// The most "Copy Entire File Contents" puts on the clipboard.
constexpr uint64_t kClipboardBytes = 64 << 20;

enum class Pane { None, Text, Picture, Page, Document };
enum class TextView { Plain, Lazy, Rtf };

struct ViewerPlan {
    int mode = 0;
    Pane pane = Pane::None; // None: strings and details, made into text for the text pane
    PathKind kind = PathKind::Missing;
    bool readable() const { return kind == PathKind::Regular; }
    uint64_t size = 0;
    // Text pane (modes 0 and 1, and pages above the limit).
    TextView text = TextView::Plain;
    bool fixedFont = false;
    // A page shown as text, with a note saying why.
    bool pageAsText = false;
};

// The plan for showing path in mode (0 to 6). Reads at most the first bytes
// of a regular file (to tell rich text); never opens anything else.
ViewerPlan PlanDisplay(int mode, const std::string& path);

// The note above a page shown as text.
std::string PageTooLargeNote(uint64_t size);

} // namespace dr::roll
