/*
 * Builds a ViewerPlan from a mode and a path. It first finds the path's kind and size through
 * KindOf and UserFile, then picks a pane for the mode. The text modes choose rich, plain or lazy
 * text by size and content. Web mode sends PNG names, PDF/DOC/DOT files and pages above
 * kPageLayoutBytes to other panes.
 */
#include "dirroll/viewers/viewer_plan.h"

#include <cctype>

#include "common/format.h"
#include "dirroll/core/file_types.h"
#include "dirroll/viewers/rtf_reader.h"

namespace dr::roll {

namespace {

TextView textViewOf(const std::string& path, uint64_t size) {
    std::string head;
    // Only 8 bytes are read, and only up to kRtfBytes. For example, a 3 MiB file that is not rich
    // text is over 2 MiB and gets Lazy.
    if (size <= kRtfBytes && ReadUserFile(path, 8, head) && LooksLikeRtf(head)) return TextView::Rtf;
    return size <= kPlainTextBytes ? TextView::Plain : TextView::Lazy;
}

} // namespace

ViewerPlan PlanDisplay(int mode, const std::string& path) {
    ViewerPlan p;
    p.mode = mode;
    p.kind = KindOf(path);
    if (p.kind == PathKind::Regular) {
        UserFile f(path);
        // A path that stat calls regular but that cannot be opened becomes Other, so readable() is
        // false and size stays 0.
        if (!f.isOpen()) p.kind = PathKind::Other; // unreadable: shown as nothing
        p.size = f.size();
    }
    switch (mode) {
    case kModeVariableText:
    case kModeFixedText:
        p.pane = Pane::Text;
        p.fixedFont = mode == kModeFixedText;
        if (p.readable()) p.text = textViewOf(path, p.size);
        break;
    case kModePicture: p.pane = Pane::Picture; break;
    case kModeWeb:
        p.pane = Pane::Page;
        // PNG files stand in the default web list; they are pictures, shown as such.
        if (path.size() >= 3) {
            // This matches any path whose last three characters are PNG in any case, with or
            // without a dot.
            std::string tail = path.substr(path.size() - 3);
            for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (tail == "PNG") p.pane = Pane::Picture;
        }
        // So do the document kinds of that list: their bytes are no page a person can read.
        if (p.pane == Pane::Page) {
            const std::string ext = UCase(ExtensionOf(path));
            if (ext == "PDF" || ext == "DOC" || ext == "DOT") p.pane = Pane::Document;
        }
        // For example, a readable 1.5 MiB page is over 1 MiB, so it becomes fixed-font text, and
        // Plain since it is within 2 MiB.
        if (p.pane == Pane::Page && p.readable() && p.size > kPageLayoutBytes) {
            p.pane = Pane::Text;
            p.pageAsText = true;
            p.fixedFont = true;
            p.text = p.size <= kPlainTextBytes ? TextView::Plain : TextView::Lazy;
        }
        break;
    case kModeOle: p.pane = Pane::Document; break;
    default: p.pane = Pane::None; break;
    }
    return p;
}

std::string PageTooLargeNote(uint64_t size) {
    return "This page (" + formatInt(static_cast<int64_t>(size), "###,###,###,##0") +
           " bytes) is too large to lay out quickly, so it is shown as text. Use \"Open in browser\" to see it as a page.";
}

} // namespace dr::roll
