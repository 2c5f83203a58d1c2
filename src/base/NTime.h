#pragma once

#include "base/NStr.h"

#include <compare>
#include <cstdint>

class NString;

/// What callers put between a date and a time: one blank.
inline constexpr char DateTimeSeparator[] = " ";

/// Date and time as an unsigned count of 100 ns units since 1601-01-01 00:00:00 UTC.
class NTime
{
public:
    static constexpr std::int64_t kTicksPerSecond = 10000000;
    /// Ticks of 1970-01-01 00:00:00 UTC, the null time.
    static constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ull;

    /// The current time.
    NTime();
    [[nodiscard]] static NTime MakeNull();
    /// Seconds and nanoseconds since 1970-01-01 00:00:00 UTC, as timespec and statx give them
    /// (nanoseconds in 0..999999999); the nanoseconds are truncated to 100 ns.
    [[nodiscard]] static NTime FromUnixTime(std::int64_t seconds, std::int64_t nanoseconds = 0);
    /// The count of 100 ns units since 1601-01-01 00:00:00 UTC.
    [[nodiscard]] std::uint64_t GetFileTime() const { return m_ticks; }
    void SetFileTime(std::uint64_t ticks) { m_ticks = ticks; }

    void SetNow();
    void SetNull();
    /// Adds count units of 100 ns; a negative count subtracts.
    void Add(std::int64_t count);
    /// When this is not earlier than other, this becomes other less one unit.
    void EnsureBefore(const NTime& other);
    /// When this is not later than other, this becomes other plus one unit.
    void EnsureAfter(const NTime& other);
    /// This becomes now, and earlier is moved before it when needed.
    void Touch(NTime& earlier);

    /// (a - b) in seconds.
    [[nodiscard]] static double SecondsBetween(const NTime& a, const NTime& b);
    /// Whole days from this to other on the local calendar, truncated toward zero.
    [[nodiscard]] std::int64_t DaysUntil(const NTime& other) const;

    // Texts in local time. A time before 1970-01-01 00:00:00 UTC or after the year 3000 gives
    // the empty text, except that a local year before 1900 shows the null time.
    /// Date in the user's format.
    void GetDateText(NString& out) const;
    /// Time of day in the user's format.
    void GetTimeText(NString& out, bool seconds) const;
    void GetDateTimeText(NString& out, bool seconds, const NBaseString& separator) const;
    /// "%d/%m/%Y" (strftime fields).
    [[nodiscard]] static NStr GetFixedDateFormat();
    /// "%H:%M:%S" or "%H:%M".
    [[nodiscard]] static NStr GetFixedTimeFormat(bool seconds);
    void GetFixedDateText(NString& out) const;
    void GetFixedTimeText(NString& out, bool seconds) const;
    /// The stored form: fixed date, separator, fixed time, e.g. "05/03/2012 14:07:09".
    void Format(NString& out, bool seconds, const NBaseString& separator) const;
    /// Reads the stored form (day/month/year, optionally hours:minutes[:seconds]) as local time,
    /// with the daylight-saving offset of that date. secondsPresent is set when seconds were read,
    /// cleared when only hours and minutes were, and left alone for a date alone. Malformed text
    /// gives false and leaves the time; fields that form no valid date or time (month 13, day 32,
    /// year before 1601) make it the current time and give false.
    bool Parse(const NBaseString& text, bool* secondsPresent = nullptr);

    /// Whole seconds as "05s", "01mn02s" or "01h02mn03s".
    static void FormatDuration(int seconds, NString& out);

    // The user's formats come from the C library's locale (LC_TIME of the environment).
    /// strftime date format from a short-date pattern of the letters y, M and d and a separator:
    /// "yyyy-MM-dd" gives "%Y-%m-%d", "M/d/yyyy" gives "%d/%m/%Y"; empty gives "%d/%m/%y".
    [[nodiscard]] static NString MakeDateFormat(const NBaseString& pattern);
    /// Short-date pattern of a locale's date format: "%m/%d/%Y" gives "MM/dd/yyyy".
    [[nodiscard]] static NString DatePatternFromLocale(const char* format);
    /// Separator after the hours of a locale's time format: "%H.%M.%S" gives "."; ":" when none.
    [[nodiscard]] static NString TimeSeparatorFromLocale(const char* format);

    /// Compared as unsigned counts.
    friend std::strong_ordering operator<=>(const NTime&, const NTime&) = default;
    friend bool operator==(const NTime&, const NTime&) = default;
    /// Signed difference in units of 100 ns.
    friend std::int64_t operator-(const NTime& a, const NTime& b)
    {
        return std::int64_t(a.m_ticks - b.m_ticks);
    }

private:
    explicit NTime(std::uint64_t ticks) : m_ticks(ticks) {}

    std::uint64_t m_ticks;
};
