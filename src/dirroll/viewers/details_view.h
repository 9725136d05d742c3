#pragma once
// Display mode 5: the details report of a file (name, folder, size, date,
// type-specific facts and the general properties), with Chronal's history
// when that option is on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dr::roll {

// CR LF CR LF, a line of 37 dashes, three blanks and the title, the dash
// line again, CR LF CR LF.
std::string SectionHeading(std::string_view title);

// The extra-information block: the type section chosen by the extension
// (music tag, picture size, version texts; ELF facts for Linux programs and
// libraries) and the file's properties. nullopt when any part of it fails
// (a picture whose size cannot be read), so the report leaves it out.
std::optional<std::string> DescribeFileExtras(const std::string& path);

// "Application Information" of a program or library: the ELF facts of an
// ELF file, the version texts of anything else.
std::string applicationInfoText(const std::string& path);

struct DetailsOptions {
    bool withHistory = false;           // the "Include File History from Chronal" tick
    int64_t historyTimeoutMs = 30000;
};

// The whole report, lines ending with CR LF. nullopt when there is nothing to
// show: no path (the pane keeps what it had), or another file was asked for
// while the history tool ran.
std::optional<std::string> DetailsReport(const std::string& path, const DetailsOptions& opts = {});

} // namespace dr::roll
