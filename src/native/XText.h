#pragma once

#include "base/NString.h"

#include <wx/string.h>

/// Our 8-bit texts are UTF-8; wx strings take and give them as such.
[[nodiscard]] inline wxString ToWxString(const NBaseString& text)
{
    return wxString::FromUTF8(text.GetText(), std::size_t(text.GetLength()));
}

[[nodiscard]] inline NString FromWxString(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    NString out;
    out.SetText(utf8.data(), int(utf8.length()));
    return out;
}
