#include "base/ReportAssertion.h"

#include "base/NNumberStr.h"
#include "base/NString.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
constinit std::atomic<NAssertionReporter> s_reporter{nullptr};

/// Exit code of a process ended by a failure, so that scripts and CI see it.
constexpr int kFailureExitCode = 2;
} // namespace

void ReportAssertion(const char* expression, const char* file, const char* date, int line)
{
    if (NAssertionReporter reporter = s_reporter.load(std::memory_order_acquire))
        reporter(expression, file, date, line);

    // No reporter, or one that returned against its contract.
    NString text;
    FormatAssertionReport(expression, file, date, line, text);
    std::fwrite(text.GetText(), 1, std::size_t(text.GetLength()), stderr);
    std::fputc('\n', stderr);
    std::_Exit(kFailureExitCode);
}

NAssertionReporter InstallAssertionReporter(NAssertionReporter reporter)
{
    return s_reporter.exchange(reporter, std::memory_order_acq_rel);
}

void FormatAssertionReport(const char* expression, const char* file, const char* date, int line,
                           NString& out)
{
    out.AssignConcat(NStr("INTERNAL ERROR\nAssert : "), NStr(expression), NStr("\nin : "),
                     NStr(file), NStr(" ("), NStr(date), NStr(")\nline : "), NNumberStr(line, 0));
}
