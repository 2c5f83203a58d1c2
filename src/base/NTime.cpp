/*
 * Keeps a time as 100 ns units since 1601 and converts it to and from Unix seconds, local calendar
 * fields and text. Text output goes through one strftime helper, fed either the fixed formats or
 * the user's, which are read from the locale on first use and then kept. Those user formats are
 * made in two steps: the locale's own formats become a letter pattern and a separator, and these
 * become strftime formats. Parsing reads the fixed form back through mktime.
 */
#include "base/NTime.h"

#include "base/NNumberStr.h"
#include "base/NStrIterator.h"
#include "base/NString.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace
{
/// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochSeconds = 11644473600;
/// 3000-12-31 23:59:59 UTC: later times give the empty text.
constexpr std::int64_t kLastShownSecond = 32535215999;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr char kDefaultDateFormat[] = "%d/%m/%y";
constexpr char kDefaultTimeSeparator[] = ":";
constexpr int kFirstYear = 1601;
/// Last year whose every second still fits the unsigned 64-bit count.
constexpr int kLastYear = 30827;

// The unsigned division drops the fraction before the epoch is subtracted, so times before 1970
// round down, not toward zero: half a second before 1970 gives -1.
std::int64_t ToUnixSeconds(std::uint64_t ticks)
{
    return std::int64_t(ticks / NTime::kTicksPerSecond) - kUnixEpochSeconds;
}

bool ToLocal(std::int64_t seconds, std::tm& out)
{
    const std::time_t t = seconds;
    return localtime_r(&t, &out) != nullptr;
}

/// strftime of the local time; the empty and null cases are those the header describes.
void FormatLocal(std::uint64_t ticks, const NBaseString& format, NString& out)
{
    const std::int64_t seconds = ToUnixSeconds(ticks);
    std::tm local{};
    if (!ToLocal(seconds, local))
    {
        out.Clear();
        return;
    }
    // tm_year counts from 1900. This test must come before the one for negative seconds, which
    // would turn these times into the empty text.
    if (local.tm_year < 0)
    {
        if (!ToLocal(0, local))
        {
            out.Clear();
            return;
        }
    }
    else if (seconds < 0 || seconds > kLastShownSecond)
    {
        out.Clear();
        return;
    }
    const NString zeroTerminated(format);
    char buffer[128];
    // strftime returns 0 when the text and its terminating zero do not fit the buffer, so the
    // length, not the buffer, tells what was written.
    const std::size_t length =
        std::strftime(buffer, sizeof buffer, zeroTerminated.GetText(), &local);
    out.SetText(buffer, int(length));
}

/// Seconds since 1970 on the local calendar, as if local time were UTC.
std::int64_t ToLocalCalendarSeconds(std::uint64_t ticks)
{
    const std::int64_t seconds = ToUnixSeconds(ticks);
    std::tm local{};
    if (!ToLocal(seconds, local))
        return seconds;
    return seconds + local.tm_gmtoff;
}

bool IsLeapYear(int year)
{
    // 2000 is a leap year through the last term; 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The month is checked before DaysInMonth uses it as a table index.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12)
        return false;
    return day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59;
}

/// strftime reads '%' as a field; a separator keeps it literal.
std::string EscapePercent(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    return escaped;
}

/// Length of the flags, width and E/O modifiers after a '%' of a locale format.
std::size_t SkipConversionModifiers(const char* field)
{
    std::size_t n = 0;
    // strchr also finds the zero that ends its set, so the end of the text must be tested first or
    // the scan would run past it.
    while (field[n] != '\0' &&
           (std::strchr("_-0^#EO", field[n]) != nullptr || (field[n] >= '0' && field[n] <= '9')))
        ++n;
    return n;
}

// Finished strftime formats, with any '%' in a separator already doubled.
struct UserFormats
{
    NString date;
    NString time;
    NString timeWithSeconds;
};

UserFormats ReadUserFormats()
{
    NString pattern;
    NString separator(kDefaultTimeSeparator);
    // The environment's LC_TIME, whether or not the program has called setlocale.
    const locale_t locale = newlocale(LC_TIME_MASK, "", locale_t(0));
    // When the locale cannot be had, the pattern stays empty and the separator is ":", which gives
    // the default formats.
    if (locale != locale_t(0))
    {
        pattern = NTime::DatePatternFromLocale(nl_langinfo_l(D_FMT, locale));
        separator = NTime::TimeSeparatorFromLocale(nl_langinfo_l(T_FMT, locale));
        // The strings from nl_langinfo_l belong to the locale, so it is freed only after both have
        // been converted.
        freelocale(locale);
    }
    // Only the time separator is escaped here; MakeDateFormat escapes the one it finds in the
    // pattern.
    const std::string escaped = EscapePercent(separator.GetText());
    const std::string time = "%H" + escaped + "%M";
    UserFormats formats;
    formats.date = NTime::MakeDateFormat(pattern);
    formats.time = time.c_str();
    formats.timeWithSeconds = (time + escaped + "%S").c_str();
    return formats;
}

const UserFormats& GetUserFormats()
{
    // Read once: later changes of the environment are not followed during the run.
    static const UserFormats formats = ReadUserFormats();
    return formats;
}
} // namespace

NTime::NTime()
{
    SetNow();
}

NTime NTime::MakeNull()
{
    return NTime(kUnixEpochTicks);
}

NTime NTime::FromUnixTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    // Unsigned arithmetic: out-of-range input wraps instead of overflowing.
    const std::uint64_t since1601 = std::uint64_t(seconds) + std::uint64_t(kUnixEpochSeconds);
    // Second 0 gives 11644473600 * 10000000, which is kUnixEpochTicks.
    return NTime(since1601 * std::uint64_t(kTicksPerSecond) + std::uint64_t(nanoseconds / 100));
}

void NTime::SetNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    *this = FromUnixTime(now.tv_sec, now.tv_nsec);
}

void NTime::SetNull()
{
    m_ticks = kUnixEpochTicks;
}

void NTime::Add(std::int64_t count)
{
    // A negative count becomes its value modulo 2^64, so the unsigned addition subtracts it.
    m_ticks += std::uint64_t(count);
}

void NTime::EnsureBefore(const NTime& other)
{
    if (m_ticks >= other.m_ticks)
        m_ticks = other.m_ticks - 1;
}

void NTime::EnsureAfter(const NTime& other)
{
    if (m_ticks <= other.m_ticks)
        m_ticks = other.m_ticks + 1;
}

void NTime::Touch(NTime& earlier)
{
    // The present time is set first because the other time is measured against it; if both are
    // equal, the other one moves back one unit.
    SetNow();
    earlier.EnsureBefore(*this);
}

double NTime::SecondsBetween(const NTime& a, const NTime& b)
{
    return double(a - b) / double(kTicksPerSecond);
}

std::int64_t NTime::DaysUntil(const NTime& other) const
{
    // Counts full 86400-second spans of local clock time, not changes of date: 23:00 to 01:00 the
    // next day is 7200 seconds and gives 0. Noon to noon gives 1 even when the clocks change in
    // between.
    return (ToLocalCalendarSeconds(other.m_ticks) - ToLocalCalendarSeconds(m_ticks)) /
           kSecondsPerDay;
}

void NTime::GetDateText(NString& out) const
{
    FormatLocal(m_ticks, GetUserFormats().date, out);
}

void NTime::GetTimeText(NString& out, bool seconds) const
{
    const UserFormats& formats = GetUserFormats();
    FormatLocal(m_ticks, seconds ? formats.timeWithSeconds : formats.time, out);
}

void NTime::GetDateTimeText(NString& out, bool seconds, const NBaseString& separator) const
{
    NString date;
    NString time;
    GetDateText(date);
    GetTimeText(time, seconds);
    out.AssignConcat(date, separator, time);
}

NStr NTime::GetFixedDateFormat()
{
    return NStr("%d/%m/%Y");
}

NStr NTime::GetFixedTimeFormat(bool seconds)
{
    return NStr(seconds ? "%H:%M:%S" : "%H:%M");
}

void NTime::GetFixedDateText(NString& out) const
{
    FormatLocal(m_ticks, GetFixedDateFormat(), out);
}

void NTime::GetFixedTimeText(NString& out, bool seconds) const
{
    FormatLocal(m_ticks, GetFixedTimeFormat(seconds), out);
}

void NTime::Format(NString& out, bool seconds, const NBaseString& separator) const
{
    NString date;
    NString time;
    GetFixedDateText(date);
    GetFixedTimeText(time, seconds);
    out.AssignConcat(date, separator, time);
}

bool NTime::Parse(const NBaseString& text, bool* secondsPresent)
{
    NStrIterator cursor(text);
    // The fields are gathered in locals, so a return for malformed text leaves the stored time as
    // it was.
    int day = 0;
    int month = 0;
    int year = 0;
    if (!cursor.ReadInt(day) || !cursor.SkipIfMatch("/") || !cursor.ReadInt(month) ||
        !cursor.SkipIfMatch("/") || !cursor.ReadInt(year))
        return false;

    int hour = 0;
    int minute = 0;
    int second = 0;
    cursor.SkipWhitespace();
    // Without an hour the time of day stays 00:00:00. Text after the last field read is not
    // examined.
    if (cursor.ReadInt(hour))
    {
        if (!cursor.SkipIfMatch(":") || !cursor.ReadInt(minute))
            return false;
        // A colon with no number after it counts as no seconds; the value is then reset, whatever
        // the failed read left in it.
        const bool withSeconds = cursor.SkipIfMatch(":") && cursor.ReadInt(second);
        if (!withSeconds)
            second = 0;
        if (secondsPresent != nullptr)
            *secondsPresent = withSeconds;
    }

    // Checked before mktime, which would accept such fields and carry them over, making 31 April
    // into 1 May.
    if (!IsValidDateTime(year, month, day, hour, minute, second))
    {
        SetNow();
        return false;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // The offset in force on that date, not today's: a summer stamp read in winter stays put.
    local.tm_isdst = -1;
    // mktime returns -1 both on failure and for the last second before 1970 UTC. Clearing errno
    // first lets it tell the two apart.
    errno = 0;
    const std::time_t t = std::mktime(&local);
    const std::int64_t since1601 = std::int64_t(t) + kUnixEpochSeconds;
    // Early on 1601-01-01 a place east of UTC is still in 1600 by UTC: midnight at one hour east
    // gives -3600, which the unsigned count cannot hold.
    if ((t == std::time_t(-1) && errno != 0) || since1601 < 0)
    {
        SetNow();
        return false;
    }
    m_ticks = std::uint64_t(since1601) * std::uint64_t(kTicksPerSecond);
    return true;
}

void NTime::FormatDuration(int seconds, NString& out)
{
    out.Clear();
    int rest = seconds;
    const int hours = rest / 3600;
    if (hours > 0)
    {
        out.Append(NNumberStr(hours, 2), NStr("h"));
        rest -= 3600 * hours;
    }
    // Minutes are written whenever hours are, even if zero: 3605 leaves a rest of 5 and gives
    // "01h00mn05s".
    if (rest >= 60 || hours > 0)
        out.Append(NNumberStr(rest / 60, 2), NStr("mn"));
    out.Append(NNumberStr(rest % 60, 2), NStr("s"));
}

NString NTime::MakeDateFormat(const NBaseString& pattern)
{
    if (pattern.IsEmpty())
        return NString(kDefaultDateFormat);
    const char* text = pattern.GetText();
    const int length = pattern.GetLength();
    // More than two year letters in the whole pattern ask for the four-digit year.
    int yearLetters = 0;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] == 'y')
            ++yearLetters;
    }
    std::string separator = "/";
    // Searching from the end makes the last character that is not y, M or d the separator for both
    // places: "dd. MM. yy" finds the blank and gives "%d %m %y".
    for (int i = length - 1; i >= 0; --i)
    {
        if (text[i] == 'y' || text[i] == 'd' || text[i] == 'M')
            continue;
        // A UTF-8 character is taken whole, never one byte of it.
        int first = i;
        while (first > 0 && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
            --first;
        separator.assign(text + first, std::size_t(i - first + 1));
        break;
    }
    separator = EscapePercent(separator);
    const std::string yearField = yearLetters > 2 ? "%Y" : "%y";
    // The first byte chooses between year first and day first; the month stands in the middle
    // either way.
    const std::string format = text[0] == 'y' ? yearField + separator + "%m" + separator + "%d"
                                              : "%d" + separator + "%m" + separator + yearField;
    return NString(format.c_str());
}

NString NTime::DatePatternFromLocale(const char* format)
{
    std::string pattern;
    for (const char* p = format; p != nullptr && *p != '\0'; ++p)
    {
        if (*p != '%')
        {
            pattern += *p;
            continue;
        }
        // Lands on the conversion letter, past any modifiers: in "%-d" it skips the '-' and stops
        // at 'd'. The loop's own step then leaves the letter.
        p += 1 + SkipConversionModifiers(p + 1);
        switch (*p)
        {
        case 'Y':
            pattern += "yyyy";
            break;
        case 'y':
            pattern += "yy";
            break;
        case 'm':
            pattern += "MM";
            break;
        case 'd':
            pattern += "dd";
            break;
        case 'e':
            pattern += "d";
            break;
        case 'D':
            pattern += "MM/dd/yy";
            break;
        case 'F':
            pattern += "yyyy-MM-dd";
            break;
        case '%':
            pattern += '%';
            break;
        // The text ended inside a field. Returning here keeps the loop from stepping past the
        // terminating zero.
        case '\0':
            return NString(pattern.c_str());
        default:
            // Names of days and months and other fields have no letter in the pattern.
            break;
        }
    }
    return NString(pattern.c_str());
}

NString NTime::TimeSeparatorFromLocale(const char* format)
{
    for (const char* p = format; p != nullptr && *p != '\0'; ++p)
    {
        if (*p != '%')
            continue;
        p += 1 + SkipConversionModifiers(p + 1);
        // These fields stand for a whole time of day, so the format itself shows no separator to
        // take.
        if (*p == 'T' || *p == 'R' || *p == 'r')
            return NString(kDefaultTimeSeparator);
        if (*p == 'H' || *p == 'I' || *p == 'k' || *p == 'l')
        {
            // The separator is everything from the hour field to the next '%', or to the end of
            // the text: "%I:%M %p" gives ":".
            const char* end = std::strchr(p + 1, '%');
            const std::size_t length =
                end != nullptr ? std::size_t(end - p - 1) : std::strlen(p + 1);
            // Fields that touch, as in "%H%M", leave nothing between them, so the default is used.
            if (length == 0)
                break;
            return NString(NStr(p + 1, int(length)));
        }
        if (*p == '\0')
            break;
    }
    return NString(kDefaultTimeSeparator);
}
