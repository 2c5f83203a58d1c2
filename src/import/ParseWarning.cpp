/*
 * Formats a warning printf-style into a fixed buffer, so text beyond 1023 characters is cut off.
 */
#include "import/ParseWarning.h"

#include <cstdarg>
#include <cstdio>

void ParseWarning::Report(const char* format, ...)
{
    if (!m_text.empty())
        return;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    m_text = text;
}
