#pragma once

class NBaseString;

/// The window layer's report of failed assertions (ReportAssertion). Before the application
/// (QApplication) exists, or while a report is on the screen, the report goes into the "Critical
/// Alert" box and the process ends; afterwards the user is asked whether to continue ("Quit" ends
/// the process), and continuing throws QAssertException, which the message loop drops.
class QAssertion
{
public:
    /// Makes ReportAssertion report through Report; the program calls it at start.
    static void Install();

    [[noreturn]] static void Report(const char* expression, const char* file, const char* date,
                                    int line);
};

/// Shows text, unless it is empty, in the "Critical Alert" box; then ends the process at once,
/// without any clean-up, with exit code 2.
[[noreturn]] void FatalExit(const NBaseString& text);
