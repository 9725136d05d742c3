/*
 * Date arithmetic in the Gregorian calendar on a day count where 1970-01-01 is day 0. DateTime
 * converts to and from day numbers and seconds, and addDays and addSeconds go through those
 * conversions. LocalTimes::of keeps, per day, whether the local offset holds over the whole day;
 * such days convert by adding the offset, and other days call localtime_r each time.
 */
#include "platform/datetime.h"

namespace dr {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return (m == 2 && isLeapYear(y)) ? 29 : d[m - 1];
}

bool DateTime::valid() const {
    // Second 60 is rejected.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 &&
           minute < 60 && second >= 0 && second < 60;
}

// Howard Hinnant's days_from_civil / civil_from_days.
int64_t DateTime::dayNumber() const {
    // Years start in March, so January and February count as months 10 and 11 of the year before,
    // and a leap day comes last. Tracing 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 584388 + 135080 - 719468 = 0.
    int64_t y = year - (month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DateTime DateTime::fromDayNumber(int64_t z) {
    z += 719468;
    // This rounds down for negative z, so dates before the era's start land in the right era.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return DateTime{static_cast<int>(y + (m <= 2)), m, d, 0, 0, 0};
}

int64_t DateTime::civilSeconds() const {
    return dayNumber() * 86400 + hour * 3600 + minute * 60 + second;
}

DateTime DateTime::fromCivilSeconds(int64_t s) {
    int64_t days = s / 86400, rem = s % 86400;
    // Floor division. For example, s = -1 gives days -1 and rem 86399, which is 1969-12-31
    // 23:59:59.
    if (rem < 0) { rem += 86400; --days; }
    DateTime r = fromDayNumber(days);
    r.hour = static_cast<int>(rem / 3600);
    r.minute = static_cast<int>(rem % 3600 / 60);
    r.second = static_cast<int>(rem % 60);
    return r;
}

int DateTime::dayOfWeek() const {
    const int64_t z = dayNumber();
    int64_t w = (z + 4) % 7; // 1970-01-01 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

DateTime DateTime::addDays(int64_t n) const {
    DateTime r = fromDayNumber(dayNumber() + n);
    r.hour = hour; r.minute = minute; r.second = second;
    return r;
}

DateTime DateTime::addSeconds(int64_t n) const { return fromCivilSeconds(civilSeconds() + n); }

DateTime DateTime::fromTimeT(std::time_t t, bool local) {
    std::tm tm{};
    if (local) localtime_r(&t, &tm); else gmtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

DateTime LocalTimes::of(std::time_t t) {
    constexpr int64_t kDay = 86400;
    const int64_t s = int64_t(t);
    // The bound also keeps the day number within the int32_t field of Day.
    if (s < -kDay * 5000000 || s > kDay * 5000000) return DateTime::fromTimeT(t, true); // beyond any file's
    // Rounds down, so s = -1 gives day -1, not 0.
    const int64_t number = s >= 0 ? s / kDay : -((-s + kDay - 1) / kDay);
    if (!days_) days_ = std::make_unique<Day[]>(kDays);
    // The slot is chosen by day number modulo kDays; a slot that holds another day is worked out
    // again.
    Day& d = days_[uint64_t(number) % kDays];
    if (d.number != number) {
        d.number = int32_t(number);
        d.uniform = false;
        std::tm a{}, b{};
        const std::time_t first = std::time_t(number * kDay), last = std::time_t(number * kDay + kDay - 1);
        // A day is uniform only when its first and last second agree on offset and daylight flag;
        // a day with a transition in it always uses localtime_r.
        if (localtime_r(&first, &a) && localtime_r(&last, &b) && a.tm_gmtoff == b.tm_gmtoff &&
            a.tm_isdst == b.tm_isdst) {
            d.offset = int32_t(a.tm_gmtoff);
            // Both ends must read as the offset says (a zone counting leap
            // seconds does not).
            auto reads = [&](const std::tm& tm, int64_t at) {
                return DateTime::fromCivilSeconds(at + d.offset) ==
                       DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
            };
            d.uniform = reads(a, number * kDay) && reads(b, number * kDay + kDay - 1);
        }
    }
    return d.uniform ? DateTime::fromCivilSeconds(s + d.offset) : DateTime::fromTimeT(t, true);
}

std::time_t DateTime::toTimeT(bool local) const {
    // In UTC the civil seconds are the epoch seconds, with no leap seconds counted.
    if (!local) return static_cast<std::time_t>(civilSeconds());
    std::tm tm{};
    tm.tm_year = year - 1900; tm.tm_mon = month - 1; tm.tm_mday = day;
    // A tm_isdst of -1 lets mktime decide whether daylight time applies; mktime returns -1 when it
    // cannot convert.
    tm.tm_hour = hour; tm.tm_min = minute; tm.tm_sec = second; tm.tm_isdst = -1;
    return mktime(&tm);
}

} // namespace dr
