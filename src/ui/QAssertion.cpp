#include "ui/QAssertion.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NNumberStr.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "base/ReportAssertion.h"
#include "platform/SystemServices.h"
#include "ui/QApplication.h"

#include <cstdlib>

namespace
{
/// Exit code of a process ended by a failure, so that scripts and CI see it.
constexpr int kFailureExitCode = 2;

// User-interface thread only.
bool s_reporting = false;    // a report is on the screen
bool s_alertShowing = false; // the "Critical Alert" box is on the screen

/// Clears the reporting flag when the question is answered, also when it throws.
class ReportingScope
{
public:
    ReportingScope() { s_reporting = true; }
    ReportingScope(const ReportingScope&) = delete;
    ReportingScope& operator=(const ReportingScope&) = delete;
    ~ReportingScope() { s_reporting = false; }
};

[[noreturn]] void EndProcess()
{
    std::_Exit(kFailureExitCode);
}

/// The box for a failure that leaves no choice, then the end. A failure while the box is on the
/// screen ends the process at once, so that there is only one box.
[[noreturn]] void AlertAndEnd(const NBaseString& text)
{
    if (!s_alertShowing && !text.IsEmpty())
    {
        s_alertShowing = true;
        ShowCriticalAlert(text);
    }
    EndProcess();
}
} // namespace

void QAssertion::Install()
{
    (void)InstallAssertionReporter(&QAssertion::Report);
}

void QAssertion::Report(const char* expression, const char* file, const char* date, int line)
{
    if (QApplication::Get() == nullptr || s_reporting)
    {
        NString text;
        FormatAssertionReport(expression, file, date, line, text);
        AlertAndEnd(text);
    }

    // Unlike the early form, this one has a blank before the line break.
    const NString detail(NStr("INTERNAL ERROR\nAssert : "), NStr(expression), NStr("\nin : "),
                         NStr(file), NStr(" ("), NStr(date), NStr(") \nline : "),
                         NNumberStr(line, 0));
    bool quit = false;
    {
        const ReportingScope reporting;
        quit = AskQuestion(nullptr, QuestionKey::NoKey, NStr("Error"),
                           NStr("Do you want to continue?"), detail, NString::Empty(), false,
                           NStr("Quit"), NStr("Continue"), false, false);
    }
    if (quit)
        EndProcess();
    throw QAssertException();
}

void FatalExit(const NBaseString& text)
{
    AlertAndEnd(text);
}
