/*
 * Keeps an attribute's text and turns it into numbers on demand. Setters hand their input to the
 * value buffer, and the number readers go through CheckValueDefined first, so an unset value
 * raises an Error before parsing starts. Data reuses this for element text, but refuses names and
 * drops blank text.
 */
#include "import/Attribue.h"

#include "import/Error.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace
{
/// After leading white space, as scanf skips it.
const char* SkipBlanks(const char* text, const char* end)
{
    while (text < end && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' ||
                          *text == '\f' || *text == '\v'))
        ++text;
    return text;
}
} // namespace

void Attribue::SetName(std::string_view name)
{
    m_name.assign(name);
}

const std::string& Attribue::GetName() const
{
    return m_name;
}

void Attribue::SetValue(std::string_view text)
{
    m_value.Store(text);
}

void Attribue::SetBytes(const void* bytes, std::size_t length)
{
    m_value.SetBytes(bytes, length);
}

void Attribue::AppendValue(std::string_view text)
{
    m_value.Append(text);
}

const std::string& Attribue::CheckValueDefined() const
{
    if (m_value.IsUndefined())
        throw Error::Make("Attribue::CheckValueDefined", "Attribue \"%s\" is not defined",
                          GetMessageName());
    return m_value.GetText();
}

int Attribue::GetInt() const
{
    const std::string& value = CheckValueDefined();
    const char* end = value.data() + value.size();
    const char* start = SkipBlanks(value.data(), end);
    // std::from_chars takes no leading plus, so it is stepped over here; " +42abc" thus starts at
    // the 4, stops at the a and gives 42.
    if (start < end && *start == '+')
        ++start;
    long long number = 0;
    // Parsing into a long long lets the range test work: 3000000000 is read whole and then refused
    // for being above INT_MAX, not cut to a wrong int.
    const auto [stop, failure] = std::from_chars(start, end, number);
    // A value out of the int range is no integer of the file's either.
    if (failure != std::errc() || stop == start || number < INT_MIN || number > INT_MAX)
        throw Error::Make("Attribue::GetInt", "Attribue \"%s\" is not an integer",
                          GetMessageName());
    return int(number);
}

double Attribue::GetDouble() const
{
    const std::string& value = CheckValueDefined();
    const char* end = value.data() + value.size();
    const char* start = SkipBlanks(value.data(), end);
    if (start < end && *start == '+')
        ++start;
    double number = 0;
    const auto [stop, failure] = std::from_chars(start, end, number);
    if (failure != std::errc() || stop == start)
        throw Error::Make("Attribue::GetDouble", "Attribue \"%s\" is not a floating value",
                          GetMessageName());
    return number;
}

void Data::SetName(std::string_view)
{
    throw Error("Data::SetName", "No name defined for Data object");
}

const std::string& Data::GetName() const
{
    throw Error("Data::GetName", "No name defined for Data object");
}

void Data::SetValue(std::string_view text)
{
    // Returning before the store leaves the buffer as it was, so blank text neither defines the
    // value nor replaces an earlier one; empty text counts as blank too.
    if (text.find_first_not_of(" \t\n\r") == std::string_view::npos)
        return;
    Attribue::SetValue(text);
}
