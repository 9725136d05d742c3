/*
 * Writes a saved list of synthetic records from a seeded linear congruential generator, so the
 * same seed and count give the same file. writeSavedList writes the header line and then builds
 * each record. The folder comes from the record's index, one folder per 200 records. The
 * extension, size, name, date and owner are drawn from next, and all fields are formatted into one
 * separator-delimited CRLF line. The optional pointer receives the bytes of the records only,
 * without the header.
 */
#pragma once
// A deterministic saved list with realistic records for the list benchmarks:
// folders eight levels deep under a share, about 200 files a folder,
// names of two words with numbers, sizes from empty to gigabytes,
// owners; records of 150 to 180 bytes (about 165 on average).
#include <cstdint>
#include <cstdio>
#include <string>

#include "dirroll/core/listing.h"

namespace benchgen {

// One 64-bit multiply-add step, wrapping modulo 2^64; it returns the top 31 bits of the new state.
inline uint64_t next(uint64_t& s) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 33;
}

// Writes `records` records to path; false when the file cannot be written.
// `bytes` receives the file's size.
inline bool writeSavedList(const std::string& path, long records, uint64_t seed, uint64_t* bytes = nullptr) {
    static const char* const depts[] = {"engineering", "finance", "marketing", "operations", "research",
                                        "human-resources", "legal", "customer-support"};
    static const char* const kinds[] = {"projects", "archive", "shared-documents", "team-reports"};
    static const char* const subs[] = {"drafts", "final", "reviews", "meeting-notes", "photos", "exports",
                                       "contracts", "invoices", "presentations", "source"};
    static const char* const words[] = {"report", "budget", "photo", "invoice", "notes", "draft", "scan",
                                        "minutes", "backup", "plan", "summary", "letter", "contract", "song",
                                        "quarterly", "overview", "proposal", "schedule"};
    static const char* const exts[] = {"docx", "xlsx", "jpg", "pdf", "txt", "mp3", "png", "zip", "html", "c"};
    static const char* const upper[] = {"DOCX", "XLSX", "JPG", "PDF", "TXT", "MP3", "PNG", "ZIP", "HTML", "C"};
    static const char* const owners[] = {"alice.martin", "bob", "carol.nguyen", "dave", "eve.schmidt", ""};
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fputs(";DR formatted list of files created by Dirroller - Wed, 9/12/2026 17:14:05\r\n", f);
    uint64_t s = seed;
    uint64_t total = 0;
    char folder[256];
    char line[1024];
    for (long i = 0; i < records; ++i) {
        if (i % 200 == 0) {
            const long d = i / 200;
            // Each path part cycles at its own rate over the folder number d. d = 0 gives
            // /srv/share/engineering/projects/report-0000/2015/q1-report/drafts/drafts-00/. d = 1
            // changes the department to finance, the year to 2016, the quarter to q2 and the last
            // part to drafts-01.
            std::snprintf(folder, sizeof folder, "/srv/share/%s/%s/%s-%04ld/%ld/q%ld-%s/%s/%s-%02ld/", depts[d % 8],
                          kinds[d / 8 % 4], words[d / 32 % 18], d / 576 % 10000, 2015 + d % 11, 1 + d % 4,
                          words[d / 5 % 18], subs[d / 3 % 10], subs[d / 7 % 10], d % 97);
        }
        const int e = static_cast<int>(next(s) % 10);
        // One size in eight is under 1000 bytes and the others are below 5,000,000,000; after
        // that, one in 64 is forced to 0.
        uint64_t size = next(s) % 8 == 0 ? next(s) % 1000 : (next(s) << 8 | next(s) % 256) % 5000000000ULL;
        if (next(s) % 64 == 0) size = 0;
        const std::string sz = dr::roll::FormatSize(size, 10);
        const int n = std::snprintf(
            line, sizeof line,
            "\x1f%s_%s_%06lu_v%lu.%s\x1f%s\x1f%s\x1f%s\x1f" "20%02d-%02d-%02d %02d:%02d\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f%s\x1f\r\n",
            words[next(s) % 18], words[next(s) % 18], static_cast<unsigned long>(next(s) % 1000000),
            static_cast<unsigned long>(next(s) % 20), exts[e], folder, sz.c_str(), upper[e],
            static_cast<int>(10 + next(s) % 17), static_cast<int>(1 + next(s) % 12), static_cast<int>(1 + next(s) % 28),
            static_cast<int>(next(s) % 24), static_cast<int>(next(s) % 60), owners[next(s) % 6]);
        std::fwrite(line, 1, static_cast<size_t>(n), f);
        total += static_cast<uint64_t>(n);
    }
    if (bytes) *bytes = total;
    return std::fclose(f) == 0;
}

} // namespace benchgen
