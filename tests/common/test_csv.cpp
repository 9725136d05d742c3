/*
 * Checks appendCsvField, which appends one field to an existing row. Each row starts as x, so
 * every case also proves the earlier text is kept. A field is quoted when it holds a comma, quote,
 * CR or LF, or when CsvQuote::Always is asked, and inner quotes are doubled. With
 * CsvText::Neutralised, a field starting with =, +, -, @ or a tab gets a leading apostrophe and is
 * then always quoted. The later cases vary the length around sixteen and eight bytes so each path
 * of the field scan is reached with the special byte in different runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/csv.h"

using namespace dr;

// A worked case: =\"a\",b is neutralised to '=\"a\",b, its two inner quotes are doubled, and the
// whole is wrapped in quotes because of both the apostrophe and the comma.
TEST(CsvField, QuotesWhatWouldBreakTheRowAndMarksFormulasAsText) {
    const struct {
        std::string in;
        CsvQuote quote;
        CsvText text;
        std::string out;
    } cases[] = {
        {"plain", CsvQuote::IfNeeded, CsvText::AsIs, "plain"},
        {"1,234", CsvQuote::IfNeeded, CsvText::AsIs, "\"1,234\""},
        {"say \"hi\"", CsvQuote::IfNeeded, CsvText::AsIs, "\"say \"\"hi\"\"\""},
        {"two\r\nlines", CsvQuote::IfNeeded, CsvText::AsIs, "\"two\r\nlines\""},
        {"", CsvQuote::IfNeeded, CsvText::AsIs, ""},
        {"", CsvQuote::Always, CsvText::AsIs, "\"\""},
        {"plain", CsvQuote::Always, CsvText::AsIs, "\"plain\""},
        {"=1+1", CsvQuote::IfNeeded, CsvText::AsIs, "=1+1"},
        {"=1+1", CsvQuote::IfNeeded, CsvText::Neutralised, "\"'=1+1\""},
        {"+a", CsvQuote::Always, CsvText::Neutralised, "\"'+a\""},
        {"-2", CsvQuote::IfNeeded, CsvText::Neutralised, "\"'-2\""},
        {"@SUM(A1)", CsvQuote::IfNeeded, CsvText::Neutralised, "\"'@SUM(A1)\""},
        {"\tx", CsvQuote::IfNeeded, CsvText::Neutralised, "\"'\tx\""},
        {"=\"a\",b", CsvQuote::IfNeeded, CsvText::Neutralised, "\"'=\"\"a\"\",b\""},
        {"a=b", CsvQuote::IfNeeded, CsvText::Neutralised, "a=b"},
        // longer than the sixteen bytes looked at together: each of the four
        // bytes found inside such a run, past it and in the rest
        {"a\"b0123456789abcdef", CsvQuote::IfNeeded, CsvText::AsIs, "\"a\"\"b0123456789abcdef\""},
        // eight to fifteen bytes: found in the second half only
        {"abcdefghij,k", CsvQuote::IfNeeded, CsvText::AsIs, "\"abcdefghij,k\""},
        {"abcdefgh\"i", CsvQuote::IfNeeded, CsvText::AsIs, "\"abcdefgh\"\"i\""},
        {"abcdefghijklmno", CsvQuote::IfNeeded, CsvText::AsIs, "abcdefghijklmno"},
        // one to seven bytes, copied in pieces
        {"x", CsvQuote::IfNeeded, CsvText::AsIs, "x"},
        {"ab", CsvQuote::IfNeeded, CsvText::AsIs, "ab"},
        {"abc", CsvQuote::Always, CsvText::AsIs, "\"abc\""},
        {"abcdefg", CsvQuote::IfNeeded, CsvText::AsIs, "abcdefg"},
        {"\xc3\x9c" "ber 0123456789abcdef", CsvQuote::IfNeeded, CsvText::AsIs, "\xc3\x9c" "ber 0123456789abcdef"},
        {"/srv/share/dept 12/projects, 2019/", CsvQuote::IfNeeded, CsvText::AsIs, "\"/srv/share/dept 12/projects, 2019/\""},
        {"report 1234567 \"final\".docx", CsvQuote::IfNeeded, CsvText::AsIs, "\"report 1234567 \"\"final\"\".docx\""},
        {"0123456789abcdef\r", CsvQuote::IfNeeded, CsvText::AsIs, "\"0123456789abcdef\r\""},
        {"0123456789abcde\nf", CsvQuote::IfNeeded, CsvText::AsIs, "\"0123456789abcde\nf\""},
        {"/srv/share/dept 12/projects 2019/", CsvQuote::IfNeeded, CsvText::AsIs, "/srv/share/dept 12/projects 2019/"},
        {"\xff\xfe\x80\x81\x82\x83\x84\x85\x86", CsvQuote::IfNeeded, CsvText::AsIs, "\xff\xfe\x80\x81\x82\x83\x84\x85\x86"},
        {"\xc3\x9c" "ber", CsvQuote::IfNeeded, CsvText::Neutralised, "\xc3\x9c" "ber"},
    };
    // An empty field stays empty under IfNeeded but becomes a pair of quotes under Always. a=b is
    // left alone because only the first byte is checked for a formula start, and bytes outside the
    // special set are copied unchanged.
    for (const auto& c : cases) {
        std::string out = "x,";
        appendCsvField(out, c.in, c.quote, c.text);
        EXPECT_EQ(out, "x," + c.out) << c.in;
    }
}
