#pragma once

#include "base/NException.h"
#include "base/ReportAssertion.h"

#include <string>

/// While it lives, ReportAssertion notes the expression and the source file of each report and
/// throws QAssertException, as the window layer's reporter does when the user continues.
class AssertionRecorder
{
public:
    AssertionRecorder() : m_previous(InstallAssertionReporter(&Record)) { Last() = {}; }
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;
    ~AssertionRecorder() { (void)InstallAssertionReporter(m_previous); }

    struct Report
    {
        std::string expression;
        std::string file;
        int count = 0;
    };
    /// The last report and the number of reports since the recorder was made.
    [[nodiscard]] static Report& Last()
    {
        static Report last;
        return last;
    }

private:
    [[noreturn]] static void Record(const char* expression, const char* file, const char*, int)
    {
        Last().expression = expression;
        Last().file = file;
        ++Last().count;
        throw QAssertException();
    }

    NAssertionReporter m_previous;
};
