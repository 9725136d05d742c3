// The calendar arithmetic every date in the lists rests on: leap years,
// month ends, day numbers, weekdays and local time, by literals and swept
// against the C library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"

using dr::DateTime;

namespace {

// Puts a time zone in place for one scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

// Central Europe by rule, so no time zone files are needed: summer time from
// the last Sunday of March 02:00 to the last Sunday of October 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

std::string text(const DateTime& d) {
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return b;
}

TEST(Calendar, LeapYearsAndMonthEnds) {
    struct LeapCase {
        int year;
        bool leap;
    } leaps[] = {{1600, true}, {1700, false}, {1900, false}, {2000, true}, {2023, false}, {2024, true},
                 {2026, false}, {2028, true}, {2100, false}, {2400, true}, {1, false}, {4, true}};
    for (const LeapCase& c : leaps) EXPECT_EQ(dr::isLeapYear(c.year), c.leap) << c.year;

    const int days2026[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(dr::daysInMonth(2026, m), days2026[m - 1]) << m;
    EXPECT_EQ(dr::daysInMonth(2024, 2), 29);
    EXPECT_EQ(dr::daysInMonth(2100, 2), 28);
    EXPECT_EQ(dr::daysInMonth(2000, 2), 29);
    EXPECT_EQ(dr::daysInMonth(2026, 0), 0);
    EXPECT_EQ(dr::daysInMonth(2026, 13), 0);
}

TEST(Calendar, ValidDatesAndTimes) {
    EXPECT_TRUE((DateTime{2024, 2, 29, 0, 0, 0}.valid()));
    EXPECT_TRUE((DateTime{2026, 12, 31, 23, 59, 59}.valid()));
    EXPECT_TRUE((DateTime{1, 1, 1, 0, 0, 0}.valid()));
    EXPECT_TRUE((DateTime{9999, 12, 31, 0, 0, 0}.valid()));
    for (const DateTime& d : {DateTime{2026, 2, 29, 0, 0, 0}, DateTime{2100, 2, 29, 0, 0, 0},
                              DateTime{2026, 4, 31, 0, 0, 0}, DateTime{2026, 13, 1, 0, 0, 0},
                              DateTime{2026, 0, 1, 0, 0, 0}, DateTime{2026, 1, 0, 0, 0, 0},
                              DateTime{2026, 1, 1, 24, 0, 0}, DateTime{2026, 1, 1, 0, 60, 0},
                              DateTime{2026, 1, 1, 0, 0, 60}, DateTime{0, 1, 1, 0, 0, 0},
                              DateTime{10000, 1, 1, 0, 0, 0}, DateTime{2026, 1, 1, -1, 0, 0}})
        EXPECT_FALSE(d.valid()) << text(d);
}

TEST(Calendar, DayNumbersAndWeekdays) {
    struct Case {
        DateTime date;
        int64_t day;
        int weekday; // 0 = Sunday
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0}, 0, 4},           {{1969, 12, 31, 0, 0, 0}, -1, 3},
        {{2000, 3, 1, 0, 0, 0}, 11017, 3},       {{2024, 2, 29, 0, 0, 0}, 19782, 4},
        {{2026, 12, 11, 0, 0, 0}, 20798, 5},     {{1600, 1, 1, 0, 0, 0}, -135140, 6},
        {{1, 1, 1, 0, 0, 0}, -719162, 1},        {{9999, 12, 31, 0, 0, 0}, 2932896, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.date.dayNumber(), c.day) << text(c.date);
        EXPECT_EQ(DateTime::fromDayNumber(c.day), c.date) << c.day;
        EXPECT_EQ(c.date.dayOfWeek(), c.weekday) << text(c.date);
    }
}

TEST(Calendar, DayNumbersAgreeWithTheCLibraryOverEightCenturies) {
    // Every day from 1600 to 2400, against timegm and gmtime_r.
    const int64_t first = -135140, last = DateTime{2400, 12, 31, 0, 0, 0}.dayNumber();
    ASSERT_EQ(last, 157419);
    int failures = 0;
    for (int64_t z = first; z <= last && failures < 10; ++z) {
        const std::time_t t = static_cast<std::time_t>(z) * 86400;
        std::tm tm{};
        ASSERT_NE(::gmtime_r(&t, &tm), nullptr);
        const DateTime want{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0};
        const DateTime got = DateTime::fromDayNumber(z);
        if (got != want || want.dayNumber() != z || got.dayOfWeek() != tm.tm_wday ||
            dr::daysInMonth(want.year, want.month) < want.day || !got.valid()) {
            ADD_FAILURE() << "day " << z << ": " << text(got) << " but the C library says " << text(want)
                          << " weekday " << tm.tm_wday;
            ++failures;
        }
        std::tm back = tm;
        EXPECT_EQ(::timegm(&back), t);
    }
    // The month length is the day before the first of the next month.
    for (int y = 1600; y <= 2400; ++y)
        for (int m = 1; m <= 12; ++m) {
            std::tm tm{};
            tm.tm_year = (m == 12 ? y + 1 : y) - 1900;
            tm.tm_mon = m == 12 ? 0 : m;
            tm.tm_mday = 0; // normalised to the last day of month m
            ::timegm(&tm);
            ASSERT_EQ(dr::daysInMonth(y, m), tm.tm_mday) << y << "-" << m;
        }
}

TEST(Calendar, AddingDaysCrossesMonthsYearsAndLeapDays) {
    struct Case {
        DateTime from;
        int64_t days;
        DateTime to;
    } cases[] = {
        {{2026, 12, 11, 10, 30, 0}, -7, {2026, 12, 4, 10, 30, 0}},
        {{2026, 12, 11, 10, 30, 0}, -14, {2026, 11, 27, 10, 30, 0}},
        {{2026, 12, 11, 10, 30, 0}, -31, {2026, 11, 10, 10, 30, 0}},
        {{2026, 12, 11, 10, 30, 0}, -364, {2025, 12, 12, 10, 30, 0}},
        {{2026, 12, 11, 10, 30, 0}, -365, {2025, 12, 11, 10, 30, 0}},
        {{2027, 1, 5, 8, 0, 0}, -7, {2026, 12, 29, 8, 0, 0}},
        {{2026, 12, 31, 23, 59, 59}, 1, {2027, 1, 1, 23, 59, 59}},
        {{2024, 3, 1, 0, 0, 0}, -1, {2024, 2, 29, 0, 0, 0}},
        {{2023, 3, 1, 0, 0, 0}, -1, {2023, 2, 28, 0, 0, 0}},
        {{2028, 2, 28, 12, 0, 0}, 1, {2028, 2, 29, 12, 0, 0}},
        {{2028, 3, 1, 0, 0, 0}, -365, {2027, 3, 2, 0, 0, 0}},
        {{2100, 2, 28, 0, 0, 0}, 1, {2100, 3, 1, 0, 0, 0}},
        {{2000, 2, 28, 0, 0, 0}, 1, {2000, 2, 29, 0, 0, 0}},
        {{2026, 1, 31, 0, 0, 0}, 29, {2026, 3, 1, 0, 0, 0}},
        {{1970, 1, 1, 0, 0, 0}, -1, {1969, 12, 31, 0, 0, 0}},
        {{2026, 6, 15, 1, 2, 3}, 0, {2026, 6, 15, 1, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.from.addDays(c.days)), text(c.to)) << text(c.from) << " " << c.days;
}

TEST(Calendar, SecondsCarryIntoDaysBothWays) {
    EXPECT_EQ((DateTime{2026, 12, 31, 23, 59, 58}.addSeconds(5)), (DateTime{2027, 1, 1, 0, 0, 3}));
    EXPECT_EQ((DateTime{2024, 3, 1, 0, 0, 0}.addSeconds(-1)), (DateTime{2024, 2, 29, 23, 59, 59}));
    EXPECT_EQ((DateTime{1970, 1, 1, 0, 0, 0}.addSeconds(-1)), (DateTime{1969, 12, 31, 23, 59, 59}));
    EXPECT_EQ((DateTime{2026, 12, 11, 10, 30, 0}.civilSeconds()), 1796985000);
    EXPECT_EQ((DateTime{1969, 12, 31, 23, 59, 59}.civilSeconds()), -1);
    EXPECT_EQ(DateTime::fromCivilSeconds(951868800), (DateTime{2000, 3, 1, 0, 0, 0}));
    EXPECT_EQ(DateTime::fromCivilSeconds(-86401), (DateTime{1969, 12, 30, 23, 59, 59}));
    EXPECT_EQ((DateTime{2026, 12, 11, 10, 30, 0}.toTimeT(false)), 1796985000);
    EXPECT_EQ(DateTime::fromTimeT(1796985000, false), (DateTime{2026, 12, 11, 10, 30, 0}));
}

TEST(LocalTime, AcrossTheSummerTimeChanges) {
    ScopedTimeZone tz(kCentralEurope);
    struct Case {
        std::time_t utc;
        DateTime local;
    } cases[] = {
        {1774745999, {2026, 3, 29, 1, 59, 59}},  // 00:59:59 UTC, the last second of winter time
        {1774746000, {2026, 3, 29, 3, 0, 0}},    // the clock jumps from 02:00 to 03:00
        {1792889999 - 3600, {2026, 10, 25, 1, 59, 59}}, // an hour before summer time ends
        {1792893600, {2026, 10, 25, 3, 0, 0}},          // an hour after
        {1796985000, {2026, 12, 11, 11, 30, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(DateTime::fromTimeT(c.utc, true)), text(c.local)) << c.utc;
        EXPECT_EQ(c.local.toTimeT(true), c.utc) << text(c.local);
    }
    // 02:00 to 03:00 on 25 October comes twice; either is that local time.
    EXPECT_EQ(DateTime::fromTimeT(1792889999, true), (DateTime{2026, 10, 25, 2, 59, 59}));
    EXPECT_EQ(DateTime::fromTimeT(1792890000, true), (DateTime{2026, 10, 25, 2, 0, 0}));
    const DateTime twice{2026, 10, 25, 2, 30, 0};
    const std::time_t t = twice.toTimeT(true);
    EXPECT_TRUE(t == 1792888200 || t == 1792891800) << t;
    EXPECT_EQ(DateTime::fromTimeT(1792891800, true), twice);
    EXPECT_EQ(DateTime::fromTimeT(1792888200, true), twice);
}

TEST(LocalTime, AgreesWithTheCLibraryEveryHourForYears) {
    ScopedTimeZone tz(kCentralEurope);
    // Every hour (and a minute past) from 2020 to 2031.
    const std::time_t from = 1577836800, to = 1956528000;
    int failures = 0;
    for (std::time_t t = from; t < to && failures < 10; t += 3600) {
        for (std::time_t s : {t, t + 61}) {
            std::tm tm{};
            ::localtime_r(&s, &tm);
            const DateTime want{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
            const DateTime got = DateTime::fromTimeT(s, true);
            // Only the hour that comes twice in autumn may map back to its twin.
            const std::time_t back = got.toTimeT(true);
            if (got != want || (back != s && back != s - 3600 && back != s + 3600)) {
                ADD_FAILURE() << s << ": " << text(got) << " vs " << text(want) << ", back " << back;
                ++failures;
            }
            if (back != s) {
                EXPECT_EQ(got.month, 10) << s;
                EXPECT_EQ(got.hour, 2) << s;
            }
        }
    }
}

// The scan's per-day conversion must read every time exactly as the C
// library does: on the days the clocks change (whole and half hours, north
// and south), far from 1970 both ways, and after the zone itself changes.
TEST(LocalTime, ThePerDayConversionReadsEveryTimeAsTheCLibrary) {
    const char* zones[] = {kCentralEurope, "UTC0", "NST3:30NDT,M3.2.0,M11.1.0",
                           "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "<-03>3"};
    // Every 7 minutes and 13 seconds over two years, then single times.
    std::vector<std::time_t> times;
    for (std::time_t t = 1767225600; t < 1767225600 + 2 * 366 * 86400; t += 433) times.push_back(t);
    for (std::time_t t : {std::time_t(0), std::time_t(-1), std::time_t(-86400), std::time_t(-2208988800),
                          std::time_t(4102444800), std::time_t(253402300799), std::time_t(1774745999),
                          std::time_t(1774746000), std::time_t(1792889999), std::time_t(1792890000)})
        times.push_back(t);
    for (const char* zone : zones) {
        ScopedTimeZone tz(zone);
        dr::LocalTimes local;
        int failures = 0;
        for (int pass = 0; pass < 2; ++pass) // the second from the days already met
            for (std::time_t t : times) {
                const DateTime want = DateTime::fromTimeT(t, true), got = local.of(t);
                if (got != want && ++failures <= 5) ADD_FAILURE() << zone << " " << t << ": " << text(got) << " vs " << text(want);
            }
    }
}

} // namespace
