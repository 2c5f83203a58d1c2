#pragma once

class NString;

/// Reports a broken invariant: the failed expression or a description of the failure, the source
/// file, the file's build date (__DATE__) and the line. Does not return normally. The installed
/// reporter (the window layer's QAssertion) ends the process or throws QAssertException; without
/// one the report goes to the standard error stream and the process ends with exit code 2.
[[noreturn]] void ReportAssertion(const char* expression, const char* file, const char* date,
                                  int line);

/// The reporter behind ReportAssertion; it must not return.
using NAssertionReporter = void (*)(const char* expression, const char* file, const char* date,
                                    int line);

/// Installs reporter (null for none) and answers the one it replaces.
NAssertionReporter InstallAssertionReporter(NAssertionReporter reporter);

/// The report as shown before the application exists:
/// "INTERNAL ERROR\nAssert : %s\nin : %s (%s)\nline : %d".
void FormatAssertionReport(const char* expression, const char* file, const char* date, int line,
                           NString& out);
