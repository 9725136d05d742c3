#pragma once
// Design measures of the main window, in twips, and the helper that puts a
// control at such a place. Shared by the files that make up frmFiles only.
#include <QWidget>
#include <algorithm>
#include <cstdint>

#include "ui/common/twips.h"

namespace dr::ui::files_window {

// The top row of controls and the list below it.
constexpr int64_t kRowTop = 60, kRowHeight = 330, kGap = 60;
constexpr int64_t kListTop = kRowTop + kRowHeight + kGap;
// The side panel on the left, and the gap between it and the list.
constexpr int64_t kPanelWidth = 3000;
constexpr int64_t kPanelGap = 40;
constexpr int64_t kButtonHeight = 315;
constexpr int64_t kExcludeHeight = 1500;
// The splitter and the viewer area on the right.
constexpr int64_t kSplitterWidth = 40; // the panes start 40 to the right of the splitter
constexpr int64_t kSplitterMin = 500;
constexpr int64_t kRightMargin = 60;
constexpr int64_t kCaptionHeight = 300;
constexpr int64_t kProgressHeight = 240;
constexpr int64_t kMinWidth = 5000;

inline void place(QWidget* w, int64_t x, int64_t y, int64_t width, int64_t height) {
    w->setGeometry(toPx(x), toPx(y), std::max(0, toPx(width)), std::max(0, toPx(height)));
}

} // namespace dr::ui::files_window
