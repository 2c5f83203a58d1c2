#pragma once
// The task allocator, BSTR texts, UTF-8/UTF-16 conversion and the text form of GUIDs.

#include "pairvect/mcom/McomTypes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// Memory handed between objects and clients; whoever receives it frees it with CoTaskMemFree.
void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* memory, std::size_t size);
void CoTaskMemFree(void* memory);

/// A BSTR points at UTF-16 data preceded by its byte count (4 bytes) and followed by a zero
/// character; a null BSTR is the empty text.
BSTR SysAllocString(LPCOLESTR text);
/// Copies length characters of text, or leaves them zero when text is null.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

/// Invalid input sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
BSTR SysAllocStringUtf8(std::string_view text);
std::string BstrToUtf8(BSTR text);

/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal digits.
std::string GuidToString(REFGUID guid);
/// Accepts the braced form in either case; nothing else.
std::optional<GUID> GuidFromString(std::string_view text);

/// Writes the braced form with its zero into text; returns the characters written, zero included,
/// or 0 when size is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
/// CO_E_CLASSSTRING for a text that is not a braced GUID.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
