/*
 * Checks NTime against values worked out by hand: its tick count since 1601, local formatting and
 * parsing, ordering of stamps, and the formats derived from a locale. Most tests loop over a table
 * of cases and use SCOPED_TRACE to say which row failed. Where a result depends on the local
 * offset, ScopedTimeZone sets TZ first, either in the test body or through the NTimeInParis
 * fixture, so the machine's own zone does not matter. TZ belongs to the whole process, so these
 * tests must not run in parallel threads.
 */
#include "base/NTime.h"

#include "base/NString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// Copies by length instead of stopping at a zero byte, so a stray zero inside the text would make
// a comparison fail. A negative length counts as empty; without the clamp it would turn into a
// huge size_t.
std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(std::max(s.GetLength(), 0)));
}

/// Sets TZ for the life of the object and puts the previous value back.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The old value is copied before setenv runs, because setenv may overwrite or move the
        // storage that getenv points into.
        const char* previous = std::getenv("TZ");
        m_hadPrevious = previous != nullptr;
        if (m_hadPrevious)
            m_previous = previous;
        setenv("TZ", zone, 1);
        // The C library keeps the zone it last read, so it has to be told to read TZ again.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset TZ and an empty one can select different zones, so the flag, not the text,
        // decides between restoring and removing.
        if (m_hadPrevious)
            setenv("TZ", m_previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the old value a second time, possibly over a newer zone.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadPrevious = false;
    std::string m_previous;
};

// GoogleTest builds a new fixture object for each test, so the zone is set just before the test
// body and put back right after it.
class NTimeInParis : public ::testing::Test
{
protected:
    ScopedTimeZone m_zone{"Europe/Paris"};
};

// Builds a time from a raw count of 100-nanosecond units, so that ordering tests can use small
// numbers such as 100.
NTime Ticks(std::uint64_t ticks)
{
    NTime time;
    time.SetFileTime(ticks);
    return time;
}

// Uses DateTimeSeparator between date and time, which gives the form that Parse reads back in the
// round trip below.
std::string FormatStored(const NTime& time, bool seconds = true)
{
    NString out;
    time.Format(out, seconds, NStr(DateTimeSeparator));
    return Text(out);
}
} // namespace

TEST(NTime, CountsHundredsOfNanosecondsSince1601)
{
    struct Case
    {
        const char* name;
        std::int64_t seconds;
        // Counts forward from the second, also when that is negative: -1 s and 500000000 ns is
        // half a second before 1970, so 116444736000000000 - 10000000 + 5000000. A remainder below
        // 100 ns is cut off, not rounded: 999999999 gives 9999999 units.
        std::int64_t nanoseconds;
        std::uint64_t ticks;
    };
    // (seconds + 11644473600) * 10^7 + nanoseconds / 100, worked by hand.
    const Case cases[] = {
        {"UnixEpoch", 0, 0, 116444736000000000ull},
        {"Year1601", -11644473600, 0, 0ull},
        {"Year2000", 946684800, 0, 125911584000000000ull},
        {"LastUnitOfASecond", 1, 999999999, 116444736019999999ull},
        {"HalfSecondBeforeUnixEpoch", -1, 500000000, 116444735995000000ull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NTime::FromUnixTime(c.seconds, c.nanoseconds).GetFileTime(), c.ticks);
    }
}

TEST(NTime, NullTimeIsUnixEpochWhateverTheLocalOffset)
{
    // Paris is one hour ahead of UTC in January 1970 and two in summer.
    const ScopedTimeZone zone("Europe/Paris");
    NTime time;
    time.SetNull();
    // A null time built from local midnight would be one hour, or 36000000000 units, lower in this
    // zone.
    EXPECT_EQ(time.GetFileTime(), 116444736000000000ull);
    EXPECT_EQ(NTime::MakeNull(), time);
}

TEST(NTime, FormatsAndParsesLocalTimeWithThatDatesOffset)
{
    struct Case
    {
        const char* name;
        const char* zone;
        std::int64_t utcSeconds;
        const char* text;
    };
    // Winter in Paris is UTC+1, summer UTC+2, summer in New York UTC-4.
    const Case cases[] = {
        {"ParisWinter", "Europe/Paris", 1330952829, "05/03/2012 14:07:09"}, // 13:07:09 UTC
        {"ParisSummer", "Europe/Paris", 1342354029, "15/07/2012 14:07:09"}, // 12:07:09 UTC
        {"NewYorkSummer", "America/New_York", 1342375629, "15/07/2012 14:07:09"},
        {"Utc", "UTC", 1330952829, "05/03/2012 13:07:09"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so the zone is put back before the next row sets its
        // own.
        const ScopedTimeZone zone(c.zone);
        const NTime time = NTime::FromUnixTime(c.utcSeconds);
        EXPECT_EQ(FormatStored(time), c.text);

        // Starts from values that differ from the expected ones, so the checks below can pass only
        // if Parse wrote both the time and the flag.
        NTime parsed = NTime::MakeNull();
        bool secondsPresent = false;
        EXPECT_TRUE(parsed.Parse(NStr(c.text), &secondsPresent));
        EXPECT_TRUE(secondsPresent);
        // The text holds whole seconds, so the round trip is exact just because these times have
        // no fraction.
        EXPECT_EQ(parsed.GetFileTime(), time.GetFileTime());
        EXPECT_EQ(FormatStored(parsed), c.text);
    }
}

// Leaving out the seconds also drops their colon. The separator is inserted as given, so the
// caller supplies any blanks around it.
TEST_F(NTimeInParis, FormatsWithoutSecondsAndWithAnySeparator)
{
    const NTime time = NTime::FromUnixTime(1330952829);
    EXPECT_EQ(FormatStored(time, false), "05/03/2012 14:07");
    NString out;
    time.Format(out, true, NStr(" - "));
    EXPECT_EQ(Text(out), "05/03/2012 - 14:07:09");
}

// Times outside the range come out in two ways: the one in 1850 is shown as the null time, while
// the second before 1970 and the first second after year 3000 give empty text for both date and
// clock.
TEST_F(NTimeInParis, FormatShowsOnlyTheRangeTheCLibraryCovers)
{
    struct Case
    {
        const char* name;
        // The upper limit applies to UTC, before the zone is added: 32535215999 is 31/12/3000
        // 23:59:59 UTC and is still shown, although in Paris it already reads 01/01/3001.
        std::int64_t utcSeconds;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {"NullTime", 0, "01/01/1970", "01:00:00"},
        {"BeforeUnixEpochIsEmpty", -1, "", ""},
        {"Before1900ShowsNullTime", -3773779200, "01/01/1970", "01:00:00"}, // 1850-06-01
        {"LastSecondOfYear3000", 32535215999, "01/01/3001", "00:59:59"},
        {"AfterYear3000IsEmpty", 32535216000, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NTime time = NTime::FromUnixTime(c.utcSeconds);
        NString date;
        NString clock;
        time.GetFixedDateText(date);
        time.GetFixedTimeText(clock, true);
        EXPECT_EQ(Text(date), c.date);
        EXPECT_EQ(Text(clock), c.time);
    }
}

TEST_F(NTimeInParis, ParseReadsTheStoredForm)
{
    // What Parse did to the object. A false result does not mean that the old time was kept: text
    // that lacks the expected form leaves it alone, but text of the right form with an impossible
    // value, such as day 32 or hour 24, replaces it with the current time.
    enum class Outcome
    {
        Parsed,
        Unchanged,
        Now
    };
    struct Case
    {
        const char* name;
        const char* text;
        Outcome outcome;
        // Worked out for Paris in winter, UTC+1: midnight on 05/03/2012 is 23:00 UTC the day
        // before, so 1330905600 - 3600 = 1330902000.
        std::int64_t utcSeconds; // when parsed
        // The flag goes in and out. A date alone leaves it as it was, and a time of day sets or
        // clears it depending on whether seconds were read, so rows start it at the opposite value
        // where a change is expected.
        bool flagBefore;
        // Compared just for rows that parse; the other rows say nothing about the flag.
        bool flagAfter;
    };
    const Case cases[] = {
        {"DateAloneIsMidnightAndKeepsFlag", "05/03/2012", Outcome::Parsed, 1330902000, true, true},
        {"DateAloneKeepsClearedFlag", "05/03/2012", Outcome::Parsed, 1330902000, false, false},
        {"HoursAndMinutesClearFlag", "05/03/2012 14:07", Outcome::Parsed, 1330952820, true, false},
        {"SecondsSetFlag", "05/03/2012 14:07:09", Outcome::Parsed, 1330952829, false, true},
        {"ColonWithoutSeconds", "05/03/2012 14:07:", Outcome::Parsed, 1330952820, true, false},
        {"BlanksAround", "  05/03/2012   14:07:09 ", Outcome::Parsed, 1330952829, false, true},
        {"LeapDay", "29/02/2012", Outcome::Parsed, 1330470000, false, false},
        {"HourWithoutMinutes", "05/03/2012 14", Outcome::Unchanged, 0, false, false},
        {"DashSeparators", "05-03-2012", Outcome::Unchanged, 0, false, false},
        {"MissingYear", "05/03", Outcome::Unchanged, 0, false, false},
        {"Empty", "", Outcome::Unchanged, 0, false, false},
        {"Day32", "32/01/2012", Outcome::Now, 0, false, false},
        {"Month13", "05/13/2012", Outcome::Now, 0, false, false},
        {"NoLeapDay", "29/02/2011", Outcome::Now, 0, false, false},
        {"Year1600", "31/12/1600", Outcome::Now, 0, false, false},
        {"Hour24", "05/03/2012 24:00", Outcome::Now, 0, false, false},
        {"Minute60", "05/03/2012 14:60", Outcome::Now, 0, false, false},
    };
    // Lies years in the past and equals none of the expected times, so an unchanged object, a
    // parsed one and one set to now can be told apart.
    const NTime start = NTime::FromUnixTime(1000000000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NTime time = start;
        bool flag = c.flagBefore;
        // A default NTime holds the current time, so this one and the one made after the call
        // enclose any "now" that Parse stores.
        const NTime before;
        const bool parsed = time.Parse(NStr(c.text), &flag);
        const NTime after;
        EXPECT_EQ(parsed, c.outcome == Outcome::Parsed);
        switch (c.outcome)
        {
        case Outcome::Parsed:
            EXPECT_EQ(time, NTime::FromUnixTime(c.utcSeconds));
            EXPECT_EQ(flag, c.flagAfter);
            break;
        case Outcome::Unchanged:
            EXPECT_EQ(time, start);
            break;
        case Outcome::Now:
            // Equality is allowed because the clock may not advance between two readings.
            EXPECT_LE(before, time);
            EXPECT_LE(time, after);
            break;
        }
    }
}

// The flag pointer may be left out; the seconds must still reach the time and not be dropped with
// it.
TEST_F(NTimeInParis, ParseWithoutFlagStillReadsSeconds)
{
    NTime time = NTime::MakeNull();
    EXPECT_TRUE(time.Parse(NStr("15/07/2012 14:07:09")));
    EXPECT_EQ(time, NTime::FromUnixTime(1342354029));
}

// EnsureBefore leaves an earlier stamp alone and otherwise sets it one unit below the other: 50
// against 100 stays 50, while 100 and 150 both become 99. EnsureAfter mirrors this: 150 stays, 50
// and 100 become 101.
TEST(NTime, EnsureBeforeAndAfterKeepStampsStrictlyOrdered)
{
    struct Case
    {
        const char* name;
        std::uint64_t self;
        std::uint64_t other;
        std::uint64_t before;
        std::uint64_t after;
    };
    const Case cases[] = {
        {"Equal", 100, 100, 99, 101},
        {"AlreadyEarlier", 50, 100, 50, 101},
        {"AlreadyLater", 150, 100, 99, 150},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NTime other = Ticks(c.other);
        NTime before = Ticks(c.self);
        before.EnsureBefore(other);
        EXPECT_EQ(before.GetFileTime(), c.before);
        // Starts again from the original value, since EnsureBefore may have changed the first
        // object.
        NTime after = Ticks(c.self);
        after.EnsureAfter(other);
        EXPECT_EQ(after.GetFileTime(), c.after);
    }
}

TEST(NTime, TouchMovesOnlyALaterStampBeforeNow)
{
    // The last second of year 3000, so it is later than the clock when the test runs.
    NTime future = NTime::FromUnixTime(32535215999);
    NTime stamp = NTime::MakeNull();
    stamp.Touch(future);
    // Checks the distance alone: after the call the touched stamp is exactly one unit later than
    // the stamp passed in, even though that one began far in the future.
    EXPECT_EQ(stamp - future, 1);

    NTime past = NTime::MakeNull();
    stamp.Touch(past);
    // A stamp that is already earlier keeps its value.
    EXPECT_EQ(past, NTime::MakeNull());
    EXPECT_LT(past, stamp);
}

TEST(NTime, SecondsBetweenIsSignedAndExact)
{
    NTime later = NTime::FromUnixTime(1330952829);
    NTime earlier = later;
    // Add takes 100-nanosecond units, so this moves the time back by 1.5 seconds. That value is
    // exact in binary, which is why the results can be compared with == below.
    earlier.Add(-15000000);
    EXPECT_EQ(NTime::SecondsBetween(later, later), 0.0);
    // The result is the first argument minus the second, the reverse of DaysUntil, which counts
    // from the object to its argument.
    EXPECT_EQ(NTime::SecondsBetween(earlier, later), -1.5);
    EXPECT_EQ(NTime::SecondsBetween(later, earlier), 1.5);
}

// The count follows the local clock, not elapsed time: noon to noon over the change to summer time
// is 23 hours but still one day. Partial days are cut towards zero in both directions, so one
// second short of a day backward gives 0, not -1.
TEST_F(NTimeInParis, DaysUntilCountsLocalCalendarDaysTruncated)
{
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        std::int64_t days;
    };
    const Case cases[] = {
        {"AcrossSpringForward", "30/03/2024 12:00:00", "31/03/2024 12:00:00", 1}, // 23 hours
        {"BackAcrossSpringForward", "31/03/2024 12:00:00", "30/03/2024 12:00:00", -1},
        {"OneSecondShort", "05/03/2012 14:07:09", "06/03/2012 14:07:08", 0},
        {"OneSecondShortBackward", "06/03/2012 14:07:08", "05/03/2012 14:07:09", 0},
        {"LeapYear", "01/01/2012", "01/01/2013", 366},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NTime from;
        NTime to;
        // Stops here on failure, because the day count of times that were not read would mean
        // nothing.
        ASSERT_TRUE(from.Parse(NStr(c.from)));
        ASSERT_TRUE(to.Parse(NStr(c.to)));
        EXPECT_EQ(from.DaysUntil(to), c.days);
    }
}

// Minutes appear from 60 seconds and hours from 3600, and once a larger unit is shown the smaller
// ones follow, even when zero. For example 3723 = 1 * 3600 + 2 * 60 + 3. Hours do not roll over
// into days: 360000 / 3600 gives 100h.
TEST(NTime, FormatDurationWritesHoursMinutesSeconds)
{
    struct Case
    {
        int seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "00s"},           {5, "05s"},           {59, "59s"},
        {60, "01mn00s"},      {62, "01mn02s"},      {3600, "01h00mn00s"},
        {3605, "01h00mn05s"}, {3723, "01h02mn03s"}, {360000, "100h00mn00s"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        // Filled beforehand to show that the text is replaced, not appended to.
        NString out("stale");
        NTime::FormatDuration(c.seconds, out);
        EXPECT_EQ(Text(out), c.text);
    }
}

// The pattern decides whether the year comes first, whether it has two or four digits, and which
// mark stands between the fields. Month-first patterns still give day before month, and a pattern
// without a mark gets a slash. A percent sign used as mark is doubled, because strftime would
// otherwise read it as the start of a field.
TEST(NTime, UserDateFormatFollowsTheShortDatePattern)
{
    struct Case
    {
        const char* pattern;
        const char* format;
    };
    // In the last row the marks differ and the final one fills both gaps. Its literal is split
    // before dd because d is a hexadecimal digit and would be read as part of the escape in front
    // of it.
    const Case cases[] = {
        {"yyyy-MM-dd", "%Y-%m-%d"},
        {"dd.MM.yy", "%d.%m.%y"},
        {"M/d/yyyy", "%d/%m/%Y"},
        {"", "%d/%m/%y"},
        {"ddMMyyyy", "%d/%m/%Y"},
        {"yyMMdd", "%y/%m/%d"},
        {"dd%MM%yy", "%d%%%m%%%y"},
        {"yyyy\xe5\xb9\xb4MM\xe6\x9c\x88"
         "dd\xe6\x97\xa5",
         "%Y\xe6\x97\xa5%m\xe6\x97\xa5%d"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Text(NTime::MakeDateFormat(NStr(c.pattern))), c.format);
    }
}

// Goes through both steps, from a strftime format to a pattern and from that to the user format,
// and checks the pattern separately so that a failure shows which step went wrong. The E and O
// modifiers are skipped, and %D and %F are expanded. Names of days and months are dropped but
// their blanks stay, so "%a %d %b %Y" gives " dd  yyyy", from which the second step still makes a
// format with a month.
TEST(NTime, UserDateFormatFromLocaleDateFormat)
{
    struct Case
    {
        const char* name;
        const char* localeFormat;
        const char* pattern;
        const char* format;
    };
    const Case cases[] = {
        {"CLocale", "%m/%d/%y", "MM/dd/yy", "%d/%m/%y"},
        {"MonthFirst", "%m/%d/%Y", "MM/dd/yyyy", "%d/%m/%Y"},
        {"Dotted", "%d.%m.%Y", "dd.MM.yyyy", "%d.%m.%Y"},
        {"YearFirst", "%Y-%m-%d", "yyyy-MM-dd", "%Y-%m-%d"},
        {"DayWithoutZero", "%e/%m/%Y", "d/MM/yyyy", "%d/%m/%Y"},
        {"ShortForm", "%D", "MM/dd/yy", "%d/%m/%y"},
        {"IsoForm", "%F", "yyyy-MM-dd", "%Y-%m-%d"},
        {"Modifiers", "%Od.%Om.%EY", "dd.MM.yyyy", "%d.%m.%Y"},
        {"NamesDropped", "%a %d %b %Y", " dd  yyyy", "%d %m %Y"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NString pattern = NTime::DatePatternFromLocale(c.localeFormat);
        EXPECT_EQ(Text(pattern), c.pattern);
        EXPECT_EQ(Text(NTime::MakeDateFormat(pattern)), c.format);
    }
}

// The separator is the text between hour and minute, so the blank after %p in "%p %I.%M" is not
// taken. Where nothing stands there, as in "%H%M", "%T" or an empty format, a colon is used.
TEST(NTime, UserTimeSeparatorFromLocaleTimeFormat)
{
    struct Case
    {
        const char* localeFormat;
        const char* separator;
    };
    const Case cases[] = {
        {"%H:%M:%S", ":"}, {"%H.%M.%S", "."}, {"%T", ":"},   {"%r", ":"}, {"%I:%M:%S %p", ":"},
        {"%p %I.%M", "."}, {"%Hh%M", "h"},    {"%H%M", ":"}, {"", ":"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.localeFormat);
        EXPECT_EQ(Text(NTime::TimeSeparatorFromLocale(c.localeFormat)), c.separator);
    }
}
