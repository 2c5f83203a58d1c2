/*
 * Formats printf-style text and keeps an error's (function, message) pairs in the order they were
 * added. The first pair is the origin, which RaisedBy and the test for a user interrupt look at;
 * Format goes through them backwards.
 */
#include "import/Error.h"

#include <cstdarg>
#include <cstdio>

namespace
{
std::string FormatArguments(const char* format, va_list arguments)
{
    // Measuring uses up a va_list, so the first pass runs on a copy and the second can still read
    // the arguments.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return std::string();
    // One byte more for the terminating null that vsnprintf writes; the resize drops it again.
    std::string text(std::size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(std::size_t(length));
    return text;
}
} // namespace

std::string FormatText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatArguments(format, arguments);
    va_end(arguments);
    return text;
}

Error::Error(std::string function, std::string message)
{
    m_pairs.emplace_back(std::move(function), std::move(message));
}

Error Error::Make(const char* function, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string message = FormatArguments(format, arguments);
    va_end(arguments);
    return Error(function, std::move(message));
}

void Error::Add(std::string function, std::string message)
{
    if (int(m_pairs.size()) < kMaxPairs)
        m_pairs.emplace_back(std::move(function), std::move(message));
}

bool Error::RaisedBy(const char* function) const
{
    return m_pairs.front().first == function;
}

std::string Error::Format() const
{
    if (m_pairs.front().second == "Interrupt by user")
        return m_pairs.front().second;
    std::string text;
    for (auto pair = m_pairs.rbegin(); pair != m_pairs.rend(); ++pair)
    {
        std::string line = FormatText("In fct \"%s\" : %s\n", pair->first.c_str(),
                                      pair->second.c_str());
        // With 1000 bytes held, a line of 22 is added and one of 23 is left out, while a shorter
        // later line may still fit. text stays below 1023 bytes, so the subtraction cannot wrap.
        if (line.size() < std::size_t(kMaxFormattedBytes) - 1 - text.size())
            text += line;
    }
    return text;
}
