/*
 * Builds the text of the details view: name, folder, size and date, then a block chosen by the
 * file's extension, then the general file properties and, when asked, Chronal's history.
 * DescribeFileExtras picks the type section, and applicationInfoText prefers ELF facts over
 * version texts. DetailsReport joins the parts and drops the whole report only when the history
 * run went stale.
 */
#include "dirroll/viewers/details_view.h"

#include "common/fileprop.h"
#include "common/format.h"
#include "common/runtime.h"
#include "common/text.h"
#include "common/versioninfo.h"
#include "dirroll/core/extra_info.h"
#include "dirroll/core/file_types.h"
#include "dirroll/viewers/chronal.h"
#include "dirroll/viewers/elf_info.h"
#include "platform/platform.h"

namespace dr::roll {

std::string SectionHeading(std::string_view title) {
    const std::string dashes(37, '-');
    return "\r\n\r\n" + dashes + "\r\n   " + std::string(title) + "\r\n" + dashes + "\r\n\r\n";
}

std::string applicationInfoText(const std::string& path) {
    // Any file that parses as ELF gets ELF facts, whatever its extension; other files fall back to
    // version texts.
    if (auto elf = ReadElfFacts(path)) return elfFactsText(*elf);
    return VersionInfoText(path);
}

std::optional<std::string> DescribeFileExtras(const std::string& path) {
    std::string out = "\r\n";
    // The extension is upper-cased, so "photo.Jpg" matches "JPG".
    const std::string ext = UCase(ExtensionOf(path));
    if (ext == "MP3") {
        out += SectionHeading("MP3 Information") + ReadMp3Tag(path);
    } else if (ext == "OGG") {
        out += SectionHeading("OGG Music File Information") + ReadMp3Tag(path);
    } else if (ext == "HTML" || ext == "HTM") {
        // nothing particular
    } else if (ext == "BMP" || ext == "JPG" || ext == "JPEG" || ext == "PNG" || ext == "GIF") {
        auto size = ReadPictureSize(path);
        // A picture whose size cannot be read drops the whole block, properties included, not just
        // this section.
        if (!size) return std::nullopt;
        out += SectionHeading("Picture Information") + *size;
    } else if (ext == "EXE" || ext == "DLL") {
        // isElfFile is asked only when no extension branch matched, so EXE and DLL files do not
        // reach it here.
        out += SectionHeading("Application Information") + applicationInfoText(path);
    } else if (isElfFile(path)) {
        // Linux programs and libraries have no telling extension.
        out += SectionHeading("Application Information") + applicationInfoText(path);
    }
    out += "\r\n\r\n---------- Extra File Information -------\r\n";
    clsFileProp prop;
    prop.FindFileInfo(path, false);
    out += prop.GetAllFileInfo();
    out += "\r\n\r\n";
    return out;
}

std::optional<std::string> DetailsReport(const std::string& path, const DetailsOptions& opts) {
    if (path.empty()) return std::nullopt;
    FileStat st;
    const bool known = platform().fileStat(path, st) && st.exists;
    std::string r = "  File Details\r\n\r\n";
    r += "Filename = " + ExtractFileName(path) + "\r\n";
    r += "Path     = " + ExtractFolder(path) + "\r\n";
    // A file that cannot be stat'ed still gets a report, with size "-1" and an empty date.
    r += "Filesize = " + (known ? formatInt(static_cast<int64_t>(st.size), "###,###,###,##0") : "-1") + "\r\n";
    r += "FileDate = " + (known ? formatDate(DateTime::fromTimeT(st.modified), "yyyy/mm/dd hh:mm:ss") : "") + "\r\n";
    if (auto extras = DescribeFileExtras(path)) r += *extras;
    // Only Stale drops the report; Failed keeps it, with the "Error running" text already
    // appended.
    if (opts.withHistory && AppendChronalHistory(path, r, opts.historyTimeoutMs) == HistoryEnd::Stale)
        return std::nullopt;
    return r;
}

} // namespace dr::roll
