#pragma once
// Message texts for result codes, in place of the system's message table.

#include "pairvect/mcom/McomTypes.h"

#include <string>

/// The text of a system error code (ERROR_*), without a line break; empty when unknown.
std::string SystemErrorText(DWORD code);
/// The text of a result code: its known text, "IDispatch error #%d" (the code - 0x80040200) for
/// 0x80040200-0x8004FFFF, else "Unknown error 0x%0lX".
std::string HResultText(HRESULT hr);
