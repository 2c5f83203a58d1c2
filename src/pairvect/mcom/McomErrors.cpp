/*
 * Turns numeric system and result codes into readable English messages from two fixed tables.
 * HResultText searches the result table first, then hands the low 16 bits of a 0x8007xxxx code to
 * SystemErrorText, and at last formats a text that shows the number.
 */
#include "pairvect/mcom/McomErrors.h"

#include <cstdio>

namespace {

struct CodeText
{
    std::uint32_t code;
    const char* text;
};

constexpr CodeText kSystemTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {5, "Access is denied."},
    {8, "Not enough memory resources are available to process this command."},
    {29, "The system cannot write to the specified device."},
    {87, "The parameter is incorrect."},
    {234, "More data is available."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
};

constexpr CodeText kResultTexts[] = {
    {0x00000000u, "The operation completed successfully."},
    {0x00000001u, "The operation completed, answering false."},
    {0x80004001u, "Not implemented."},
    {0x80004002u, "No such interface supported."},
    {0x80004003u, "Invalid pointer."},
    {0x80004004u, "Operation aborted."},
    {0x80004005u, "Unspecified error."},
    {0x8000FFFFu, "Catastrophic failure."},
    {0x8007000Eu, "Not enough memory is available to complete this operation."},
    {0x80070057u, "One or more arguments are invalid."},
    {0x80040110u, "Class does not support aggregation (or class object is remote)."},
    {0x80040111u, "ClassFactory cannot supply requested class."},
    {0x80040154u, "Class not registered."},
    {0x80040200u, "No connection for this connection ID."},
    {0x80040201u, "The connection point cannot accept another connection."},
    {0x800401F3u, "Invalid class string."},
    {0x800401F8u, "The library of the class cannot be loaded."},
    {0x800401F9u, "The library of the class has no class object entry point."},
    {0x80020003u, "Member not found."},
    {0x80020004u, "Parameter not found."},
    {0x80020005u, "Type mismatch."},
    {0x80020006u, "Unknown name."},
    {0x8002000Au, "Out of present range."},
    {0x8002000Eu, "Invalid number of parameters."},
};

} // namespace

std::string SystemErrorText(DWORD code)
{
    // An empty return marks an unknown code, which HResultText relies on to go on to its numeric
    // text.
    for (const CodeText& entry : kSystemTexts)
        if (entry.code == code)
            return entry.text;
    return {};
}

std::string HResultText(HRESULT hr)
{
    // Unsigned, so that codes with the top bit set compare equal to the table's entries.
    const auto code = std::uint32_t(hr);
    for (const CodeText& entry : kResultTexts)
        if (entry.code == code)
            return entry.text;
    // A wrapped system error: 0x80070005 gives 5, "Access is denied." The table above goes first,
    // so 0x80070057 keeps its own text and not that of system error 87.
    if ((code & 0xFFFF0000u) == 0x80070000u)
    {
        std::string text = SystemErrorText(code & 0xFFFFu);
        if (!text.empty())
            return text;
    }
    // The longest result is "Unknown error 0x" with eight digits, 24 characters and the closing
    // zero.
    char text[40];
    // 0x80040205 gives "IDispatch error #5"; 0x80040200 and 0x80040201 were already answered from
    // the table.
    if (code >= 0x80040200u && code <= 0x8004FFFFu)
        std::snprintf(text, sizeof text, "IDispatch error #%d", int(code - 0x80040200u));
    else
        std::snprintf(text, sizeof text, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
    return text;
}
