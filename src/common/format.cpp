/*
 * Formats numbers and dates from pattern strings, and supplies substring, trimming, number-parsing
 * and ASCII case-insensitive helpers. For numbers, parseNumberPattern takes the pattern apart and
 * the value becomes strings of whole and fraction digits. roundDigits then rounds those digits in
 * decimal and render assembles them with sign, grouping and the literal prefix and suffix. For
 * dates, tokenizeDate splits the pattern into tokens, cachedTokens keeps a few per thread, and
 * formatDate renders each token from a DateTime. Val reads a lenient numeric prefix, while
 * parseNumber and the parseInt functions accept a whole string only when it fits a strict grammar.
 */
#include "common/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace dr {

namespace {

// These handle ASCII only, so bytes of other characters pass through unchanged whatever the
// locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number pattern taken apart.
struct NumberPattern {
    std::string prefix, suffix;
    // minInt counts whole-part placeholders from the first '0' on. So "#,##0" gives 1 and "00#"
    // gives 3.
    int minInt = 0;      // required whole digits
    bool grouping = false;
    bool point = false;
    // maxDec counts the placeholders after the point. minDec is the position of the last '0' among
    // them. So ".0##" gives maxDec 3 and minDec 1.
    int maxDec = 0, minDec = 0;
    // This stays false when the pattern has no '#' or '0'.
    bool placeholders = false;
};

NumberPattern parseNumberPattern(std::string_view p) {
    NumberPattern np;
    // Text before the first and after the last of '#', '0' and '.' is copied literally as prefix
    // and suffix.
    size_t first = p.find_first_of("#0.");
    if (first == std::string_view::npos) {
        np.prefix = std::string(p);
        return np;
    }
    size_t last = p.find_last_of("#0.");
    np.prefix = std::string(p.substr(0, first));
    np.suffix = std::string(p.substr(last + 1));
    bool inDec = false, seenZero = false;
    int decPos = 0;
    for (size_t i = first; i <= last; ++i) {
        char c = p[i];
        if (c == '.') {
            if (!inDec) { inDec = true; np.point = true; }
            continue;
        }
        if (c != '#' && c != '0') {
            // A comma means grouping only before the point. Its position is ignored, so grouping
            // is always by threes.
            if (c == ',' && !inDec) np.grouping = true;
            continue;
        }
        np.placeholders = true;
        if (!inDec) {
            if (c == '0') seenZero = true;
            if (seenZero) ++np.minInt;
        } else {
            ++decPos;
            ++np.maxDec;
            if (c == '0') np.minDec = decPos;
        }
    }
    return np;
}

// Rounds the decimal digits (whole part `whole`, fraction `frac`) to `dec`
// places, halves away from zero.
void roundDigits(std::string& whole, std::string& frac, int dec) {
    // When there are no more digits than dec, the fraction is padded with zeros, so "5" to 3
    // places becomes "500".
    if (static_cast<int>(frac.size()) <= dec) {
        frac.append(dec - frac.size(), '0');
        return;
    }
    // Only the first dropped digit decides the rounding. For example, whole "2", frac "96" and dec
    // 1: '6' rounds up, the '9' becomes '0' with a carry, and the whole part becomes "3", giving
    // 3.0.
    bool up = frac[dec] >= '5';
    frac.resize(dec);
    if (!up) return;
    int i = dec - 1;
    for (; i >= 0; --i) {
        if (frac[i] == '9') frac[i] = '0';
        else { ++frac[i]; break; }
    }
    if (i >= 0) return;
    int j = static_cast<int>(whole.size()) - 1;
    for (; j >= 0; --j) {
        if (whole[j] == '9') whole[j] = '0';
        else { ++whole[j]; break; }
    }
    // A carry out of all nines adds a digit, so 99.96 to one place gives "100" and "0".
    if (j < 0) whole.insert(whole.begin(), '1');
}

std::string render(bool negative, std::string whole, std::string frac, const NumberPattern& np) {
    size_t nz = whole.find_first_not_of('0');
    // Leading zeros are stripped, then padded back to minInt. With minInt 0, a zero whole part
    // prints as nothing, for example ".5".
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
    if (static_cast<int>(whole.size()) < np.minInt) whole.insert(0, np.minInt - whole.size(), '0');
    while (static_cast<int>(frac.size()) > np.minDec && frac.back() == '0') frac.pop_back();
    // The sign is decided after rounding, so -0.004 with "0.00" prints "0.00" with no minus sign.
    bool zero = whole.find_first_not_of('0') == std::string::npos && frac.find_first_not_of('0') == std::string::npos;

    std::string out;
    out.reserve(np.prefix.size() + whole.size() * 4 / 3 + frac.size() + np.suffix.size() + 2);
    if (negative && !zero) out += '-';
    out += np.prefix;
    if (np.grouping) {
        size_t n = whole.size();
        for (size_t i = 0; i < n; ++i) {
            out += whole[i];
            // left counts the digits still to come, and a comma follows each digit with a nonzero
            // multiple of three after it. So "1234567" gives "1,234,567".
            size_t left = n - 1 - i;
            if (left > 0 && left % 3 == 0) out += ',';
        }
    } else {
        out += whole;
    }
    // A pattern with a point always prints it, even with no fraction digits, so 5 with "0." gives
    // "5.".
    if (np.point) {
        out += '.';
        out += frac;
    }
    out += np.suffix;
    return out;
}

} // namespace

std::string formatInt(int64_t v, std::string_view pattern) {
    // An empty pattern gives the plain decimal form.
    if (pattern.empty()) return std::to_string(v);
    NumberPattern np = parseNumberPattern(pattern);
    // A pattern without placeholders or a point returns its literal text and drops the number.
    if (!np.placeholders && !np.point) return np.prefix;
    bool neg = v < 0;
    // The magnitude is negated as unsigned so that the most negative int64_t still has a
    // representable magnitude.
    uint64_t mag = neg ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string whole = std::to_string(mag);
    // The fraction starts as maxDec zeros, and render trims them down to minDec.
    return render(neg, std::move(whole), std::string(np.maxDec, '0'), np);
}

std::string formatDouble(double v, std::string_view pattern) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
    if (pattern.empty()) {
        char buf[40];
        // %.15g avoids the noise digits of a full binary expansion. A locale that writes a decimal
        // comma is turned back to a point.
        std::snprintf(buf, sizeof buf, "%.15g", v);
        std::string r(buf);
        for (char& c : r)
            if (c == ',') c = '.'; // a locale's decimal comma
        return r;
    }
    NumberPattern np = parseNumberPattern(pattern);
    if (!np.placeholders && !np.point) return np.prefix;
    // 15 significant digits: what a double reliably holds.
    char buf[40];
    // This gives one digit, a point, 14 digits and an exponent. For example, 1234.5 becomes
    // "1.23450000000000e+03", so digits is "123450000000000" and exp is 3.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    std::string_view s(buf);
    size_t e = s.find('e');
    std::string digits;
    digits.reserve(16);
    for (size_t i = 0; i < e; ++i)
        if (isDigit(s[i])) digits += s[i];
    int exp = 0;
    // The '+' of the exponent is skipped because std::from_chars does not accept a leading plus
    // sign.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exp);
    // Decimal point after digit number exp + 1.
    std::string whole, frac;
    // With exp 3, pointAt is 4, giving whole "1234" and frac "50000000000". For 0.00123, exp is -3
    // and pointAt is -2, giving whole "0" and frac "00123000…".
    int pointAt = exp + 1;
    if (pointAt <= 0) {
        whole = "0";
        frac = std::string(-pointAt, '0') + digits;
    } else if (pointAt >= static_cast<int>(digits.size())) {
        // Values with more than 15 whole digits are padded with zeros, because digits past the
        // 15th are not kept.
        whole = digits + std::string(pointAt - digits.size(), '0');
    } else {
        whole = digits.substr(0, pointAt);
        frac = digits.substr(pointAt);
    }
    roundDigits(whole, frac, np.maxDec);
    return render(v < 0, std::move(whole), std::move(frac), np);
}

// ---- Dates ------------------------------------------------------------------

static const char* const kMonthAbbrev[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static const char* const kMonthName[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
static const char* const kDayAbbrev[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char* const kDayName[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Out-of-range numbers give "" instead of indexing past the arrays. Weekdays count 0 for Sunday to
// 6 for Saturday.
const char* monthAbbrev(int m) { return (m >= 1 && m <= 12) ? kMonthAbbrev[m - 1] : ""; }
const char* monthName(int m) { return (m >= 1 && m <= 12) ? kMonthName[m - 1] : ""; }
const char* weekdayAbbrev(int d) { return (d >= 0 && d <= 6) ? kDayAbbrev[d] : ""; }
const char* weekdayName(int d) { return (d >= 0 && d <= 6) ? kDayName[d] : ""; }

namespace {

enum class Tok { Literal, Year, Month, Day, Hour, Minute, Second, AmPm, Weekday, Quarter };

struct DateToken {
    Tok kind;
    char letter;     // lower-case pattern letter ('m' for minutes from "n" too)
    size_t len;      // run length
    std::string text; // literal text, or the AM/PM pattern as written
};

std::vector<DateToken> tokenizeDate(std::string_view p) {
    std::vector<DateToken> toks;
    auto lit = [&](std::string_view t) {
        // Adjacent literal pieces merge into one token.
        if (!toks.empty() && toks.back().kind == Tok::Literal) toks.back().text += t;
        else toks.push_back({Tok::Literal, 0, 0, std::string(t)});
    };
    size_t i = 0;
    while (i < p.size()) {
        char c = p[i];
        char lc = lower(c);
        if (c == '"') {
            size_t end = p.find('"', i + 1);
            // A quote with no closing quote makes the rest of the pattern literal.
            if (end == std::string_view::npos) end = p.size();
            lit(p.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == '\\') {
            // A backslash makes the next character literal. A trailing backslash is dropped.
            if (i + 1 < p.size()) lit(p.substr(i + 1, 1));
            i += 2;
            continue;
        }
        if (lc == 'a') {
            // "am/pm" and "a/p" are matched in any case. The text keeps the case as written, and
            // the output copies that case.
            if (p.size() - i >= 5 && iequals(p.substr(i, 5), "am/pm")) {
                toks.push_back({Tok::AmPm, 'a', 5, std::string(p.substr(i, 5))});
                i += 5;
                continue;
            }
            if (p.size() - i >= 3 && iequals(p.substr(i, 3), "a/p")) {
                toks.push_back({Tok::AmPm, 'a', 3, std::string(p.substr(i, 3))});
                i += 3;
                continue;
            }
            // An 'a' that starts neither form is literal.
            lit(p.substr(i, 1));
            ++i;
            continue;
        }
        if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 'n' || lc == 's' || lc == 'w' || lc == 'q') {
            size_t j = i;
            while (j < p.size() && lower(p[j]) == lc) ++j;
            size_t len = j - i;
            Tok k = lc == 'y' ? Tok::Year : lc == 'm' ? Tok::Month : lc == 'd' ? Tok::Day
                  : lc == 'h' ? Tok::Hour : lc == 'n' ? Tok::Minute : lc == 's' ? Tok::Second
                  : lc == 'w' ? Tok::Weekday : Tok::Quarter;
            toks.push_back({k, lc, len, {}});
            i = j;
            continue;
        }
        lit(p.substr(i, 1));
        ++i;
    }
    // "m" and "mm" right after an hour or right before seconds are minutes.
    for (size_t t = 0; t < toks.size(); ++t) {
        // Runs of three or more m's stay month names. Literals are skipped when looking for a
        // neighbour, so the "mm" in "h:mm" and in "mm:ss" both become minutes.
        if (toks[t].kind != Tok::Month || toks[t].len > 2) continue;
        bool afterHour = false, beforeSecond = false;
        for (size_t b = t; b-- > 0;) {
            if (toks[b].kind == Tok::Literal) continue;
            afterHour = toks[b].kind == Tok::Hour;
            break;
        }
        for (size_t a = t + 1; a < toks.size(); ++a) {
            if (toks[a].kind == Tok::Literal) continue;
            beforeSecond = toks[a].kind == Tok::Second;
            break;
        }
        if (afterHour || beforeSecond) toks[t].kind = Tok::Minute;
    }
    return toks;
}

// v zero-padded to width digits (every row formats several of these).
void appendNum(std::string& out, int v, size_t width) {
    if (v < 0) {
        out += '-';
        v = -v;
    }
    char buf[16];
    size_t n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < sizeof buf);
    for (size_t i = n; i < width; ++i) out += '0';
    while (n > 0) out += buf[--n];
}

// Lists format every row with the same few patterns: keep their tokens.
const std::vector<DateToken>& cachedTokens(std::string_view pattern) {
    // Four slots per thread need no locking. A returned reference stays valid only until a later
    // call on the same thread replaces that slot.
    struct Slot {
        std::string pattern;
        std::vector<DateToken> toks;
        bool used = false;
    };
    thread_local Slot slots[4];
    thread_local unsigned next = 0;
    for (auto& s : slots)
        if (s.used && s.pattern == pattern) return s.toks;
    // Slots are replaced in turn, so the slot filled earliest goes first.
    Slot& s = slots[next++ % 4];
    s.pattern.assign(pattern);
    s.toks = tokenizeDate(pattern);
    s.used = true;
    return s.toks;
}

} // namespace

std::string formatDate(const DateTime& t, std::string_view pattern) {
    const std::vector<DateToken>& toks = cachedTokens(pattern);
    bool twelve = false;
    // One AM/PM token anywhere switches every hour in the pattern to 12-hour form, including hours
    // before it.
    for (const auto& k : toks)
        if (k.kind == Tok::AmPm) twelve = true;
    std::string out;
    out.reserve(pattern.size() + 16);
    int dow = t.dayOfWeek();
    for (const auto& k : toks) {
        switch (k.kind) {
        case Tok::Literal: out += k.text; break;
        case Tok::Year:
            // "yyyy" gives four digits, "yy" two, "y" the day of the year, and "yyy" two digits
            // followed by the day of the year. Adding 100 before the modulo keeps years before 0
            // from printing a negative value.
            if (k.len >= 4) appendNum(out, t.year, 4);
            else {
                if (k.len >= 2) appendNum(out, ((t.year % 100) + 100) % 100, 2);
                if (k.len != 2) {
                    // January 1 is day 1, so February 1 gives 32.
                    int64_t doy = t.dayNumber() - DateTime{t.year, 1, 1, 0, 0, 0}.dayNumber() + 1;
                    appendNum(out, static_cast<int>(doy), 1);
                }
            }
            break;
        case Tok::Month:
            if (k.len >= 4) out += monthName(t.month);
            else if (k.len == 3) out += monthAbbrev(t.month);
            else appendNum(out, t.month, k.len);
            break;
        case Tok::Day:
            // "dddd" and "ddd" give weekday names. "d" and "dd" give the day of the month.
            if (k.len >= 4) out += weekdayName(dow);
            else if (k.len == 3) out += weekdayAbbrev(dow);
            else appendNum(out, t.day, k.len);
            break;
        case Tok::Hour: {
            int h = t.hour;
            // In 12-hour form, hour 0 shows as 12 and hour 13 shows as 1.
            if (twelve) { h %= 12; if (h == 0) h = 12; }
            appendNum(out, h, k.len >= 2 ? 2 : 1);
            break;
        }
        case Tok::Minute: appendNum(out, t.minute, k.len >= 2 ? 2 : 1); break;
        case Tok::Second: appendNum(out, t.second, k.len >= 2 ? 2 : 1); break;
        case Tok::Weekday:
            if (k.len >= 2) {
                int64_t jan1 = DateTime{t.year, 1, 1, 0, 0, 0}.dayNumber();
                int jan1dow = DateTime{t.year, 1, 1, 0, 0, 0}.dayOfWeek();
                // Weeks count from the one containing January 1. If January 1 is a Saturday (dow
                // 6), January 2 gives (1 + 6) / 7 + 1, which is 2.
                appendNum(out, static_cast<int>((t.dayNumber() - jan1 + jan1dow) / 7 + 1), 1);
            } else {
                // Sunday is 1 and Saturday is 7.
                appendNum(out, dow + 1, 1);
            }
            break;
        // Months 1-3 give 1 and months 10-12 give (10 + 2) / 3, which is 4.
        case Tok::Quarter: appendNum(out, (t.month + 2) / 3, 1); break;
        case Tok::AmPm: {
            bool pm = t.hour >= 12;
            if (k.len == 5) {
                std::string_view s = k.text;
                // For "AM/PM", the characters at 0..1 or 3..4 are used. For "a/p", the character
                // at 0 or 2 is used.
                out += pm ? s.substr(3, 2) : s.substr(0, 2);
            } else {
                out += pm ? k.text[2] : k.text[0];
            }
            break;
        }
        }
    }
    return out;
}

// ---- Substrings -----------------------------------------------------------------

std::string Left(std::string_view s, int64_t n) {
    if (n <= 0) return {};
    return std::string(s.substr(0, static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size())))));
}

std::string Right(std::string_view s, int64_t n) {
    if (n <= 0) return {};
    size_t k = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(s.size())));
    return std::string(s.substr(s.size() - k));
}

// start counts from 1 and a value below 1 counts as 1. A negative len takes the rest of the
// string.
std::string Mid(std::string_view s, int64_t start, int64_t len) {
    if (start < 1) start = 1;
    if (start > static_cast<int64_t>(s.size())) return {};
    size_t from = static_cast<size_t>(start - 1);
    if (len < 0) return std::string(s.substr(from));
    return std::string(s.substr(from, static_cast<size_t>(len)));
}

int64_t InStr(std::string_view hay, std::string_view needle, int64_t start) {
    if (start < 1) start = 1;
    if (hay.empty() || start > static_cast<int64_t>(hay.size())) return 0;
    // An empty needle is found at start whenever start lies within hay.
    if (needle.empty()) return start;
    size_t p = hay.find(needle, static_cast<size_t>(start - 1));
    return p == std::string_view::npos ? 0 : static_cast<int64_t>(p) + 1;
}

std::string UCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upper(c);
    return r;
}

std::string LCase(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lower(c);
    return r;
}

// LTrim, RTrim and Trim strip spaces only. TrimWhite also strips tabs, CR and LF.
std::string LTrim(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string RTrim(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::string TrimWhite(std::string_view s) {
    constexpr const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(ws) - b + 1));
}

// ---- Numbers ------------------------------------------------------------------------

double Val(std::string_view s) {
    // Blanks are skipped even between digits, so "1 2 3" reads as 123.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    // "&H" reads hexadecimal and "&O" reads octal, stopping at the first digit outside the base.
    // So "&H1F" gives 31 and "&O8" gives 0.
    if (i + 1 < s.size() && s[i] == '&' && (lower(s[i + 1]) == 'h' || lower(s[i + 1]) == 'o')) {
        int base = lower(s[i + 1]) == 'h' ? 16 : 8;
        uint64_t v = 0;
        bool any = false;
        for (i += 2; i < s.size(); ++i) {
            if (blank(s[i])) continue;
            char c = lower(s[i]);
            int d = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
            if (d >= base) break;
            v = v * base + d;
            any = true;
            // Reading stops once the value passes 2^60.
            if (v > (uint64_t(1) << 60)) break;
        }
        return any ? static_cast<double>(v) : 0.0;
    }
    // Gather the numeric prefix without blanks, then convert it.
    char buf[400];
    size_t n = 0;
    auto put = [&](char c) { if (n + 1 < sizeof buf) buf[n++] = c; };
    auto skipBlanks = [&] { while (i < s.size() && blank(s[i])) ++i; };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) { put(s[i]); ++i; }
    bool digits = false, point = false;
    for (;; ++i) {
        skipBlanks();
        if (i >= s.size()) break;
        if (isDigit(s[i])) { put(s[i]); digits = true; }
        else if (s[i] == '.' && !point) { put('.'); point = true; }
        else break;
    }
    if (!digits) return 0.0;
    // 'D' is accepted as an exponent letter like 'E', so "1D3" gives 1000.
    if (i < s.size() && (lower(s[i]) == 'e' || lower(s[i]) == 'd')) {
        size_t save = i, saveN = n;
        put('e');
        ++i;
        skipBlanks();
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) { put(s[i]); ++i; }
        bool expDigits = false;
        for (;; ++i) {
            skipBlanks();
            if (i >= s.size() || !isDigit(s[i])) break;
            put(s[i]);
            expDigits = true;
        }
        // An exponent letter without digits is rolled back, so "12e" gives 12.
        if (!expDigits) { i = save; n = saveN; }
    }
    const char* b = buf;
    // std::from_chars does not accept a leading '+', so it is skipped.
    if (*b == '+') ++b;
    double v = 0;
    auto [p, ec] = std::from_chars(b, buf + n, v);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: saturate like the hardware would.
        bool neg = *b == '-';
        bool tiny = false;
        for (size_t k = 0; k < n; ++k) if (buf[k] == 'e' && k + 1 < n && buf[k + 1] == '-') tiny = true;
        // Overflow saturates to the largest double with the sign of the text. Underflow gives 0.
        return tiny ? 0.0 : (neg ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max());
    }
    (void)p;
    // Any other conversion error gives 0.
    return ec == std::errc() ? v : 0.0;
}

int64_t ValInt(std::string_view s) {
    double v = Val(s);
    // Values are clamped to the int64_t range and the rest truncate toward zero, so 2.9 gives 2
    // and -2.9 gives -2.
    if (!(v > -9.2233720368547758e18)) return v < 0 ? std::numeric_limits<int64_t>::min() : 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(v);
}

namespace {

// The strict number grammar; fills `clean` with the text without grouping.
bool strictNumber(std::string_view s, std::string& clean) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return false;
    size_t e = s.find_last_not_of(" \t");
    s = s.substr(b, e - b + 1);
    size_t i = 0;
    clean.clear();
    if (s[i] == '+' || s[i] == '-') { if (s[i] == '-') clean += '-'; ++i; }
    bool digits = false;
    // Commas are allowed anywhere after the first digit, with no check of group size, so "1,2,3"
    // gives "123".
    while (i < s.size() && (isDigit(s[i]) || (s[i] == ',' && digits))) {
        if (s[i] != ',') { clean += s[i]; digits = true; }
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        clean += '.';
        ++i;
        while (i < s.size() && isDigit(s[i])) { clean += s[i]; digits = true; ++i; }
    }
    if (!digits) return false;
    if (i < s.size() && lower(s[i]) == 'e') {
        clean += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) { clean += s[i]; ++i; }
        bool ed = false;
        while (i < s.size() && isDigit(s[i])) { clean += s[i]; ed = true; ++i; }
        if (!ed) return false;
    }
    return i == s.size();
}

} // namespace

bool parseNumber(std::string_view s, double& out) {
    std::string clean;
    if (!strictNumber(s, clean)) return false;
    double v = 0;
    // A value out of double range makes from_chars fail, and the parse then fails too.
    auto [p, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (ec != std::errc() || p != clean.data() + clean.size()) return false;
    out = v;
    return true;
}

bool IsNumeric(std::string_view s) {
    double v;
    return parseNumber(s, v);
}

bool parseInt64(std::string_view s, int64_t& out) {
    std::string clean;
    if (!strictNumber(s, clean)) return false;
    int64_t iv = 0;
    // Plain integers are read exactly. A fraction or exponent falls through to the double path.
    auto [p, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), iv);
    if (ec == std::errc() && p == clean.data() + clean.size()) {
        out = iv;
        return true;
    }
    double v = 0;
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return false;
    // Fractions round half to even, so "2.5" gives 2, "3.5" gives 4 and "1e3" gives 1000.
    double rounded = std::nearbyint(v); // half to even in the default rounding mode
    if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18)) return false;
    out = static_cast<int64_t>(rounded);
    return true;
}

bool parseInt32(std::string_view s, int32_t& out) {
    int64_t v;
    if (!parseInt64(s, v)) return false;
    // A value that parses but lies outside int32_t fails rather than being clamped.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// ---- Case-insensitive -------------------------------------------------------------

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

int icompare(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Bytes are compared as unsigned, so non-ASCII bytes sort after ASCII. When one string is
        // a prefix of the other, the shorter sorts first.
        unsigned char x = static_cast<unsigned char>(lower(a[i])), y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

size_t ifind(std::string_view hay, std::string_view needle, size_t from) {
    // The size check comes first so that hay.size() - needle.size() cannot wrap around. A from
    // past the last possible start gives npos.
    if (needle.size() > hay.size() || from > hay.size() - needle.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    char f = lower(needle[0]);
    for (size_t i = from, last = hay.size() - needle.size(); i <= last; ++i) {
        if (lower(hay[i]) != f) continue;
        size_t k = 1;
        while (k < needle.size() && lower(hay[i + k]) == lower(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

bool icontains(std::string_view hay, std::string_view needle) { return ifind(hay, needle) != std::string_view::npos; }

bool istartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool iendsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

// On success this writes exactly 19 characters, "YYYY-MM-DD HH:MM:SS", with no terminator. It
// returns false without writing anything when the year lies outside 0..9999 or another field lies
// outside 0..99.
bool dateDigits(const DateTime& t, char* out) {
    auto fits = [](int v) { return v >= 0 && v <= 99; };
    if (t.year < 0 || t.year > 9999 || !fits(t.month) || !fits(t.day) || !fits(t.hour) || !fits(t.minute) ||
        !fits(t.second))
        return false;
    auto two = [](char* p, int v) {
        p[0] = static_cast<char>('0' + v / 10);
        p[1] = static_cast<char>('0' + v % 10);
    };
    two(out, t.year / 100);
    two(out + 2, t.year % 100);
    out[4] = '-';
    two(out + 5, t.month);
    out[7] = '-';
    two(out + 8, t.day);
    out[10] = ' ';
    two(out + 11, t.hour);
    out[13] = ':';
    two(out + 14, t.minute);
    out[16] = ':';
    two(out + 17, t.second);
    return true;
}

} // namespace dr
